// The contact buffer against a plain list of pairs searched one by one (the simplest thing that
// keeps the order): over long random runs of begins, ends, removals, suspensions and trigger
// changes, every step's events and every removal exit come out the same, in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/physics/contact_buffer.hpp"

namespace {

using namespace host::physics;
using Kind = ContactEvent::Kind;

// Drives a ContactBuffer and a ListModel with the same random operations and compares their events
// as text. ListModel keeps its pairs in one vector, whose order decides the order of stay events
// and of exits on removal. Events wait in two queues, one for removals and one for the rest, until
// finishStep joins them or takeRemoved empties the first. After each operation the pair counts
// must agree too.
ContactEvent event(Kind kind, ShapeId a, ShapeId b) {
    ContactEvent e;
    e.kind = kind;
    e.shapeA = a;
    e.shapeB = b;
    return e;
}

class ListModel {
public:
    // A pair already listed keeps its place and its trigger flag and reports nothing; beginning
    // again just cancels a suspension.
    void begin(ShapeId a, ShapeId b, bool trigger) {
        if (auto it = find(a, b); it != pairs_.end()) {
            it->suspended = false;
            return;
        }
        pairs_.push_back({a, b, trigger});
        pending_.push_back(event(trigger ? Kind::TriggerEnter : Kind::CollisionEnter, a, b));
    }
    // The exit carries the shapes in the order of the first begin, even if the caller swaps them.
    // Pairs that are not triggers end without an event.
    void end(ShapeId a, ShapeId b) {
        auto it = find(a, b);
        if (it == pairs_.end()) return;
        if (it->trigger) pending_.push_back(event(Kind::TriggerExit, it->a, it->b));
        pairs_.erase(it);
    }
    // Unlike remove, forgets the shape's pairs without any exit; events already queued for them
    // stay.
    void drop(ShapeId s) {
        std::erase_if(pairs_, [&](const Pair& p) { return p.a == s || p.b == s; });
    }
    void remove(ShapeId s) {
        for (auto it = pairs_.begin(); it != pairs_.end();) {
            if (it->a != s && it->b != s) {
                ++it;
                continue;
            }
            if (it->trigger) removed_.push_back(event(Kind::TriggerExit, it->a, it->b));
            it = pairs_.erase(it);
        }
    }
    // Marks pairs for ending: those not begun again before finishStep are erased there, with an
    // exit if they are triggers.
    void suspend(ShapeId s) {
        for (Pair& p : pairs_)
            if (p.a == s || p.b == s) p.suspended = true;
    }
    // A pair that stops being a trigger keeps its place and queues an exit, with no collision
    // event. One that becomes a trigger moves to the end of the list as if newly begun.
    void retag(ShapeId s, const std::vector<bool>& trigger) {
        std::vector<Pair> became;
        for (auto it = pairs_.begin(); it != pairs_.end();) {
            if (it->a != s && it->b != s) {
                ++it;
                continue;
            }
            bool now = trigger[it->a.index] || trigger[it->b.index];
            if (now == it->trigger) {
                ++it;
            } else if (now) {
                Pair moved = *it;
                moved.trigger = true;
                moved.fresh = true;
                became.push_back(moved);
                it = pairs_.erase(it);
            } else {
                pending_.push_back(event(Kind::TriggerExit, it->a, it->b));
                it->trigger = false;
                ++it;
            }
        }
        // Added after the loop, because growing the vector inside it could invalidate the iterator
        // and would visit the moved pairs again. It also puts all enters of this call after its
        // exits.
        for (const Pair& p : became) {
            pairs_.push_back(p);
            pending_.push_back(event(Kind::TriggerEnter, p.a, p.b));
        }
    }
    // The order is fixed: removal exits, queued events, exits of suspended pairs, then stays.
    // Suspended pairs go before the stay loop, so none reports a stay after its exit.
    std::vector<ContactEvent> finishStep() {
        std::vector<ContactEvent> out = removed_;
        removed_.clear();
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
        for (auto it = pairs_.begin(); it != pairs_.end();) {
            if (!it->suspended) {
                ++it;
                continue;
            }
            if (it->trigger) out.push_back(event(Kind::TriggerExit, it->a, it->b));
            it = pairs_.erase(it);
        }
        for (Pair& p : pairs_) {
            // A fresh pair has its enter in this step, so its first stay comes in the next one.
            if (p.trigger && !p.fresh) out.push_back(event(Kind::TriggerStay, p.a, p.b));
            p.fresh = false;
        }
        return out;
    }
    // Events taken here are not repeated by the next finishStep.
    std::vector<ContactEvent> takeRemoved() {
        std::vector<ContactEvent> out;
        out.swap(removed_);
        return out;
    }
    size_t size() const { return pairs_.size(); }

private:
    struct Pair {
        ShapeId a, b;
        bool trigger = false, fresh = true, suspended = false;
    };
    std::vector<Pair>::iterator find(ShapeId a, ShapeId b) {
        return std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
            return (p.a == a && p.b == b) || (p.a == b && p.b == a);
        });
    }
    std::vector<Pair> pairs_;
    std::vector<ContactEvent> pending_, removed_;
};

