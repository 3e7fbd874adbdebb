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
    /// Forgets every pair of the shape without events.
    void drop(ShapeId shape);
    /// The shape is going away (destroyed or switched off) outside a step: each of its pairs
    /// ends now, a trigger pair with a TriggerExit that goes to removalEvents(), described while
    /// both shapes still exist. A solid pair ends silently, so touching again is a new enter.
    void remove(ShapeId shape);
    /// Box2D is rebuilding the shape's contacts: its pairs are kept, and a pair that does not begin
    /// again by the end of the next step ends there.
    void suspend(ShapeId shape);
    /// The trigger flag of `shape` changed: each of its pairs takes the kind the flags now give.
    void retag(ShapeId shape, const IsTrigger& isTrigger);
    /// Closes a step: ends the suspended pairs that did not come back, adds the stay events and
    /// publishes the step's events. Removal events nobody took lead them.
    void finishStep();

    const std::vector<ContactEvent>& events() const { return events_; }
    /// The TriggerExit events of remove() since they were last taken, oldest pair first.
    std::vector<ContactEvent> takeRemovalEvents();
    bool hasRemovalEvents() const { return !removed_.empty(); }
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
    void emit(ContactEvent::Kind kind, const Pair& pair, std::vector<ContactEvent>* to = nullptr);

    Describe describe_;
    std::vector<Pair> pairs_;           // in the order they began
    std::vector<ContactEvent> pending_; // begin/end events since the last finishStep
    std::vector<ContactEvent> events_;  // the last step's
    std::vector<ContactEvent> removed_; // exits of removed shapes, not taken yet
};

} // namespace host::physics
