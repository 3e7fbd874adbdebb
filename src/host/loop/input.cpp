/*
 * Folds a frame's input events into state that can be queried. beginFrame() first drops the edges
 * of the frame before, then apply() takes the new events one by one in order of arrival. Held
 * flags last across frames, while an edge lasts until the next beginFrame(), so a press and
 * release within one frame leave both edges set and held false.
 */
#include "host/loop/input.hpp"

#include "host/hot.hpp"
#include <algorithm>
#include <iterator>

namespace host {
namespace {
constexpr const char* kKeyNames[] = {"R", "C", "Space", "Escape", "1",     "2",  "3",    "4",
                                     "5", "6", "7",     "Left",   "Right", "Up", "Down", "Enter"};
// Checks the count only. The order must follow the Key enumerators, since both lookups use a key's
// value as its index here.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));
} // namespace

std::optional<Key> keyFromName(const std::string& name) {
    for (size_t i = 0; i < static_cast<size_t>(Key::Count); ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    return std::nullopt;
}

const char* keyName(Key key) {
    // Key::Count is no valid argument: it indexes one past the end.
    return kKeyNames[static_cast<size_t>(key)];
}

HOST_HOT void Input::beginFrame() {
    // A consumed gesture stays hidden until the pointer is up again.
    if (suppressed_ && !left_.held && touchCount() == 0) suppressed_ = false;
    // The release of a consumed gesture stays hidden too, because suppression ends in the same
    // call that clears its edge.
    left_.pressed = left_.released = false;
    rightPressed_ = rightReleased_ = false;
    if (keyEdges_) {
        for (Button& k : keys_)
            k.pressed = k.released = false;
        keyEdges_ = false;
    }
    // Ended touches survive one frame so that pointerReleased() can see them. Erasing keeps the
    // order, so the front is still the oldest touch.
    std::erase_if(touches_, [](const Touch& t) { return t.ended; });
    for (Touch& t : touches_)
        t.began = false;
}

void Input::apply(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
    case T::Press:
        mousePos_ = e.position;
        if (!left_.held) left_.pressed = true;
        left_.held = true;
        break;
    case T::Move:
        mousePos_ = e.position;
        break;
    case T::Release:
        mousePos_ = e.position;
        if (left_.held) left_.released = true;
        left_.held = false;
        break;
    case T::RightDown:
        mousePos_ = e.position;
        if (!rightHeld_) rightPressed_ = true;
        rightHeld_ = true;
        break;
    case T::RightUp:
        mousePos_ = e.position;
        if (rightHeld_) rightReleased_ = true;
        rightHeld_ = false;
        break;
    case T::TouchDown: {
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.id == e.touchId && !t.ended; });
        // A second down for a live id is dropped, but an ended touch with the same id does not
        // block a new one.
        if (it == touches_.end()) touches_.push_back(Touch{e.touchId, e.position, true, false});
        break;
    }
    case T::TouchMove:
        for (Touch& t : touches_)
            if (t.id == e.touchId && !t.ended) t.position = e.position;
        break;
    case T::TouchUp:
        for (Touch& t : touches_)
            if (t.id == e.touchId && !t.ended) {
                t.position = e.position;
                t.ended = true;
            }
        break;
    case T::KeyDown: {
        Button& k = keys_[index(e.key)];
        if (!k.held) {
            // The edge and the count change only on a real transition, so repeated downs cannot
            // unbalance keysHeld_.
            k.pressed = keyEdges_ = true;
            ++keysHeld_;
        }
        k.held = true;
        break;
    }
    case T::KeyUp: {
        Button& k = keys_[index(e.key)];
        if (k.held) {
            k.released = keyEdges_ = true;
            --keysHeld_;
        }
        k.held = false;
        break;
    }
    }
}

void Input::consumePointer() {
    suppressed_ = true;
}

int Input::touchCount() const {
    return static_cast<int>(
        std::count_if(touches_.begin(), touches_.end(), [](const Touch& t) { return !t.ended; }));
}

} // namespace host
