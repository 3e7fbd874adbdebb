#include "props/reset_subscription.hpp"

#include "throwing/drag_object.hpp"

namespace tossaro {

// The subscription's own address identifies its registration, so a prop could hold several.

ResetSubscription::~ResetSubscription() {
    unsubscribe();
}

void ResetSubscription::add(std::function<void()> handler) {
    if (subscribed()) return;
    DragObject::LevelReset.add(this, std::move(handler));
}

void ResetSubscription::unsubscribe() {
    DragObject::LevelReset.remove(this);
}

bool ResetSubscription::subscribed() const {
    return DragObject::LevelReset.contains(this);
}

} // namespace tossaro