// Gives readable output when a comparison fails: shapes 2 and 5 of generations 1 and 3 end in
// "2.1-5.3 ". The kind indexes four letters, so its values must lie in 0 to 3.
std::string text(const std::vector<ContactEvent>& events) {
    std::string t;
    for (const ContactEvent& e : events)
        t += "TSXC"[static_cast<int>(e.kind)] + std::to_string(e.shapeA.index) + "." +
             std::to_string(e.shapeA.generation) + "-" + std::to_string(e.shapeB.index) + "." +
             std::to_string(e.shapeB.generation) + " ";
    return t;
}

struct Mix {
    const char* name;
    int shapes;     // slots; a removed shape comes back in its slot with the next generation
    // Must exceed 6, or the begin and end branches are never reached.
    int removeEvery; // about one operation in this many removes or drops a shape
};

TEST(ContactBufferOrder, EventsMatchAPlainListOfPairsOverRandomRuns) {
    const Mix mixes[] = {{"few shapes, many ends", 6, 40}, {"many pairs", 40, 200},
                         {"constant removal", 12, 10}};
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.name);
        std::mt19937 rng(7);
        // A fixed seed and a plain remainder repeat the same sequence everywhere, whereas the
        // standard distributions may differ between libraries.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
        std::vector<uint32_t> generation(static_cast<size_t>(mix.shapes), 1);
        std::vector<bool> trigger(static_cast<size_t>(mix.shapes));
        for (int i = 0; i < mix.shapes; ++i)
            trigger[static_cast<size_t>(i)] = pick(4) == 0;
        auto id = [&](int i) {
            return ShapeId{static_cast<uint32_t>(i), generation[static_cast<size_t>(i)]};
        };
        ContactBuffer buffer;
        ListModel model;
        for (int op = 0; op < 20000; ++op) {
            int a = pick(mix.shapes), b = pick(mix.shapes);
            // A shape never pairs with itself: with 6 shapes, a = b = 5 gives b = 0.
            if (a == b) b = (a + 1) % mix.shapes;
            int r = pick(mix.removeEvery);
            if (r == 0) {
                if (pick(2)) {
                    buffer.remove(id(a));
                    model.remove(id(a));
                } else {
                    buffer.drop(id(a));
                    model.drop(id(a));
                }
                // Raised after both sides have used the old id, so the slot's next use is a new
                // shape.
                ++generation[static_cast<size_t>(a)];
            } else if (r == 1) {
                buffer.suspend(id(a));
                model.suspend(id(a));
            } else if (r == 2) {
                // Flipped before either retag, since both read the new state.
                trigger[static_cast<size_t>(a)] = !trigger[static_cast<size_t>(a)];
                buffer.retag(id(a), [&](ShapeId s) { return trigger[s.index] == true; });
                model.retag(id(a), trigger);
            } else if (r == 3) {
                ASSERT_EQ(text(buffer.takeRemovalEvents()), text(model.takeRemoved())) << op;
            } else if (r < 6) {
                buffer.finishStep();
                // Stops at the first difference, as later ones could merely follow from it; op
                // tells which operation it was.
                ASSERT_EQ(text(buffer.events()), text(model.finishStep())) << op;
            } else if (pick(3) == 0) {
                buffer.end(id(a), id(b));
                model.end(id(a), id(b));
            } else {
                bool t = trigger[static_cast<size_t>(a)] || trigger[static_cast<size_t>(b)];
                buffer.begin(id(a), id(b), t);
                model.begin(id(a), id(b), t);
            }
            ASSERT_EQ(buffer.pairCount(), model.size()) << op;
        }
    }
}

} // namespace
