// Ropes that belong to a level: laid when the level starts, deaf to the development keys, laid
// again whole at every attempt reset, and a prop hanging from one. Then the swipe in a level with
// a bottle, a rope and the cutter: a throw when it begins on the bottle, a cut otherwise.

#include "rope_fixture.hpp"

#include <cmath>

#include "throwing/assist_aim.hpp"

namespace rope_test {
namespace {

/// A level rope "Bridge" from AnchorA (-1.5, 1) to AnchorB (2.5, 1) with the game's link, drawn
/// as a line as the game's levels draw it; `fields` go over these.
std::vector<json> bridge(const json& fields = json::object()) {
    json c = {{"type", "RuntimeRope"}, {"chainObject", "rope_link"}, {"pointA", "AnchorA"},
              {"pointB", "AnchorB"},   {"useLineRenderer", true},    {"ropeMat", "rope"},
              {"ropeWidth", 0.12},     {"buildOnStart", true}};
    c.update(fields);
    return {point("AnchorA", -1.5f, 1.0f),
            point("AnchorB", 2.5f, 1.0f),
            {{"name", "Bridge"}, {"components", json::array({c})}}};
}

// A weight hung from a rope down from Top (0, 3): the rope ends at the weight's top (0, 0.7),
// unfastened, and the weight is hinged to its last link; it is put back at attempt resets.
constexpr host::Vec2 kTop{0.0f, 3.0f};
constexpr float kRopeLength = 2.3f;
std::vector<json> pendulum(const json& fields = json::object()) {
    json c = {{"type", "RuntimeRope"},  {"chainObject", "rope_link"}, {"pointA", "Top"},
              {"pointB", "RopeEnd"},    {"connectToB", false},        {"hangBody", "Weight"},
              {"hangAnchor", {0, 0.2}}, {"buildOnStart", true},       {"delay", 0.0}};
    c.update(fields);
    return {point("Top", kTop.x, kTop.y),
            point("RopeEnd", kTop.x, kTop.y - kRopeLength),
            point("Weight", kTop.x, kTop.y - kRopeLength - 0.2f,
                  json::array({{{"type", "Rigidbody"}, {"mass", 0.3}},
                               {{"type", "BoxCollider"}, {"size", {0.4, 0.4}}},
                               {{"type", "RestorePose"}}})),
            {{"name", "Swing"}, {"components", json::array({c})}}};
}

class LevelRope : public RopeTest {
protected:
    host::GameObject* only(const std::string& name) {
        std::vector<host::GameObject*> found = rootsNamed(name);
        EXPECT_EQ(found.size(), 1u) << name;
        return found.size() == 1 ? found[0] : nullptr;
    }
    /// The weight's hinge to a rope, when it has one.
    host::HingeJoint* hanger() { return object("Weight").getComponent<host::HingeJoint>(); }
    host::Vec2 weightAt() { return object("Weight").position().xy(); }
};

TEST_F(LevelRope, IsLaidOnTheFirstFrameAndIgnoresTheDevelopmentKeys) {
    level(bridge());
    ASSERT_EQ(holders().size(), 1u) << "laid from the first frame on, without a key";
    host::Ref<host::GameObject> holder(holders()[0]);
    ASSERT_TRUE(runUntilLaid());
    host::GameObject& a = object("AnchorA");
    ASSERT_NE(a.getComponent<host::DistanceJoint>(), nullptr);
    EXPECT_EQ(a.getComponent<host::DistanceJoint>()->connectedBody.get(),
              holder->children().front()->getComponent<host::Rigidbody>());
    EXPECT_EQ(object("AnchorB").getComponent<host::DistanceJoint>()->connectedBody.get(),
              holder->children().back()->getComponent<host::Rigidbody>());
    size_t links = holder->children().size();

    keys({host::Key::R});
    keys({host::Key::C});
    keys({host::Key::C, host::Key::R});
    session->runFrames(30);
    ASSERT_FALSE(gone(holder));
    EXPECT_EQ(holders().size(), 1u);
    EXPECT_EQ(holder->children().size(), links);
}

TEST_F(LevelRope, ARopeCutInAnAttemptIsLaidAgainWholeAtTheReset) {
    level(bridge());
    ASSERT_TRUE(runUntilLaid());
    host::Ref<host::GameObject> old(holders()[0]);
    size_t links = old->children().size();
    ASSERT_GT(links, 10u);
    // Handles first: a split moves the links after the cut under a new holder.
    std::vector<host::Ref<host::GameObject>> chain(old->children().begin(), old->children().end());
    cut(*chain[links / 3]);
    cut(*chain[2 * links / 3]); // the far piece of the first cut is cut again
    session->runFrames(5);
    ASSERT_FALSE(rootsNamed("new part").empty());
    ASSERT_FALSE(rootsNamed("Broken Chains Holder").empty());

    attemptReset();
    session->runFrames(1);
    EXPECT_TRUE(gone(old));
    EXPECT_TRUE(rootsNamed("new part").empty());
    EXPECT_TRUE(rootsNamed("Broken Chains Holder").empty());
    ASSERT_EQ(holders().size(), 1u);
    ASSERT_TRUE(runUntilLaid());
    host::GameObject* fresh = holders()[0];
    EXPECT_EQ(fresh->children().size(), links);
    EXPECT_EQ(cuts(*fresh), 0);
    EXPECT_EQ(object("AnchorB").getComponent<host::DistanceJoint>()->connectedBody.get(),
              fresh->children().back()->getComponent<host::Rigidbody>())
        << "both ends fastened again";

    // And at every reset after that, cut or not.
    host::Ref<host::GameObject> second(fresh);
    attemptReset();
    session->runFrames(1);
    EXPECT_TRUE(gone(second));
    EXPECT_EQ(holders().size(), 1u);
}

TEST_F(LevelRope, WithoutRebuildOnResetACutRopeStaysCut) {
    level(bridge({{"rebuildOnReset", false}}));
    ASSERT_TRUE(runUntilLaid());
    host::Ref<host::GameObject> holder(holders()[0]);
    cut(*holder->children()[holder->children().size() / 2]);
    session->runFrames(2);
    attemptReset();
    session->runFrames(30);
    EXPECT_FALSE(gone(holder));
    EXPECT_EQ(holders().size(), 1u);
    EXPECT_EQ(rootsNamed("new part").size(), 1u);
}

// Two level ropes, one laid again at resets and one not: the reset of the first takes away only
// what is left of its own rope, not the far piece of the other.
TEST_F(LevelRope, AResetLaysAgainOnlyTheRopesThatAskForIt) {
    std::vector<json> objects = bridge();
    json kept = {{"type", "RuntimeRope"}, {"chainObject", "rope_link"}, {"pointA", "AnchorC"},
                 {"pointB", "AnchorD"},   {"useLineRenderer", true},    {"ropeMat", "rope"},
                 {"ropeWidth", 0.12},     {"buildOnStart", true},       {"rebuildOnReset", false}};
    objects.push_back(point("AnchorC", -1.5f, 4.0f));
    objects.push_back(point("AnchorD", 2.5f, 4.0f));
    objects.push_back({{"name", "Kept"}, {"components", json::array({kept})}});
    level(objects);
    ASSERT_TRUE(runUntilLaid());
    ASSERT_EQ(holders().size(), 2u);
    host::Ref<host::GameObject> relaid(rope("Bridge").chainsHolder);
    host::Ref<host::GameObject> keptHolder(rope("Kept").chainsHolder);
    cut(*relaid->children()[relaid->children().size() / 2]);
    cut(*keptHolder->children()[keptHolder->children().size() / 2]);
    session->runFrames(2);
    std::vector<host::GameObject*> pieces = rootsNamed("new part");
    ASSERT_EQ(pieces.size(), 2u);
    // The far piece of the kept rope: the one up at its height.
    host::Ref<host::GameObject> keptPiece(
        pieces[0]->children().front()->position().y > 2.5f ? pieces[0] : pieces[1]);
    ASSERT_GT(keptPiece->children().front()->position().y, 2.5f);

    attemptReset();
    session->runFrames(1);
    EXPECT_TRUE(gone(relaid));
    EXPECT_FALSE(gone(keptHolder));
    EXPECT_FALSE(gone(keptPiece)) << "the far piece of the rope that stays cut is kept";
    EXPECT_EQ(rootsNamed("new part").size(), 1u);
    EXPECT_EQ(holders().size(), 2u);
}

TEST_F(LevelRope, AHungBodyHangsFromTheLaidRopeFallsWhenItIsCutAndHangsAgainAfterAReset) {
    level(pendulum());
    EXPECT_EQ(hanger(), nullptr) << "joined only once the rope is laid";
    ASSERT_TRUE(runUntilLaid());
    session->runFrames(1);
    auto expectHung = [&](const char* when) {
        SCOPED_TRACE(when);
        host::GameObject* holder = holders().empty() ? nullptr : holders()[0];
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(hanger(), nullptr);
        EXPECT_TRUE(hanger()->enabled());
        EXPECT_EQ(hanger()->connectedBody.get(),
                  holder->children().back()->getComponent<host::Rigidbody>());
        session->runFrames(120);
        host::Vec2 at = weightAt();
        EXPECT_NEAR(at.x, kTop.x, 0.3f);
        EXPECT_LT(at.y, kTop.y - kRopeLength + 0.3f);
        EXPECT_GT(at.y, kTop.y - kRopeLength - 1.0f) << "the rope holds the weight up";
    };
    expectHung("at the start");

    host::GameObject* holder = holders()[0];
    cut(*holder->children()[holder->children().size() / 2]);
    session->runFrames(90);
    EXPECT_LT(weightAt().y, -5.0f) << "the weight falls with the cut rope";

    attemptReset();
    session->runFrames(1);
    ASSERT_TRUE(runUntilLaid());
    session->runFrames(1);
    expectHung("after the reset");
}

// The level: the bottle waits on the platform (about (-3.7, -1.9)); the rope lies at y 1 from
// x -1.5 to 2.5, far from it. Every swipe below crosses the rope at x 0.5.
constexpr host::Vec2 kTap{0.0f, 6.0f}; // starts the level, away from everything
constexpr host::Vec2 kAbove{0.5f, 3.0f}, kBelow{0.5f, -1.5f};

class Swipe : public LevelRope {
protected:
    /// Opens the level, starts it with a tap and waits until the bottle may be thrown.
    void start(bool withCutter, bool tapAiming = false) {
        std::vector<json> objects = bridge({{"useLineRenderer", false}});
        if (withCutter) objects.push_back({{"template", "rope_cutter"}});
        if (tapAiming)
            objects.push_back(
                {{"name", "Aim"}, {"components", json::array({{{"type", "AssistAim"}}})}});
        level(objects);
        ASSERT_TRUE(runUntilLaid());
        uint64_t f = session->frame();
        session->press(f, kTap);
        session->release(f + 1, kTap);
        session->runFrames(2);
        ASSERT_TRUE(gm().IsStarted());
        ASSERT_EQ(gm().cutterPresent, withCutter);
        ASSERT_TRUE(session->runUntil([&] { return gm().CanThrow(); }, 240));
        session->runFrames(30); // the bottle settles on the platform
        ASSERT_EQ(gm().GOHolder.size(), 1u);
        rope_ = holders()[0];
        if (tapAiming) gm().commonData->assistOn = true;
    }
    tossaro::AssistAim& aim() { return *object("Aim").getComponent<tossaro::AssistAim>(); }
    void tap(host::Vec2 at) {
        uint64_t f = session->frame();
        session->press(f, at);
        session->release(f + 1, at);
        session->runFrames(20);
    }
    host::GameObject& bottle() { return *gm().GOHolder[0].get(); }
    tossaro::DragObject& drag() { return *bottle().getComponent<tossaro::DragObject>(); }
    /// Press at `from`, drag through `via` in steps of 0.1, release at the last point.
    void swipe(host::Vec2 from, const std::vector<host::Vec2>& via) {
        uint64_t f = session->frame();
        session->press(f, from);
        host::Vec2 at = from;
        for (host::Vec2 to : via) {
            int steps = std::max(1, static_cast<int>(std::ceil((to - at).length() / 0.1f)));
            for (int i = 1; i <= steps; ++i)
                session->move(++f, host::lerp(at, to, static_cast<float>(i) / steps));
            at = to;
        }
        session->release(++f, at);
        session->runFrames(static_cast<int>(f - session->frame()) + 20);
    }
    host::Ref<host::GameObject> rope_;
};

TEST_F(Swipe, ASwipeBegunOnTheBottleThrowsItAndCutsNothingOnItsWay) {
    start(true);
    host::Vec2 at = bottle().position().xy();
    swipe(at, {{kBelow.x, at.y}, kBelow, kAbove});
    EXPECT_TRUE(drag().isThrowed);
    EXPECT_FALSE(gm().CanThrow());
    ASSERT_FALSE(gone(rope_));
    EXPECT_EQ(cuts(*rope_), 0) << "the cutter sat the throw out";
    EXPECT_FALSE(object("RopeCutter").getComponent<tossaro::RopeCutter>()->cutting);
}

TEST_F(Swipe, ASwipeBegunAwayFromTheBottleCutsTheRopeAndThrowsNothing) {
    start(true);
    host::Vec2 before = bottle().position().xy();
    swipe(kAbove, {kBelow});
    EXPECT_EQ(cuts(*rope_), 1);
    EXPECT_FALSE(drag().isThrowed);
    EXPECT_TRUE(gm().CanThrow()) << "the throw is still to come";
    EXPECT_LT((bottle().position().xy() - before).length(), 0.05f);

    // The throw after it still works.
    host::Vec2 at = bottle().position().xy();
    swipe(at, {at + host::Vec2{1.5f, 1.5f}});
    EXPECT_TRUE(drag().isThrowed);
}

TEST_F(Swipe, WithoutACutterASwipeAnywhereThrows) {
    start(false);
    host::Vec2 before = bottle().position().xy();
    swipe(kBelow + host::Vec2{1.0f, 0.0f}, {kBelow, kAbove});
    EXPECT_TRUE(drag().isThrowed);
    EXPECT_GT((bottle().position().xy() - before).length(), 0.5f) << "the bottle is on its way";
    EXPECT_EQ(cuts(*rope_), 0);
}

TEST_F(Swipe, TapAimingAimsAcrossTheRopeWithoutCuttingItAndLetsGoForACut) {
    start(true, true);
    tap(bottle().position().xy());
    ASSERT_TRUE(aim().aiming());
    // While the bottle is taken, a drag across the rope and a tap on a link only aim.
    swipe(kAbove, {kBelow});
    host::Vec2 onLink = rope_->children()[rope_->children().size() / 2]->position().xy();
    tap(onLink);
    EXPECT_EQ(cuts(*rope_), 0) << "aiming cuts nothing";
    EXPECT_TRUE(aim().aimReady());
    EXPECT_FALSE(drag().isThrowed);
    EXPECT_TRUE(gm().CanThrow());

    // Let go by tapping the bottle again: a swipe away from it cuts as without tap aiming.
    tap(bottle().position().xy());
    ASSERT_FALSE(aim().aiming());
    swipe(kAbove, {kBelow});
    EXPECT_EQ(cuts(*rope_), 1);
    EXPECT_FALSE(drag().isThrowed);

    // And the throw is still to come: taken again with the last aim set, the button throws.
    tap(bottle().position().xy());
    tap(bottle().position().xy() + host::Vec2{2.0f, 2.0f});
    aim().Throw();
    EXPECT_TRUE(drag().isThrowed);
    EXPECT_EQ(cuts(*rope_), 1);
}

} // namespace
} // namespace rope_test
