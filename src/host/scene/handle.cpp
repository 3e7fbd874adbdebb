#include "host/scene/handle.hpp"

#include <cassert>

namespace host {
namespace {

using Slot = detail::HandleSlot;

struct HandleTable {
    std::vector<Slot> slots{Slot{}}; // slot 0 is the null handle
    std::vector<uint32_t> freeList;
};

// Never freed: objects held in statics may outlive any destructor order at exit.
HandleTable& table() {
    static HandleTable* t = new HandleTable;
    return *t;
}

void publish(const HandleTable& t) {
    detail::g_handleView.slots = t.slots.data();
    detail::g_handleView.size = static_cast<uint32_t>(t.slots.size());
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
        publish(t);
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
constinit HandleView g_handleView;
} // namespace detail

} // namespace host
