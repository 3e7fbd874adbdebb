#pragma once
// The reset protocol of the restorable props. A prop adds its handler to
// DragObject::LevelReset once, when it is created, and removes it when it is
// switched off (disabled, deactivated, destroyed or unloaded with its level).
// The event outlives level scenes, so that removal is what keeps handlers of
// an unloaded level from ever being called. Switching the prop on again does
// not add the handler back: it stays unsubscribed for the rest of its life.
//
//     void onCreate() override { reset_.subscribe(*this, &Balloon::ResetThis); }
//     void onDisable() override { reset_.unsubscribe(); }

#include <functional>

#include "host/scene/handle.hpp"

namespace tossaro {

class ResetSubscription {
public:
    ResetSubscription() = default;
    /// Removes a registration still in place (a prop destroyed without being switched off, such
    /// as one disabled in the level data before it ever ran).
    ~ResetSubscription();
    ResetSubscription(const ResetSubscription&) = delete;
    ResetSubscription& operator=(const ResetSubscription&) = delete;

    /// Adds `prop.*handler` to the reset event; call it from the prop's onCreate. Does nothing
    /// while already subscribed. The handler does nothing once the prop has been destroyed.
    template <class Prop> void subscribe(Prop& prop, void (Prop::*handler)()) {
        host::Ref<Prop> ref(&prop);
        add([ref, handler] {
            if (Prop* p = ref.get()) (p->*handler)();
        });
    }
    /// Removes the registration; call it from the prop's onDisable. Harmless when not subscribed.
    void unsubscribe();
    bool subscribed() const;

private:
    void add(std::function<void()> handler);
};

} // namespace tossaro
