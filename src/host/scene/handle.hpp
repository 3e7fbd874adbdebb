#pragma once
// Generation-checked handles. Every scene object and component has a slot in
// one process-wide table; a Ref<T> stores (slot, generation) and turns null as
// soon as the target has been destroyed and its slot released.

#include <cstdint>
#include <type_traits>
#include <vector>

namespace host {

/// Base of everything a Ref can point at (scene objects and components).
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t handleSlot() const { return slot_; }
    uint32_t handleGeneration() const { return generation_; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

namespace detail {
struct HandleSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
// The table's slots as the lookup sees them; slot 0, the null handle, never holds an object.
// Plain data, so that it is valid before any constructor runs and after every destructor.
struct HandleView {
    const HandleSlot* slots = nullptr;
    uint32_t size = 0;
};
extern constinit HandleView g_handleView;

/// Looks up a live object; nullptr for a stale or empty handle. Inline: every Ref goes
/// through it, many times a frame.
inline Object* lookupHandle(uint32_t slot, uint32_t generation) {
    const HandleView& v = g_handleView;
    if (slot >= v.size) return nullptr;
    const HandleSlot& s = v.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}
} // namespace detail

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            slot_ = p->handleSlot();
            generation_ = p->handleGeneration();
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : Ref(static_cast<T*>(other.get())) {}

    /// The target, or nullptr once it has been destroyed.
    T* get() const { return static_cast<T*>(detail::lookupHandle(slot_, generation_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
    bool operator==(const T* p) const { return get() == p; }
    /// True when this handle was never set (as opposed to set and since destroyed).
    bool empty() const { return slot_ == 0; }
    void reset() { slot_ = generation_ = 0; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

/// A Ref of a derived type, or an empty one when the target is not a U.
template <class U, class T> Ref<U> refCast(const Ref<T>& r) {
    return Ref<U>(dynamic_cast<U*>(r.get()));
}

} // namespace host
