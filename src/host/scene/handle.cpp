#include "host/scene/handle.hpp"

#include <cassert>

namespace host {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct HandleTable {
    std::vector<Slot> slots{Slot{}}; // slot 0 is the null handle
    std::vector<uint32_t> freeList;
};

HandleTable& table() {
    static HandleTable t;
    return t;
}

} // namespace

Object::Object() {
    HandleTable& t = table();
    if (!t.freeList.empty()) {
        slot_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[slot_].object = this;
    generation_ = t.slots[slot_].generation;
}

Object::~Object() {
    HandleTable& t = table();
    Slot& s = t.slots[slot_];
    assert(s.object == this);
    s.object = nullptr;
    ++s.generation; // every Ref taken so far is now stale
    t.freeList.push_back(slot_);
}

namespace detail {
Object* lookupHandle(uint32_t slot, uint32_t generation) {
    if (slot == 0) return nullptr;
    HandleTable& t = table();
    if (slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}
} // namespace detail

} // namespace host
