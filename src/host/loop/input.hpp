#pragma once
// Input state of one frame: the primary pointer (first touch, or the left
// mouse button), touches, the right mouse button and a few keys. Screen
// positions are pixels with (0, 0) at the bottom left.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/math.hpp"

namespace host {

enum class Key {
    R,
    C,
    Space,
    Escape,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Left, // the arrow keys
    Right,
    Up,
    Down,
    Enter, // Return or the keypad's Enter, without Alt (Alt+Enter is fullscreen)
    Count
};

/// "R", "C", "Space", "Escape", "1".."7", "Left", "Right", "Up", "Down", "Enter".
std::optional<Key> keyFromName(const std::string& name);
const char* keyName(Key key);

struct InputEvent {
    enum class Type {
        Press,
        Move,
        Release, // left mouse button
        TouchDown,
        TouchMove,
        TouchUp,
        KeyDown,
        KeyUp,
        RightDown,
        RightUp,
    };
    Type type = Type::Move;
    Vec2 position; // screen pixels, bottom-left origin
    int touchId = 0;
    Key key = Key::R;
};

struct Touch {
    int id = 0;
    Vec2 position;
    bool began = false; // this frame
    bool ended = false; // this frame (then removed at the next frame)
};

class Input {
public:
    /// Clears the per-frame edges; called at the start of every frame before new events.
    void beginFrame();
    void apply(const InputEvent& e);

    // Primary pointer.
    // The first touch wins while any touch is down or ended this frame; otherwise the left
    // button. Inline: the game asks these many times a frame.
    bool pointerPressed() const { // went down this frame
        if (suppressed_) return false;
        return touches_.empty() ? left_.pressed : touches_.front().began;
    }
    bool pointerHeld() const { // is down at the end of this frame's events
        if (suppressed_) return false;
        return touches_.empty() ? left_.held : !touches_.front().ended;
    }
    bool pointerReleased() const { // went up this frame
        if (suppressed_) return false;
        return touches_.empty() ? left_.released : touches_.front().ended;
    }
    Vec2 pointerPosition() const {
        return touches_.empty() ? mousePos_ : touches_.front().position;
    }

    int touchCount() const; // touches down now
    const std::vector<Touch>& touches() const { return touches_; }

    bool rightPressed() const { return rightPressed_; }
    bool rightHeld() const { return rightHeld_; }
    bool rightReleased() const { return rightReleased_; }
    Vec2 mousePosition() const { return mousePos_; }

    /// Hides the current pointer gesture from the game until it ends (an overlay took it).
    void consumePointer();

    bool keyPressed(Key k) const { return keys_[index(k)].pressed; }
    bool keyHeld(Key k) const { return keys_[index(k)].held; }
    bool keyReleased(Key k) const { return keys_[index(k)].released; }
    /// Some key is down, or went down or up this frame.
    bool anyKeyActive() const { return keyEdges_ || keysHeld_ > 0; }

private:
    struct Button {
        bool pressed = false, held = false, released = false;
    };
    static size_t index(Key k) { return static_cast<size_t>(k); }

    Button left_;
    bool suppressed_ = false; // the gesture belongs to an overlay
    bool rightPressed_ = false, rightHeld_ = false, rightReleased_ = false;
    Vec2 mousePos_;
    std::vector<Touch> touches_;
    std::array<Button, static_cast<size_t>(Key::Count)> keys_{};
    bool keyEdges_ = false; // some key went down or up since the last beginFrame
    int keysHeld_ = 0;
};

} // namespace host
