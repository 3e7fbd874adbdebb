#pragma once
// Bookkeeping between Box2D's contact reports and the engine's contact events: which shape pairs
// touch, in the order they began, and the events of one step. Knows nothing of Box2D, so its
// rules can be tested on their own.

#include <cstddef>
#include <functional>
#include <vector>

#include "host/physics/physics_world.hpp"

namespace host::physics {

class ContactBuffer {
public:
    /// Fills in an event's userA/userB and, for trigger events, its point, from shapeA/shapeB.
    /// Called when the event is recorded, so the shapes are alive.
    using Describe = std::function<void(ContactEvent&)>;
    using IsTrigger = std::function<bool(ShapeId)>;

    explicit ContactBuffer(Describe describe = {});

    /// Two shapes began touching. For a solid pair `collision` gives point, normal and relative
    /// velocity. A pair that was suspended resumes silently instead.
    void begin(ShapeId a, ShapeId b, bool trigger, const ContactEvent& collision = {});
    /// Two shapes stopped touching; unknown pairs are ignored.
    void end(ShapeId a, ShapeId b);
    /// Forgets every pair of the shape without events (destroyed or disabled shape).
    void drop(ShapeId shape);
    /// Box2D is rebuilding the shape's contacts: its pairs are kept, and a pair that does not begin
    /// again by the end of the next step ends there.
    void suspend(ShapeId shape);
    /// The trigger flag of `shape` changed: each of its pairs takes the kind the flags now give.
    void retag(ShapeId shape, const IsTrigger& isTrigger);
    /// Closes a step: ends the suspended pairs that did not come back, adds the stay events and
    /// publishes the step's events.
    void finishStep();

    const std::vector<ContactEvent>& events() const { return events_; }
    std::size_t pairCount() const { return pairs_.size(); }
    bool touching(ShapeId a, ShapeId b) const;

private:
    struct Pair {
        ShapeId a, b;
        bool trigger = false;
        bool fresh = true;      // began after the last finishStep: no stay event yet
        bool suspended = false; // waiting for Box2D to report it again
    };

    std::vector<Pair>::iterator find(ShapeId a, ShapeId b);
    void emit(ContactEvent::Kind kind, const Pair& pair);

    Describe describe_;
    std::vector<Pair> pairs_;           // in the order they began
    std::vector<ContactEvent> pending_; // begin/end events since the last finishStep
    std::vector<ContactEvent> events_;  // the last step's
};

} // namespace host::physics
