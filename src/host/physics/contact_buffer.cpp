/*
 * Turns begin and end reports for shape pairs into per-step lists of enter, stay and exit events.
 * Live pairs sit in one array in order of arrival, and a key map and per-slot lists hold positions
 * into it, so ended pairs stay as gaps until compaction. Events collect in a pending list, with
 * exits of removed shapes held apart, until finishStep publishes them all. Stay and exit events
 * exist for trigger pairs only; solid pairs end silently.
 */
#include "host/physics/contact_buffer.hpp"

#include "host/hot.hpp"
#include <algorithm>
#include <utility>

namespace host::physics {

ContactBuffer::ContactBuffer(Describe describe) : describe_(std::move(describe)) {}

std::size_t ContactBuffer::KeyHash::operator()(const Key& k) const {
    uint64_t low = (uint64_t{k.lowGeneration} << 32) | k.lowIndex;
    uint64_t high = (uint64_t{k.highGeneration} << 32) | k.highIndex;
    // Mixes both halves (the multiplier of splitmix64), so that nearby slot indices spread out.
    uint64_t h = (low ^ (high * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull;
    return static_cast<std::size_t>(h ^ (h >> 31));
}

// The same pair gives the same key in either order: indices 7 and 3 are stored as 3, 7 both ways.
// The Pair itself keeps the order it was reported in.
ContactBuffer::Key ContactBuffer::keyOf(ShapeId a, ShapeId b) {
    if (b.index < a.index || (b.index == a.index && b.generation < a.generation)) std::swap(a, b);
    return {a.index, a.generation, b.index, b.generation};
}

ContactBuffer::Pair* ContactBuffer::find(ShapeId a, ShapeId b) {
    auto it = index_.find(keyOf(a, b));
    return it == index_.end() ? nullptr : &pairs_[it->second];
}

bool ContactBuffer::touching(ShapeId a, ShapeId b) const {
    return index_.count(keyOf(a, b)) != 0;
}

// The pair must not be in the index already, because emplace would leave the old position in
// place. begin looks it up first, and retag ends the old entry before adding.
void ContactBuffer::add(const Pair& pair) {
    auto at = static_cast<uint32_t>(pairs_.size());
    pairs_.push_back(pair);
    ++live_;
    index_.emplace(keyOf(pair.a, pair.b), at);
    for (uint32_t slot : {pair.a.index, pair.b.index}) {
        if (slot >= byShape_.size()) byShape_.resize(slot + 1);
        // Both shapes can share a slot index only when one of them is stale; list it once.
        if (byShape_[slot].empty() || byShape_[slot].back() != at) byShape_[slot].push_back(at);
    }
}

// Leaves the entry where it is, since erasing it would shift the positions held in the index and
// slot lists. Call it once per pair, or the live count drops twice.
void ContactBuffer::endAt(uint32_t index) {
    Pair& p = pairs_[index];
    p.ended = true;
    index_.erase(keyOf(p.a, p.b));
    --live_;
}

// Returns a copy, so callers can end pairs while looping. The id check skips pairs left by another
// shape that used the same slot.
std::vector<uint32_t> ContactBuffer::pairsOf(ShapeId shape) const {
    std::vector<uint32_t> out;
    if (shape.index >= byShape_.size()) return out;
    for (uint32_t i : byShape_[shape.index]) {
        const Pair& p = pairs_[i];
        if (!p.ended && (p.a == shape || p.b == shape)) out.push_back(i);
    }
    return out;
}

HOST_HOT void ContactBuffer::compact() {
    std::size_t gaps = pairs_.size() - live_;
    // Waits until at least half the entries are gaps, which spreads the cost of rebuilding: with
    // 10 entries, 4 live ones trigger it and 6 do not.
    if (gaps == 0 || gaps < live_) return;
    // Must run before the erase, while ended pairs can still name the slots whose lists hold old
    // positions.
    for (const Pair& p : pairs_) {
        byShape_[p.a.index].clear();
        byShape_[p.b.index].clear();
    }
    std::erase_if(pairs_, [](const Pair& p) { return p.ended; });
    for (uint32_t i = 0; i < pairs_.size(); ++i) {
        const Pair& p = pairs_[i];
        index_[keyOf(p.a, p.b)] = i;
        byShape_[p.a.index].push_back(i);
        if (p.b.index != p.a.index) byShape_[p.b.index].push_back(i);
    }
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
    if (Pair* p = find(a, b)) {
        // Box2D keeps one contact per shape pair, so this is a suspended pair coming back.
        p->suspended = false;
        return;
    }
    add(Pair{a, b, trigger});
    if (trigger) {
        emit(ContactEvent::Kind::TriggerEnter, pairs_.back());
        return;
    }
    // Starts from the caller's event to keep its contact data, which emit would leave out.
    ContactEvent ev = collision;
    ev.kind = ContactEvent::Kind::CollisionEnter;
    ev.shapeA = a;
    ev.shapeB = b;
    if (describe_) describe_(ev);
    pending_.push_back(ev);
}

void ContactBuffer::end(ShapeId a, ShapeId b) {
    auto it = index_.find(keyOf(a, b));
    if (it == index_.end()) return;
    uint32_t at = it->second;
    if (pairs_[at].trigger) emit(ContactEvent::Kind::TriggerExit, pairs_[at]);
    endAt(at);
}

// Unlike remove, this ends the pairs without any exit event.
void ContactBuffer::drop(ShapeId shape) {
    for (uint32_t i : pairsOf(shape))
        endAt(i);
}

void ContactBuffer::remove(ShapeId shape) {
    for (uint32_t i : pairsOf(shape)) {
        // A suspended pair was still touching as far as anyone was told, so it ends here too.
        if (pairs_[i].trigger) emit(ContactEvent::Kind::TriggerExit, pairs_[i], &removed_);
        endAt(i);
    }
}

std::vector<ContactEvent> ContactBuffer::takeRemovalEvents() {
    std::vector<ContactEvent> out;
    out.swap(removed_);
    return out;
}

// Suspended pairs still count as touching. A begin before the next finishStep clears the mark
// silently; otherwise the pair ends there.
void ContactBuffer::suspend(ShapeId shape) {
    for (uint32_t i : pairsOf(shape))
        pairs_[i].suspended = true;
}

void ContactBuffer::retag(ShapeId shape, const IsTrigger& isTrigger) {
    std::vector<Pair> becameTrigger;
    for (uint32_t i : pairsOf(shape)) {
        Pair& p = pairs_[i];
        bool trigger = isTrigger(p.a) || isTrigger(p.b);
        // A pair is a trigger if either shape is, so switching off one of two triggers changes
        // nothing.
        if (trigger == p.trigger) continue;
        if (trigger) {
            // Begins now as a trigger pair, so its stay events come after those of older pairs.
            Pair moved = p;
            moved.trigger = true;
            moved.fresh = true;
            becameTrigger.push_back(moved);
            endAt(i);
        } else {
            emit(ContactEvent::Kind::TriggerExit, p);
            p.trigger = false; // kept, so that Box2D's later end of it stays silent
        }
    }
    for (const Pair& p : becameTrigger) {
        add(p);
        emit(ContactEvent::Kind::TriggerEnter, p);
    }
}

HOST_HOT void ContactBuffer::finishStep() {
    // Exits of removed shapes come first: they ended before anything this step began.
    if (!removed_.empty()) {
        pending_.insert(pending_.begin(), removed_.begin(), removed_.end());
        removed_.clear();
    }
    for (uint32_t i = 0; i < pairs_.size(); ++i) {
        Pair& p = pairs_[i];
        if (p.ended || !p.suspended) continue;
        if (p.trigger) emit(ContactEvent::Kind::TriggerExit, p);
        endAt(i);
    }
    for (Pair& p : pairs_) {
        if (p.ended) continue;
        if (p.trigger && !p.fresh) emit(ContactEvent::Kind::TriggerStay, p);
        p.fresh = false;
    }
    // Compacts only after both loops, as it changes positions.
    compact();
    // Replaces the previous step's events, and the old buffer is cleared for reuse.
    events_.swap(pending_);
    pending_.clear();
}

} // namespace host::physics
