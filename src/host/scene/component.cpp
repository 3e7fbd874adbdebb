/*
 * Turns changes of a component's enabled flag into engine calls and hands its timed sequences to
 * the engine.
 */
#include "host/scene/component.hpp"

#include "host/hot.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"

namespace host {

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!owner_ || !owner_->live_ || owner_->destroyRequested()) return;
    // The flag is already stored, so a component that is inactive or not yet created picks it up
    // on activation.
    if (!owner_->activeInHierarchy() || !created_) return;
    if (on)
        owner_->engine().enableComponent(*this);
    else
        owner_->engine().disableComponent(*this);
}

HOST_HOT bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}

void Component::startSequence(Sequence&& sequence) {
    engine().startSequence(*this, std::move(sequence));
}

void Component::stopAllSequences() {
    engine().stopSequences(*this);
}

} // namespace host
