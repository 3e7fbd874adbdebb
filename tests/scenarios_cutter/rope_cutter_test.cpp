// The rope cutter on hand-built ropes: when a cut happens (on leaving a link, 0.2 s apart), the
// limits in total and per rope, what it ignores, its trail, sound and effect, and the split of a
// rope drawn as one line.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cutter_fixture.hpp"
#include "host/rope/rope_line.hpp"

namespace cutter_test {
namespace {

using host::InputEvent;
using host::Vec2;

TEST_F(CutterTest, CutsALinkWhenItLeavesItNotWhenItEnters) {
    open({rope("Rope A", 0.0f, 5), cutterObject()});
    auto a = links("Rope A");
    uint64_t f = session->frame();
    // Events are queued for a frame number and take effect when runFrames reaches that frame. No
    // release is queued, so the pointer rests on the link for the remaining frames of the 40, far
    // longer than the 0.2 s spacing. A cut made late by mere contact would show up here too.
    session->press(f, {0.0f, 0.6f});
    session->move(f + 4, {0.0f, 0.3f});
    session->move(f + 8, {0.0f, 0.0f}); // inside "chain 3"
    session->runFrames(40);
    EXPECT_TRUE(cutter().cutting);
    EXPECT_EQ(cutCount(a), 0) << "entering and staying inside cut nothing";

    f = session->frame();
    session->move(f, {0.0f, -0.3f});
    session->move(f + 4, {0.0f, -0.6f});
    // Frames f to f + 9 run, which covers the last move at f + 4 and a few frames for the exit to
    // be noticed. Ten frames at 1/60 s are about 0.17 s, so a cut made within them passes the 0.2
    // s tolerance on lastCutTime below.
    session->runFrames(10);
    EXPECT_TRUE(isCut(*a[2])) << "chain 3 cut on leaving it";
    EXPECT_EQ(cutCount(a), 1);
    // Without a rope line both pieces stay under the same holder.
    EXPECT_EQ(object("Rope A").children().size(), 5u);
    host::Vec3 at = object("Cutter").position();
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.y, -0.6f, 1e-3f);
    EXPECT_EQ(at.z, -1.0f);
    EXPECT_NEAR(cutter().lastCutTime, engine().clock().time(), 0.2f);
}

TEST_F(CutterTest, ALinkTheSwipeEndedOnIsNotCutByTheNextPressElsewhere) {
    open({rope("Rope A", 0.0f, 5), cutterObject()});
    auto a = links("Rope A");
    uint64_t f = session->frame();
    session->press(f, {0.0f, 0.6f});
    session->move(f + 4, {0.0f, 0.0f}); // into "chain 3", and let go there
    // Letting go takes the cutter off "chain 3" to its parking place. That exit happens while
    // nothing is being cut, so it must neither cut at once nor be kept and acted on when the next
    // press begins.
    session->release(f + 8, {0.0f, 0.0f});
    session->runFrames(30);
    EXPECT_EQ(cutCount(a), 0);
    swipe({3.0f, 3.0f}, {3.5f, 3.0f}); // a swipe far from the rope
    EXPECT_EQ(cutCount(a), 0) << "the cutter left the link while it was not cutting";
    swipeDownAt(0.0f); // and the link is still there to cut
    EXPECT_TRUE(isCut(*a[2]));
}

// One vertical swipe through two ropes, 0.6 apart: fast, it leaves the second 0.1 s after the
// first; slowly, 0.5 s after.
struct SpacingCase {
    const char* label;
    // The ropes are 0.6 apart, so the step sets the time between the two exits: 0.6 / 0.1 is 6
    // frames or 0.1 s, inside the 0.2 s spacing, and 0.6 / 0.02 is 30 frames or 0.5 s, outside it.
    float step; // world units a frame
    int cutsOnB;
};
class Spacing : public CutterTest, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(Spacing, CutsAreAtLeastAFifthOfASecondApartAcrossRopes) {
    open({rope("Rope A", 0.0f, 5), rope("Rope B", -0.6f, 5), cutterObject()});
    auto a = links("Rope A"), b = links("Rope B");
    // Both ropes are crossed in a single press, so the spacing is shown to belong to the cutter
    // and not to a rope: rope B has not been cut before, yet in the fast case the cut on rope A
    // holds it off.
    swipe({0.0f, 0.6f}, {0.0f, -1.2f}, GetParam().step);
    EXPECT_EQ(cutCount(a), 1);
    EXPECT_TRUE(isCut(*a[2]));
    EXPECT_EQ(cutCount(b), GetParam().cutsOnB);
}

INSTANTIATE_TEST_SUITE_P(Cutter, Spacing,
                         ::testing::Values(SpacingCase{"within_0_2_s_only_the_first", 0.1f, 0},
                                           SpacingCase{"half_a_second_apart_both", 0.02f, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// With a limit of one cut per rope, rope A is used up first and then swiped again on the way to
// rope B. If a refusal left lastCutTime alone, the first cut would be long past by then and rope B
// would be cut.
TEST_F(CutterTest, ARefusalByThePerRopeLimitRestartsTheSpacing) {
    open({rope("Rope A", 0.0f, 5), rope("Rope B", -0.6f, 5),
          cutterObject({{"limitCutPerObject", true}, {"maxCutPerObject", 1}})});
    auto a = links("Rope A"), b = links("Rope B");
    // Each swipe ends off every rope: a cutter left on a link would cut it as the next press
    // takes it away.
    swipe({linkX(1, 5), 0.6f}, {linkX(1, 5), -0.3f});
    ASSERT_EQ(cutCount(a), 1);
    float firstCut = cutter().lastCutTime;

    // Rope A refuses (its one cut is used); rope B comes 0.1 s later, inside the new spacing.
    swipe({0.0f, 0.6f}, {0.0f, -1.2f}, 0.1f);
    EXPECT_EQ(cutCount(a), 1);
    EXPECT_FALSE(cutter().cut);
    EXPECT_EQ(cutCount(b), 0) << "the refusal on rope A must hold off the cut on rope B";
    // The new time lies more than 0.2 s after the first cut, so the spacing from that cut had
    // already run out. What held off rope B can then only be the later refusal.
    EXPECT_GT(cutter().lastCutTime, firstCut + 0.2f) << "the refusal moved lastCutTime";

    // Starting at -0.3, below rope A, keeps that rope out of the swipe. Otherwise it would refuse
    // once more and restart the spacing just before rope B is reached.
    swipe({0.0f, -0.3f}, {0.0f, -1.2f}); // rope B alone: it could be cut all along
    EXPECT_EQ(cutCount(b), 1);
}

// Four swipes over four links of rope A, then one over rope B.
struct PerRopeCase {
    int maxCutPerObject;
    // The expected count is the larger of 1 and the limit: 3 gives 3 cuts, while 0 and -4 still
    // give 1, because the first cut on a rope is made whatever the limit says.
    int cutsOnA;
};
class PerRopeLimit : public CutterTest, public ::testing::WithParamInterface<PerRopeCase> {};

TEST_P(PerRopeLimit, EachRopeTakesAtMostItsLimitAndAlwaysOne) {
    open({rope("Rope A", 0.0f, 5), rope("Rope B", -2.0f, 5),
          cutterObject(
              {{"limitCutPerObject", true}, {"maxCutPerObject", GetParam().maxCutPerObject}})});
    auto a = links("Rope A"), b = links("Rope B");
    // The loop counts links from 1, as linkX does, while the vector from links() starts at 0, so
    // swipe i aims at a[i - 1]. Four swipes exceed the largest limit in the table, so each case
    // also has at least one refusal.
    for (int i = 1; i <= 4; ++i)
        swipeDownAt(linkX(i, 5));
    EXPECT_EQ(cutCount(a), GetParam().cutsOnA);
    for (int i = 0; i < GetParam().cutsOnA; ++i)
        EXPECT_TRUE(isCut(*a[static_cast<size_t>(i)])) << "the first cuts are the ones made";
    auto key = static_cast<int32_t>(object("Rope A").id());
    ASSERT_EQ(cutter().ropeHash.count(key), 1u);
    // The entry is keyed by the id of the rope's holder and counts the cuts after the first one.
    // With a limit of 3 the four swipes give three cuts and an entry of 2; the refused fourth
    // swipe does not raise it. With a limit of 1 it stays at 0 through three refusals.
    EXPECT_EQ(cutter().ropeHash.at(key), GetParam().cutsOnA - 1);

    swipeDownAt(linkX(3, 5), -2.0f);
    EXPECT_EQ(cutCount(b), 1) << "rope B counts from zero";
}

INSTANTIATE_TEST_SUITE_P(Cutter, PerRopeLimit,
                         ::testing::Values(PerRopeCase{2, 2}, PerRopeCase{3, 3}, PerRopeCase{1, 1},
                                           PerRopeCase{0, 1}, PerRopeCase{-4, 1}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sign is spelled out: -4 becomes "max_minus_4".
                             int m = info.param.maxCutPerObject;
                             return "max_" + std::string(m < 0 ? "minus_" : "") +
                                    std::to_string(std::abs(m));
                         });

// Seven swipes over the seven links of one rope.
struct TotalCase {
    const char* label;
    bool limitCutCount;
    int maxCutCount;
    int cuts;
    // The counter moves only while the limit is on: seven cuts without a limit leave it at 0, and
    // five cuts under a limit of 5 leave it at 5.
    int cutCount; // the counter afterwards
    // With the limit switched off, maxCutCount is set to 1 whatever was configured, as the cases
    // with 5 and 0 show. With it on, the configured 5 is kept.
    int maxAfterFirstFrame;
};
class TotalLimit : public CutterTest, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(TotalLimit, TheTotalLimitBindsOnlyWhenSet) {
    const TotalCase& c = GetParam();
    open({rope("Rope A", 0.0f, 7),
          cutterObject({{"limitCutCount", c.limitCutCount}, {"maxCutCount", c.maxCutCount}})});
    EXPECT_EQ(cutter().maxCutCount, c.maxAfterFirstFrame);
    auto a = links("Rope A");
    for (int i = 1; i <= 7; ++i)
        swipeDownAt(linkX(i, 7));
    EXPECT_EQ(cutCount(a), c.cuts);
    EXPECT_EQ(cutter().cutCount, c.cutCount);
    // The number of cuts is also the zero-based index of the first refused link: after 5 cuts that
    // is a[5], the sixth link. With all 7 cut the index would run past the end of the vector,
    // hence the condition.
    if (c.cuts < 7) {
        EXPECT_FALSE(isCut(*a[static_cast<size_t>(c.cuts)])) << "the one after the limit";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cutter, TotalLimit,
    ::testing::Values(TotalCase{"clear_unlimited", false, 5, 7, 0, 1},
                      TotalCase{"clear_ignores_a_zero_limit", false, 0, 7, 0, 1},
                      TotalCase{"set_to_5_refuses_the_sixth", true, 5, 5, 5, 5}),
    [](const auto& info) { return std::string(info.param.label); });

// One link-like collider at (0, 2) and a swipe through it.
struct IgnoreCase {
    const char* label;
    json objects;
    bool cut;
};
class Ignored : public CutterTest, public ::testing::WithParamInterface<IgnoreCase> {};

TEST_P(Ignored, OnlySolidRopeLinksUnderAHolderWithAHingeAreCut) {
    const IgnoreCase& c = GetParam();
    std::vector<json> objects(c.objects.begin(), c.objects.end());
    objects.push_back(cutterObject());
    open(objects);
    // The case without a parent has its link at the top of the scene, so the path through "Odd"
    // finds nothing and the plain name is used. Either way the link is at (0, 2): the holder
    // stands there with the child at its origin, or the link is placed there itself.
    host::GameObject* target = engine().findObject("Odd/chain 1");
    if (!target) target = &object("chain 1");
    // This must be read before the swipe, because a cut turns the link's collider into a trigger.
    // For the case that starts as a trigger, the flag is true afterwards although nothing was cut.
    bool wasTrigger = target->getComponent<host::Collider>()->trigger();

    swipeDownAt(0.0f, 2.0f);
    auto* hinge = target->getComponent<host::HingeJoint>();
    if (hinge) {
        EXPECT_EQ(hinge->enabled(), !c.cut);
    }
    EXPECT_EQ(target->getComponent<host::SpriteRenderer>()->visible(), !c.cut);
    EXPECT_EQ(target->getComponent<host::Collider>()->trigger(), c.cut || wasTrigger);
    EXPECT_EQ(cutSounds(), c.cut ? 1u : 0u);
    // An ignored collider leaves lastCutTime untouched, so it does not hold off later cuts. A link
    // refused by the per-rope limit differs in this: it does restart the spacing.
    EXPECT_EQ(cutter().lastCutTime > 0.0f, c.cut);
}

json oddHolder(json child) {
    // The explicit json::array calls keep the one-element lists as arrays, both for the scene's
    // objects and for the holder's children.
    return json::array(
        {{{"name", "Odd"}, {"position", {0, 2}}, {"children", json::array({child})}}});
}

INSTANTIATE_TEST_SUITE_P(
    Cutter, Ignored,
    ::testing::Values(
        IgnoreCase{"a_proper_link_is_cut", oddHolder(link("chain 1", {0, 0}, "")), true},
        IgnoreCase{"a_trigger", oddHolder(link("chain 1", {0, 0}, "", true, true)), false},
        IgnoreCase{"no_parent", json::array({link("chain 1", {0, 2}, "")}), false},
        IgnoreCase{"no_hinge", oddHolder(link("chain 1", {0, 0}, "", false)), false},
        IgnoreCase{"another_tag", oddHolder(link("chain 1", {0, 0}, "", true, false, "Plank")),
                   false}),
    [](const auto& info) { return std::string(info.param.label); });

// Which input the cutter follows, held on the frame after the events.
struct FollowCase {
    const char* label;
    bool useTouch;
    std::vector<std::pair<InputEvent::Type, int>> events; // type and touch id
    bool follows;
};
class Follow : public CutterTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(Follow, FollowsTheMouseOrWithUseTouchTheFirstTouch) {
    const FollowCase& c = GetParam();
    open({cutterObject({{"useTouch", c.useTouch}})});
    uint64_t f = session->frame();
    Vec2 first{1.0f, -2.0f}, second{-1.5f, 1.0f};
    // All events fall on the same frame, the first at `first` and any later one at `second`. In
    // the case with two touches the ids are 3 and then 1, so a cutter that chose the lowest id
    // instead of the earliest touch would end up at `second` and fail.
    for (size_t i = 0; i < c.events.size(); ++i) {
        tossaro::ScriptedEvent e =
            tossaro::pointerAt(f, c.events[i].first, i == 0 ? first : second);
        e.event.touchId = c.events[i].second;
        session->input().add(e);
    }
    session->runFrames(2);
    host::Vec3 at = object("Cutter").position();
    EXPECT_EQ(cutter().cutting, c.follows);
    if (c.follows) {
        EXPECT_NEAR(at.x, first.x, 1e-3f);
        EXPECT_NEAR(at.y, first.y, 1e-3f);
        EXPECT_EQ(at.z, -1.0f);
    } else {
        // Parked out of every rope's way, where it waits between swipes.
        EXPECT_EQ(at.x, RopeCutter::kParkX);
        EXPECT_EQ(at.y, RopeCutter::kParkY);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cutter, Follow,
    ::testing::Values(
        FollowCase{"mouse", false, {{InputEvent::Type::Press, 0}}, true},
        FollowCase{"mouse_ignores_a_touch", false, {{InputEvent::Type::TouchDown, 0}}, false},
        FollowCase{"touch", true, {{InputEvent::Type::TouchDown, 0}}, true},
        FollowCase{"touch_the_first_of_two",
                   true,
                   {{InputEvent::Type::TouchDown, 3}, {InputEvent::Type::TouchDown, 1}},
                   true},
        FollowCase{"touch_ignores_the_mouse", true, {{InputEvent::Type::Press, 0}}, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CutterTest, TheTrailVanishesOnReleaseAndReturnsAFractionOfASecondAfterAPress) {
    open({cutterObject()});
    // The configured length is kept in trailRendTime while the trail's own time is set to 0 to
    // hide it. Without that copy there would be nothing to restore after a press.
    EXPECT_EQ(cutter().trailRendTime, kTrailTime);
    EXPECT_EQ(trail().time, 0.0f) << "not pressed since the start";

    // A drag to the right: the trail is back and draws.
    uint64_t f = session->frame();
    session->press(f, {-2.0f, 0.0f});
    for (int i = 1; i <= 12; ++i)
        session->move(f + static_cast<uint64_t>(i), {-2.0f + 0.1f * static_cast<float>(i), 0.0f});
    session->runFrames(13);
    EXPECT_EQ(trail().time, kTrailTime);
    EXPECT_FALSE(trail().ribbon().empty());

    session->release(session->frame(), {-0.8f, 0.0f});
    session->runFrames(1);
    EXPECT_EQ(trail().time, 0.0f);
    EXPECT_TRUE(trail().ribbon().empty()) << "hidden in the frame of the release";
    session->runFrames(10);

    // A press elsewhere: nothing for the first frames, then a trail that starts where the press
    // began, with no streak back to where the cutter was left.
    f = session->frame();
    session->press(f, {1.0f, 2.0f});
    for (int i = 1; i <= 8; ++i)
        session->move(f + static_cast<uint64_t>(i), {1.0f, 2.0f + 0.05f * static_cast<float>(i)});
    session->runFrames(1);
    EXPECT_EQ(trail().time, 0.0f) << "the press frame";
    session->runFrames(1);
    EXPECT_EQ(trail().time, 0.0f) << "1/60 s later";
    // The press frame f and f + 1 have been checked one by one and must still show no trail.
    // Frames f + 2 and f + 3 run together here, so the test leaves open which of the two brings it
    // back.
    session->runFrames(2);
    EXPECT_EQ(trail().time, kTrailTime) << "1/20 s after the last frame without a press";
    session->runFrames(5);
    std::vector<host::TrailRenderer::Vertex> ribbon = trail().ribbon();
    // The loop below would pass on an empty ribbon, so there must be vertices to check. The drag
    // keeps x at 1, while the last release was at x = -0.8; the bound of 0.5 leaves room for the
    // ribbon's width but not for a streak from the old place.
    ASSERT_FALSE(ribbon.empty());
    for (const auto& v : ribbon)
        EXPECT_GT(v.position.x, 0.5f) << "a vertex back towards the old place at " << v.position.y;
}

TEST_F(CutterTest, TheCutSoundIsNotRestartedWhileItPlays) {
    open({rope("Rope A", 0.0f, 5), cutterObject({{"cutSound", "win"}})}); // a clip of 1.6 s
    auto a = links("Rope A");
    swipeDownAt(linkX(1, 5));
    swipeDownAt(linkX(2, 5)); // about 0.65 s later
    EXPECT_EQ(cutCount(a), 2) << "the silent cut still cuts";
    EXPECT_EQ(cutSounds(), 1u);
    // Seventy frames are about 1.17 s. Added to the roughly 0.65 s between the first two cuts,
    // that is about 1.8 s since the sound began, more than the 1.6 s of the clip.
    session->runFrames(70); // past the end of the clip
    swipeDownAt(linkX(3, 5));
    EXPECT_EQ(cutCount(a), 3);
    EXPECT_EQ(cutSounds(), 2u);
}

TEST_F(CutterTest, TheEffectCopyAppearsAtTheLinkAndGoesASecondLater) {
    open({rope("Rope A", 0.0f, 5), cutterObject({{"cutFX", "fx"}})});
    auto a = links("Rope A");
    uint64_t f = session->frame();
    session->press(f, {0.0f, 0.6f});
    for (int i = 1; i <= 24; ++i)
        session->move(f + static_cast<uint64_t>(i), {0.0f, 0.6f - 0.05f * static_cast<float>(i)});
    // The run stops in the frame of the cut, so the clock gives the moment the effect was made and
    // the link has not yet moved away when the positions are compared. The drag takes 24 frames;
    // 40 is a ceiling that makes a missing cut fail instead of hang.
    ASSERT_TRUE(session->runUntil([&] { return isCut(*a[2]); }, 40));
    double cutAt = engine().clock().timePrecise();
    // Exactly one copy must exist, or the search below could leave fx null before it is
    // dereferenced, or pick one of several.
    ASSERT_EQ(countNamed("CutFX"), 1u);
    host::GameObject* fx = nullptr;
    for (auto& o : engine().objects())
        if (o->name == "CutFX") fx = o.get();
    host::Vec3 at = fx->position();
    EXPECT_NEAR(at.x, a[2]->position().x, 1e-4f);
    EXPECT_NEAR(at.y, a[2]->position().y, 1e-4f);
    EXPECT_EQ(fx->rotation(), 0.0f);

    session->runUntil([&] { return engine().clock().timePrecise() > cutAt + 0.95; }, 120);
    EXPECT_EQ(countNamed("CutFX"), 1u) << "still there just before the second is up";
    // The wait above ends at most one frame after 0.95 s. Five more frames add about 0.083 s,
    // which brings the age to at least 1.03 s, just past the one second the effect lives.
    session->runFrames(5);
    EXPECT_EQ(countNamed("CutFX"), 0u);
}

// A rope drawn as one line through its links.
class Split : public CutterTest, public ::testing::WithParamInterface<bool> {
protected:
    void openLineRope(const json& cutterOptions) {
        // The material file is written before the scene opens, since the RopeLine in that scene
        // refers to it by name.
        std::filesystem::create_directories(content.c.dir() + "/material");
        std::ofstream(content.c.dir() + "/material/rope.json")
            << R"({"color": [0.8, 0.6, 0.3, 1], "textureScale": [4, 1]})";
        json line = json::array({{{"type", "RopeLine"}, {"material", "rope"}, {"width", 0.12}}});
        open({rope("Rope A", 0.0f, 5, line), cutterObject(cutterOptions)});
    }
    static std::vector<std::string> names(const host::GameObject& holder) {
        std::vector<std::string> out;
        for (const host::GameObject* c : holder.children())
            out.push_back(c->name);
        return out;
    }
};

TEST_P(Split, ACutSplitsARopeLineIntoTwoPieces) {
    bool perPiece = GetParam();
    openLineRope({{"newMatPerChunk", perPiece}});
    host::RopeLine& line = *object("Rope A").getComponent<host::RopeLine>();
    // The material is kept from before the cut so that both outcomes can be told apart afterwards:
    // a fresh copy for each piece, or the same object still shared by both.
    host::MaterialPtr old = line.material;
    ASSERT_NE(old, nullptr);
    auto a = links("Rope A");

    swipeDownAt(0.0f); // through "chain 3"
    using Names = std::vector<std::string>;
    // The pieces are compared by name and in order, because the line is drawn through the links.
    // The old holder keeps the links before the cut, "new part" takes those after it, and "chain
    // 3" is in neither.
    EXPECT_EQ(names(object("Rope A")), (Names{"chain 1", "chain 2"}));
    host::GameObject& part = object("new part");
    EXPECT_EQ(names(part), (Names{"chain 4", "chain 5"}));
    host::RopeLine* partLine = part.getComponent<host::RopeLine>();
    ASSERT_NE(partLine, nullptr);
    EXPECT_EQ(partLine->width, 0.12f);
    // The cut link leaves the rope: for a holder of broken links, or the top of the scene.
    host::GameObject* brokenAt = a[2]->parent();
    if (brokenAt) {
        EXPECT_EQ(brokenAt->name, "Broken Chains Holder");
    }
    EXPECT_TRUE(isCut(*a[2]));

    if (perPiece) {
        EXPECT_NE(line.material, old);
        EXPECT_NE(partLine->material, old);
        EXPECT_NE(partLine->material, line.material) << "each piece its own copy";
        // The texture repeat shrinks with the piece, so the pattern keeps its size: 2 of the
        // original 5 links remain, and 4 * 2 / 5 gives 1.6. The cut link still counts in the 5, so
        // the two pieces together come to 3.2, not 4.
        EXPECT_FLOAT_EQ(line.material->textureScale.x, 4.0f * 2.0f / 5.0f);
        EXPECT_FLOAT_EQ(partLine->material->textureScale.x, 4.0f * 2.0f / 5.0f);
    } else {
        EXPECT_EQ(line.material, old);
        EXPECT_EQ(partLine->material, old);
    }
}

INSTANTIATE_TEST_SUITE_P(Cutter, Split, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "a_material_copy_per_piece" : "one_shared_material");
});

// This is a plain TEST_F on a parameterised fixture, used for openLineRope. It runs once and must
// not call GetParam(), which has no value here.
TEST_F(Split, TheNewPieceCountsAsANewRopeForThePerRopeLimit) {
    openLineRope({{"limitCutPerObject", true}, {"maxCutPerObject", 1}});
    auto a = links("Rope A");
    swipeDownAt(linkX(3, 5));
    ASSERT_TRUE(isCut(*a[2]));
    // The per-rope count goes by the holder's id. "chain 5" has moved to "new part", which has an
    // id of its own and no cuts yet, so a limit of 1 allows this cut, while "chain 1" still falls
    // under the old id and its used-up count.
    swipeDownAt(linkX(5, 5)); // now on "new part"
    EXPECT_TRUE(isCut(*a[4]));
    swipeDownAt(linkX(1, 5)); // still on the old holder, whose one cut is used
    EXPECT_FALSE(isCut(*a[0]));
    EXPECT_EQ(cutCount(a), 2);
}

TEST_F(CutterTest, TheGameCutterTemplateCutsWithItsSoundAndEffect) {
    // Both templates are added before the scene is opened, because the cutter object takes its
    // components from "rope_cutter" and its effect is expected to be there as well.
    content.c.gameTemplate("rope_cutter").gameTemplate("cut_fx");
    open({rope("Rope A", 0.0f, 5),
          {{"template", "rope_cutter"}, {"name", "Cutter"}, {"position", {3, 4}}}});
    host::GameObject& self = object("Cutter");
    ASSERT_NE(self.getComponent<host::Rigidbody>(), nullptr);
    EXPECT_EQ(self.getComponent<host::Rigidbody>()->bodyType, host::BodyType::Kinematic);
    EXPECT_TRUE(self.getComponent<host::CircleCollider>()->trigger());
    EXPECT_GT(cutter().trailRendTime, 0.0f);
    ASSERT_NE(cutter().cutSound, nullptr);
    ASSERT_NE(cutter().cutFX, nullptr);

    auto a = links("Rope A");
    uint64_t f = session->frame();
    session->press(f, {0.0f, 0.6f});
    for (int i = 1; i <= 24; ++i)
        session->move(f + static_cast<uint64_t>(i), {0.0f, 0.6f - 0.05f * static_cast<float>(i)});
    ASSERT_TRUE(session->runUntil([&] { return isCut(*a[2]); }, 40));
    EXPECT_EQ(countNamed("CutFX"), 1u);
    // The sound is checked through the session's trace, where the latest line must name the clip
    // "cut". The list is asserted non-empty first, as back() on an empty vector is undefined.
    auto sounds = testing_support::traceLinesOfKind(session->trace().lines(), "sound");
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back()["clip"], "cut");
}

} // namespace
} // namespace cutter_test
