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
/// Looks up a live object; nullptr for a stale or empty handle.
Object* lookupHandle(uint32_t slot, uint32_t generation);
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
