// Drag: the dragger made when absent, pins moved directly for the whole press, bodies hung on the
// spring (a "tack" fixed again at the release, a "candy" left free), the layer mask, and touches
// instead of the right mouse button.

#include "sandbox_fixture.hpp"

namespace sandbox_test {
namespace {

using tossaro::Drag;

constexpr int kPinLayer = 8;
constexpr int32_t kPinMask = 1 << kPinLayer;

json dragOn(bool forTouchScreen = false, int32_t mask = kPinMask) {
    return json::array(
        {{{"type", "Drag"}, {"forTouchScreen", forTouchScreen}, {"layerMask", mask}}});
}

/// A 0.4 box at `at` on the pin layer; with a body it starts kinematic.
json piece(const std::string& name, const std::string& tag, Vec2 at, bool body,
           int layer = kPinLayer) {
    json comps = json::array();
    if (body) comps.push_back({{"type", "Rigidbody"}, {"bodyType", "Kinematic"}});
    comps.push_back({{"type", "BoxCollider"}, {"size", {0.4, 0.4}}});
    json o = objectAt(name, at, comps, tag);
    o["layer"] = layer;
    return o;
}

class DragTest : public SandboxTest {
protected:
    Drag& drag() { return component<Drag>("Main Camera"); }
    void right(InputEvent::Type type, Vec2 at, int frames = 1) { event(type, at, frames); }
};

TEST_F(DragTest, DraggerIsMadeWhenAbsentAndFollowsThePointer) {
    open({}, dragOn());
    ASSERT_EQ(countNamed("dragger"), 1u);
    host::GameObject& dragger = object("dragger");
    EXPECT_EQ(drag().dragger.get(), &dragger);
    ASSERT_NE(drag().springJoint.get(), nullptr);
    EXPECT_EQ(&drag().springJoint->gameObject(), &dragger);
    right(InputEvent::Type::RightDown, {1.0f, 2.0f});
    EXPECT_NEAR(dragger.position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(dragger.position().y, 2.0f, 1e-4f);
    EXPECT_NEAR(dragger.position().z, -1.0f, 1e-4f);
    // Without the button it stays where it was left.
    right(InputEvent::Type::RightUp, {1.0f, 2.0f});
    event(InputEvent::Type::Move, {-2.0f, -2.0f});
    EXPECT_NEAR(dragger.position().x, 1.0f, 1e-4f);
}

TEST_F(DragTest, GivenDraggerIsUsedAsItIs) {
    json hand = objectAt("Hand", {3, 3},
                         json::array({{{"type", "Rigidbody"}, {"bodyType", "Kinematic"}},
                                      {{"type", "SpringJoint"}}}));
    json comps = dragOn();
    comps[0]["dragger"] = "Hand";
    open({hand}, comps);
    EXPECT_EQ(countNamed("dragger"), 0u);
    EXPECT_EQ(drag().springJoint.get(), object("Hand").getComponent<host::SpringJoint>());
}

TEST_F(DragTest, PinWithoutBodyFollowsThePointerForTheWholePress) {
    open({piece("Pin", "tack", {0, 0}, false)}, dragOn());
    host::GameObject& pin = object("Pin");
    right(InputEvent::Type::RightDown, {0.1f, 0.1f});
    EXPECT_TRUE(drag().movingTransform);
    EXPECT_FALSE(drag().dragging);
    // Jumps far past the pin's size: the pin found at the press is moved all the same.
    for (Vec2 to : {Vec2{2.0f, 3.0f}, Vec2{-2.0f, -1.0f}}) {
        event(InputEvent::Type::Move, to);
        EXPECT_NEAR(pin.position().x, to.x, 1e-4f);
        EXPECT_NEAR(pin.position().y, to.y, 1e-4f);
        EXPECT_NEAR(pin.position().z, -1.0f, 1e-4f);
    }
    right(InputEvent::Type::RightUp, {-2.0f, -1.0f});
    EXPECT_FALSE(drag().movingTransform);
    EXPECT_EQ(drag().hitObject.get(), nullptr);
    // A new press on empty space moves nothing.
    right(InputEvent::Type::RightDown, {1.5f, 1.5f});
    event(InputEvent::Type::Move, {1.0f, 0.5f}, 2);
    EXPECT_NEAR(pin.position().x, -2.0f, 1e-4f);
    EXPECT_NEAR(pin.position().y, -1.0f, 1e-4f);
}

// A press on a body, a drag away and a release: who hangs on the spring, and what is left.
TEST_F(DragTest, BodiesHangOnTheSpringAndTacksAreFixedAtTheRelease) {
    struct Case {
        const char* label;
        std::string tag;
        int layer;
        bool grabbed;
        bool kinematicAfter;
    };
    for (const Case& c : {Case{"tack", "tack", kPinLayer, true, true},
                          Case{"candy", "candy", kPinLayer, true, false},
                          Case{"other tag", "Untagged", kPinLayer, false, true},
                          Case{"tack off the mask", "tack", 0, false, true}}) {
        SCOPED_TRACE(c.label);
        open({piece("Piece", c.tag, {0, 0}, true, c.layer)}, dragOn());
        host::GameObject& p = object("Piece");
        auto* body = p.getComponent<host::Rigidbody>();
        right(InputEvent::Type::RightDown, {0.1f, 0.1f});
        EXPECT_EQ(drag().dragging, c.grabbed);
        EXPECT_FALSE(drag().movingTransform);
        if (c.grabbed) {
            EXPECT_EQ(drag().connectedRB.get(), body);
            EXPECT_EQ(drag().springJoint->connectedBody.get(), body);
            EXPECT_EQ(body->bodyType, host::BodyType::Dynamic);
        }
        event(InputEvent::Type::Move, {2.0f, 2.0f}, 90);
        if (c.grabbed) // held up at the pointer against gravity
            EXPECT_LT((p.position().xy() - Vec2{2.0f, 2.0f}).length(), 0.5f);
        else
            EXPECT_LT(p.position().xy().length(), 1e-4f);
        right(InputEvent::Type::RightUp, {2.0f, 2.0f});
        EXPECT_FALSE(drag().dragging);
        EXPECT_EQ(drag().springJoint->connectedBody.get(), nullptr);
        EXPECT_EQ(body->bodyType == host::BodyType::Kinematic, c.kinematicAfter);
        Vec2 released = p.position().xy();
        session->runFrames(30);
        float after = (p.position().xy() - released).length();
        if (c.kinematicAfter)
            EXPECT_LT(after, 1e-4f); // fixed where it was let go
        else
            EXPECT_GT(after, 0.1f); // a candy falls
    }
}

// forTouchScreen chooses the first touch; the other input does nothing.
TEST_F(DragTest, TouchesOrTheRightButtonAsChosen) {
    for (bool touch : {true, false}) {
        SCOPED_TRACE(touch ? "touch screen" : "mouse");
        open({piece("Pin", "tack", {0, 0}, false)}, dragOn(touch));
        host::GameObject& pin = object("Pin");
        // The other input first: the pin stays.
        if (touch) {
            right(InputEvent::Type::RightDown, {0.0f, 0.0f});
            event(InputEvent::Type::Move, {1.0f, 1.0f});
            right(InputEvent::Type::RightUp, {1.0f, 1.0f});
        } else {
            event(InputEvent::Type::TouchDown, {0.0f, 0.0f});
            event(InputEvent::Type::TouchMove, {1.0f, 1.0f});
            event(InputEvent::Type::TouchUp, {1.0f, 1.0f});
        }
        EXPECT_NEAR(pin.position().x, 0.0f, 1e-4f);
        EXPECT_FALSE(drag().movingTransform);
        // The chosen one moves it.
        event(touch ? InputEvent::Type::TouchDown : InputEvent::Type::RightDown, {0.0f, 0.0f});
        event(touch ? InputEvent::Type::TouchMove : InputEvent::Type::Move, {-1.5f, 2.0f});
        EXPECT_NEAR(pin.position().x, -1.5f, 1e-4f);
        EXPECT_NEAR(pin.position().y, 2.0f, 1e-4f);
        event(touch ? InputEvent::Type::TouchUp : InputEvent::Type::RightUp, {-1.5f, 2.0f});
        event(touch ? InputEvent::Type::TouchMove : InputEvent::Type::Move, {0.0f, 0.0f});
        EXPECT_FALSE(drag().movingTransform);
    }
}

} // namespace
} // namespace sandbox_test
