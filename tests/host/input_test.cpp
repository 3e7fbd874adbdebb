// Per-frame input edges and the primary pointer.

#include <gtest/gtest.h>

#include "host/loop/input.hpp"

namespace {

using host::Input;
using host::InputEvent;
using T = InputEvent::Type;

InputEvent at(T type, float x = 0, float y = 0, int id = 0) {
    InputEvent e;
    e.type = type;
    e.position = {x, y};
    e.touchId = id;
    return e;
}

TEST(Input, PressHoldReleaseAreEdgesOfOneFrame) {
    Input in;
    in.beginFrame();
    in.apply(at(T::Press, 10, 20));
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FALSE(in.pointerReleased());
    in.beginFrame();
    EXPECT_FALSE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    in.apply(at(T::Move, 30, 40));
    EXPECT_EQ(in.pointerPosition(), (host::Vec2{30, 40}));
    in.beginFrame();
    in.apply(at(T::Release, 35, 45));
    // In the release frame the pointer no longer counts as held.
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition(), (host::Vec2{35, 45}));
    in.beginFrame();
    EXPECT_FALSE(in.pointerReleased());
}

TEST(Input, PressAndReleaseInOneFrameGiveBothEdges) {
    Input in;
    in.beginFrame();
    in.apply(at(T::Press));
    in.apply(at(T::Release));
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_FALSE(in.pointerHeld());
}

TEST(Input, FirstTouchIsThePrimaryPointer) {
    Input in;
    in.beginFrame();
    in.apply(at(T::TouchDown, 1, 1, 7));
    in.apply(at(T::TouchDown, 2, 2, 9));
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_EQ(in.touchCount(), 2);
    in.beginFrame();
    in.apply(at(T::TouchMove, 5, 5, 9)); // the second finger does not move the pointer
    EXPECT_EQ(in.pointerPosition(), (host::Vec2{1, 1}));
    in.apply(at(T::TouchUp, 1, 1, 7));
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_EQ(in.touchCount(), 1);
    in.beginFrame();
    // The remaining touch becomes the first; it is held but was not pressed this frame.
    EXPECT_EQ(in.pointerPosition(), (host::Vec2{5, 5}));
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FALSE(in.pointerPressed());
}

TEST(Input, KeysAndRightButton) {
    Input in;
    in.beginFrame();
    InputEvent k;
    k.type = T::KeyDown;
    k.key = host::Key::Space;
    in.apply(k);
    in.apply(k); // a repeat is no second press
    EXPECT_TRUE(in.keyPressed(host::Key::Space));
    EXPECT_FALSE(in.keyPressed(host::Key::R));
    in.beginFrame();
    EXPECT_TRUE(in.keyHeld(host::Key::Space));
    EXPECT_FALSE(in.keyPressed(host::Key::Space));
    k.type = T::KeyUp;
    in.apply(k);
    EXPECT_TRUE(in.keyReleased(host::Key::Space));
    in.apply(at(T::RightDown, 3, 4));
    EXPECT_TRUE(in.rightPressed());
    EXPECT_FALSE(in.pointerHeld()); // the right button is not the pointer
    EXPECT_EQ(host::keyFromName("7"), host::Key::Num7);
    EXPECT_EQ(host::keyFromName("Enter"), host::Key::Enter);
    EXPECT_EQ(host::keyFromName("Down"), host::Key::Down);
    EXPECT_STREQ(host::keyName(host::Key::Left), "Left");
    EXPECT_FALSE(host::keyFromName("Q"));
}

// Key edges are cleared only in frames that had some, and anyKeyActive tells the frames with
// nothing to look at (the keyboard aim skips its key checks then).
TEST(Input, KeyEdgesLastOneFrameAndAnyKeyActiveFollowsThem) {
    Input in;
    in.beginFrame();
    EXPECT_FALSE(in.anyKeyActive());
    InputEvent down;
    down.type = T::KeyDown;
    down.key = host::Key::Up;
    InputEvent up = down;
    up.type = T::KeyUp;

    in.apply(down);
    EXPECT_TRUE(in.anyKeyActive());
    in.beginFrame();
    EXPECT_FALSE(in.keyPressed(host::Key::Up));
    EXPECT_TRUE(in.anyKeyActive()) << "held";
    in.apply(up);
    EXPECT_TRUE(in.keyReleased(host::Key::Up));
    EXPECT_TRUE(in.anyKeyActive()) << "released this frame";
    in.beginFrame();
    EXPECT_FALSE(in.keyReleased(host::Key::Up));
    EXPECT_FALSE(in.anyKeyActive());

    // Down and up inside one frame: both edges that frame, nothing the next.
    in.apply(down);
    in.apply(up);
    EXPECT_TRUE(in.keyPressed(host::Key::Up));
    EXPECT_TRUE(in.keyReleased(host::Key::Up));
    EXPECT_FALSE(in.keyHeld(host::Key::Up));
    in.beginFrame();
    EXPECT_FALSE(in.keyPressed(host::Key::Up));
    EXPECT_FALSE(in.keyReleased(host::Key::Up));
    EXPECT_FALSE(in.anyKeyActive());

    // An up without a down (the key went down in another window) is no release.
    in.apply(up);
    EXPECT_FALSE(in.keyReleased(host::Key::Up));
    EXPECT_FALSE(in.anyKeyActive());
}

} // namespace

namespace {

TEST(Input, AConsumedGestureStaysHiddenUntilThePointerIsUp) {
    Input in;
    in.beginFrame();
    in.apply(at(T::Press, 5, 5));
    in.consumePointer(); // an overlay took this press
    EXPECT_FALSE(in.pointerPressed());
    in.beginFrame();
    EXPECT_FALSE(in.pointerHeld());
    in.apply(at(T::Release, 5, 5));
    EXPECT_FALSE(in.pointerReleased()); // the game never sees the end of it either
    in.beginFrame();
    in.apply(at(T::Press, 6, 6));
    EXPECT_TRUE(in.pointerPressed()); // the next gesture is the game's again
}

} // namespace
