#include "host/physics/contact_buffer.hpp"

#include <algorithm>
#include <utility>

namespace host::physics {

ContactBuffer::ContactBuffer(Describe describe) : describe_(std::move(describe)) {}

std::vector<ContactBuffer::Pair>::iterator ContactBuffer::find(ShapeId a, ShapeId b) {
    return std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
        return (p.a == a && p.b == b) || (p.a == b && p.b == a);
    });
}

bool ContactBuffer::touching(ShapeId a, ShapeId b) const {
    return std::any_of(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
        return (p.a == a && p.b == b) || (p.a == b && p.b == a);
    });
}

void ContactBuffer::emit(ContactEvent::Kind kind, const Pair& pair, std::vector<ContactEvent>* to) {
    ContactEvent ev;
    ev.kind = kind;
    ev.shapeA = pair.a;
    ev.shapeB = pair.b;
    if (describe_) describe_(ev);
    (to ? *to : pending_).push_back(ev);
}

void ContactBuffer::begin(ShapeId a, ShapeId b, bool trigger, const ContactEvent& collision) {
    if (auto it = find(a, b); it != pairs_.end()) {
        // Box2D keeps one contact per shape pair, so this is a suspended pair coming back.
        it->suspended = false;
        return;
    }
    Pair& pair = pairs_.emplace_back(Pair{a, b, trigger});
    if (trigger) {
        emit(ContactEvent::Kind::TriggerEnter, pair);
        return;
    }
    ContactEvent ev = collision;
    ev.kind = ContactEvent::Kind::CollisionEnter;
    ev.shapeA = a;
    ev.shapeB = b;
    if (describe_) describe_(ev);
    pending_.push_back(ev);
}

void ContactBuffer::end(ShapeId a, ShapeId b) {
    auto it = find(a, b);
    if (it == pairs_.end()) return;
    if (it->trigger) emit(ContactEvent::Kind::TriggerExit, *it);
    pairs_.erase(it);
}

void ContactBuffer::drop(ShapeId shape) {
    std::erase_if(pairs_, [&](const Pair& p) { return p.a == shape || p.b == shape; });
}

void ContactBuffer::remove(ShapeId shape) {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->a != shape && it->b != shape) {
            ++it;
            continue;
        }
        // A suspended pair was still touching as far as anyone was told, so it ends here too.
        if (it->trigger) emit(ContactEvent::Kind::TriggerExit, *it, &removed_);
        it = pairs_.erase(it);
    }
}

std::vector<ContactEvent> ContactBuffer::takeRemovalEvents() {
    std::vector<ContactEvent> out;
    out.swap(removed_);
    return out;
}

void ContactBuffer::suspend(ShapeId shape) {
    for (Pair& p : pairs_)
        if (p.a == shape || p.b == shape) p.suspended = true;
}

void ContactBuffer::retag(ShapeId shape, const IsTrigger& isTrigger) {
    std::vector<Pair> becameTrigger;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->a != shape && it->b != shape) {
            ++it;
            continue;
        }
        bool trigger = isTrigger(it->a) || isTrigger(it->b);
        if (trigger == it->trigger) {
            ++it;
        } else if (trigger) {
            // Begins now as a trigger pair, so its stay events come after those of older pairs.
            Pair moved = *it;
            moved.trigger = true;
            moved.fresh = true;
            becameTrigger.push_back(moved);
            it = pairs_.erase(it);
        } else {
            emit(ContactEvent::Kind::TriggerExit, *it);
            it->trigger = false; // kept, so that Box2D's later end of it stays silent
            ++it;
        }
    }
    for (const Pair& p : becameTrigger) {
        pairs_.push_back(p);
        emit(ContactEvent::Kind::TriggerEnter, p);
    }
}

void ContactBuffer::finishStep() {
    // Exits of removed shapes come first: they ended before anything this step began.
    if (!removed_.empty()) {
        pending_.insert(pending_.begin(), removed_.begin(), removed_.end());
        removed_.clear();
    }
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (!it->suspended) {
            ++it;
            continue;
        }
        if (it->trigger) emit(ContactEvent::Kind::TriggerExit, *it);
        it = pairs_.erase(it);
    }
    for (Pair& p : pairs_) {
        if (p.trigger && !p.fresh) emit(ContactEvent::Kind::TriggerStay, p);
        p.fresh = false;
    }
    events_.swap(pending_);
    pending_.clear();
}

} // namespace host::physics
