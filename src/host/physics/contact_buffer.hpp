#pragma once
// Bookkeeping between Box2D's contact reports and the engine's contact events: which shape pairs
// touch, in the order they began, and the events of one step. Knows nothing of Box2D, so its
// rules can be tested on their own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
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
    /// The list takeRemovalEvents() empties; the same vector for the buffer's whole life.
    const std::vector<ContactEvent>& removalEvents() const { return removed_; }
    std::size_t pairCount() const { return live_; }
    bool touching(ShapeId a, ShapeId b) const;

private:
    struct Pair {
        ShapeId a, b;
        bool trigger = false;
        bool fresh = true;      // began after the last finishStep: no stay event yet
        bool suspended = false; // waiting for Box2D to report it again
        bool ended = false;     // a gap left in pairs_ until the next compaction
    };
    /// Both shapes of a pair, the lesser id first, so that either order names the same pair.
    struct Key {
        uint32_t lowIndex, lowGeneration, highIndex, highGeneration;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    static Key keyOf(ShapeId a, ShapeId b);

    Pair* find(ShapeId a, ShapeId b);
    void add(const Pair& pair);
    void endAt(uint32_t index);
    /// The indices of the live pairs of `shape`, oldest first.
    std::vector<uint32_t> pairsOf(ShapeId shape) const;
    /// Closes the gaps of ended pairs once they are as many as the live ones.
    void compact();
    void emit(ContactEvent::Kind kind, const Pair& pair, std::vector<ContactEvent>* to = nullptr);

    Describe describe_;
    // Pairs in the order they began. An ended pair stays as a gap until compact(), so that the
    // indices held by index_ and byShape_ stay valid; the order of the live ones never changes.
    std::vector<Pair> pairs_;
    std::size_t live_ = 0;
    std::unordered_map<Key, uint32_t, KeyHash> index_; // live pairs only
    // Per shape index, the indices into pairs_ of its pairs in ascending order. Entries of ended
    // pairs (or of an older shape in the same slot) linger until compact() and are skipped.
    std::vector<std::vector<uint32_t>> byShape_;
    std::vector<ContactEvent> pending_; // begin/end events since the last finishStep
    std::vector<ContactEvent> events_;  // the last step's
    std::vector<ContactEvent> removed_; // exits of removed shapes, not taken yet
};

} // namespace host::physics
