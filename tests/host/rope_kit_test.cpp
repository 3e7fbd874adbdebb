// The rope kit: the link stock, laying a rope link by link, fastening and locking its ends,
// taking it apart, the rope line that follows and splits, and a long loaded rope that holds.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/content/template_asset.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/renderers.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/register.hpp"
#include "host/rope/rope_builder.hpp"
#include "host/rope/rope_line.hpp"
#include "support/content_fixture.hpp"

namespace {

// The length of one simulated frame, about 0.0167 s. kDelay is three of these, so a rope gains a
// link every third frame, and the frame counts in the tests rest on that ratio.
constexpr double kFrame = 1.0 / 60;
// Must equal the width of the SpriteRenderer in the link template, not that of its BoxCollider
// (0.4), because link counts and spacing follow the drawn width.
constexpr float kLinkWidth = 0.5f; // rendered width of the fixture's link
constexpr float kDelay = 0.05f;

// Owns a builder, as a game component does, so that its sequences have an owner.
class RopeOwner final : public host::Component {
public:
    host::RopeBuilder builder;
};

// Drives a rope through a real engine. SetUp() writes the content, start() loads a scene with the
// two end points, build() starts the laying sequence, and run() steps frames so that the sequence
// can go on. build() returns while most links are still to come, so a test has to run frames
// before it looks at the finished rope. start() may be called again within a test; it replaces the
// engine, and object pointers from the earlier one must not be used afterwards.
class RopeKit : public ::testing::Test {
protected:
    void SetUp() override {
        host::registerHostTypes();
        // The scene names this type in its JSON, so it has to be registered before start() loads
        // the scene.
        host::types().component<RopeOwner>("RopeOwner");
        // The sprite is wider than the collider so that a wrong choice of width shows: 5 units
        // take 11 links at 0.5, but ceil(5 / 0.38) = 14 at 0.4.
        content_.templ("link", R"({"name": "Link", "tag": "rope2D", "components": [
            {"type": "Rigidbody", "mass": 0.1, "angularDamping": 0.6, "linearDamping": 0.1},
            {"type": "BoxCollider", "size": [0.4, 0.1]},
            {"type": "SpriteRenderer", "size": [0.5, 0.2]},
            {"type": "HingeJoint"}]})");
        std::filesystem::create_directories(content_.dir() + "/material");
        // The horizontal texture scale of 12 is what the split test shares out between the pieces
        // of a cut rope.
        std::ofstream(content_.dir() + "/material/m.json")
            << R"({"color": [1, 0, 0, 1], "textureScale": [12, 1]})";
    }
    // A: kinematic body with a free distance joint; B: a plain kinematic body.
    void start(host::Vec2 b, bool gravity = false) {
        // The scene file is written on the first call in a test. A later start() loads that same
        // file again, so its b has no effect and must be the same as before.
        if (!written_) content_.scene("s", std::string(R"({"objects": [
            {"name": "Owner", "components": [{"type": "RopeOwner"}]},
            {"name": "A", "position": [0, 0], "components": [
                {"type": "Rigidbody", "bodyType": "Kinematic"}, {"type": "DistanceJoint"}]},
            {"name": "B", "position": [)") +
                                std::to_string(b.x) + ", " + std::to_string(b.y) + R"(], "components": [
                {"type": "Rigidbody"}]}]})");
        written_ = true;
        host::EngineConfig config;
        config.contentDir = content_.dir();
        // The new engine is built before the assignment destroys the old one. owner_ and link_ are
        // fetched again below because they come from the engine's scene and content.
        engine_ = std::make_unique<host::Engine>(config);
        engine_->loadScene(0);
        engine_->frame(kFrame);
        // The scene gives B no body type, so B is made kinematic here to stay in place as the
        // rope's far point. With gravity set, it keeps the type it was loaded with.
        if (!gravity)
            for (const char* n : {"B"})
                engine_->findObject(n)->getComponent<host::Rigidbody>()->setBodyType(
                    host::BodyType::Kinematic);
        owner_ = engine_->findObject("Owner")->getComponent<RopeOwner>();
        link_ = engine_->content().prefab("link");
    }
    // Starts a rope from A to B and returns its holder. Mind the order of the flags: here the
    // fasten pair comes before the lock pair, while buildRope() takes the lock pair first.
    host::GameObject* build(bool fastenStart, bool fastenEnd, bool lockFirst, bool lockLast,
                            bool hideEnds = true, bool asLine = false) {
        host::GameObject* holder = engine_->createObject("Chains Holder");
        owner_->startSequence(owner_->builder.buildRope(
            holder, link_, obj("A"), obj("B"), lockFirst, lockLast, fastenStart, fastenEnd,
            hideEnds, asLine, engine_->content().material("m"), 0.2f, kDelay));
        return holder;
    }
    // Steps whole frames, rounding to the nearest: 0.11 s is 6.6 frames and runs 7, and
    // run(kFrame) runs exactly one.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i)
            engine_->frame(kFrame);
    }
    host::GameObject* obj(const char* path) { return engine_->findObject(path); }
    host::GameObject* stock() { return obj(host::RopeBuilder::kStockName); }
    // A link counts as free when it is both inactive and carries the free-link name. Without a
    // stock object the count is 0.
    int freeInStock() {
        int n = 0;
        if (host::GameObject* s = stock())
            for (host::GameObject* c : s->children())
                n += !c->activeSelf() && c->name == host::RopeBuilder::kFreeLinkName;
        return n;
    }
    static host::Rigidbody* body(host::GameObject* o) { return o->getComponent<host::Rigidbody>(); }

    testing_support::ContentFixture content_;
    std::unique_ptr<host::Engine> engine_;
    RopeOwner* owner_ = nullptr;
    host::Prefab link_;
    bool written_ = false;
};

// 5 units at 0.95 x 0.5 per link: ceil(5 / 0.475) = 11 links, 5/11 apart.
constexpr int kLinks = 11;
// About 0.4545, a little under the nominal 0.475: the count is rounded up, and the links then move
// closer together to span the 5 units exactly.
constexpr float kStep = 5.0f / kLinks;

TEST_F(RopeKit, LaysNamedHingedLinksOnePerDelayAlongTheLine) {
    start({3.0f, 4.0f}); // 5 units away, at 53.13 degrees
    host::GameObject* holder = build(true, false, false, true);
    EXPECT_EQ(owner_->builder.lastRope(), holder);
    // No frame has run since build(), so this link was laid inside startSequence() itself.
    EXPECT_EQ(holder->children().size(), 1u) << "the first link is laid when the sequence starts";
    // Where each link lies when it is laid (gravity pulls them down afterwards).
    std::vector<host::Vec2> laidAt{holder->children().front()->position().xy()};
    std::vector<float> laidTurn{holder->children().front()->rotation()};
    // Eleven links need ten delays, or about 30 frames; 60 leave room to spare.
    for (int f = 0; f < 60; ++f) {
        engine_->frame(kFrame);
        // Eleven frames have run by now, about 0.183 s. Three delays of 0.05 s have passed, which
        // makes 1 + 3 = 4 links.
        if (f == 10) {
            EXPECT_EQ(holder->children().size(), 4u) << "one link per 0.05 s";
        }
        // Recording one link per frame is enough, since links arrive three frames apart. The
        // position is read in the frame that laid the link, before gravity has moved it beyond the
        // tolerance used below.
        if (holder->children().size() > laidAt.size()) {
            laidAt.push_back(holder->children().back()->position().xy());
            laidTurn.push_back(holder->children().back()->rotation());
        }
    }
    ASSERT_EQ(holder->children().size(), static_cast<size_t>(kLinks));
    // (3, 4) / 5, the unit vector from A to B.
    host::Vec2 dir{0.6f, 0.8f};
    for (int i = 0; i < kLinks; ++i) {
        host::GameObject* l = holder->children()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(l->name, "chain " + std::to_string(i + 1));
        EXPECT_EQ(l->tag, "rope2D");
        // Links are centred in their share of the line: the first lies 0.227 from A, the last 10.5
        // x 0.4545 = 4.773, half a step short of B.
        host::Vec2 want = dir * (kStep * (static_cast<float>(i) + 0.5f));
        EXPECT_NEAR(laidAt[i].x, want.x, 0.02f);
        EXPECT_NEAR(laidAt[i].y, want.y, 0.02f);
        EXPECT_NEAR(laidTurn[i], 53.13f, 0.5f);
        auto* hinge = l->getComponent<host::HingeJoint>();
        // The first link has no link before it to hinge on. Here A's distance joint holds it
        // instead.
        if (i == 0) {
            EXPECT_FALSE(hinge->enabled());
        } else {
            EXPECT_TRUE(hinge->enabled());
            EXPECT_EQ(hinge->connectedBody.get(), body(holder->children()[i - 1]));
        }
        // Both ends are expected to be triggers and, as hideEnds is on by default, not drawn.
        bool end = i == 0 || i == kLinks - 1;
        EXPECT_EQ(l->getComponent<host::BoxCollider>()->trigger(), end);
        EXPECT_EQ(l->getComponent<host::SpriteRenderer>()->visible(), !end);
    }
    // Fastened start: A's free joint takes the first link at 0.01; unfastened locked end.
    auto* joint = obj("A")->getComponent<host::DistanceJoint>();
    EXPECT_EQ(joint->connectedBody.get(), body(holder->children().front()));
    EXPECT_FLOAT_EQ(joint->distance, 0.01f);
    EXPECT_EQ(body(obj("A"))->bodyType, host::BodyType::Kinematic);
    EXPECT_EQ(body(holder->children().back())->bodyType, host::BodyType::Kinematic);
    EXPECT_EQ(body(holder->children().front())->bodyType, host::BodyType::Dynamic);
}

TEST_F(RopeKit, EndsAreLockedOnlyWhenAskedAndNotFastened) {
    struct Case {
        bool lockFirst, lockLast;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lockFirst) + std::to_string(c.lockLast));
        // A fresh engine for each case, so that links and joints of the previous rope cannot
        // affect the result.
        start({5.0f, 0.0f});
        host::GameObject* holder = build(false, false, c.lockFirst, c.lockLast, false);
        run(1.0);
        ASSERT_EQ(holder->children().size(), static_cast<size_t>(kLinks));
        auto kinematic = [&](host::GameObject* l) {
            return body(l)->bodyType == host::BodyType::Kinematic;
        };
        EXPECT_EQ(kinematic(holder->children().front()), c.lockFirst);
        EXPECT_EQ(kinematic(holder->children().back()), c.lockLast);
        // The middle link of eleven stays dynamic whichever ends are locked.
        EXPECT_FALSE(kinematic(holder->children()[5]));
        EXPECT_FALSE(obj("A")->getComponent<host::DistanceJoint>()->connectedBody);
        EXPECT_TRUE(holder->children().front()->getComponent<host::SpriteRenderer>()->visible());
    }
}

TEST_F(RopeKit, StockIsReusedAndGrowsAndRemovalReturnsTheMiddleLinks) {
    start({5.0f, 0.0f});
    owner_->builder.prepareStock(link_, 5);
    owner_->builder.prepareStock(link_, 5); // already there: nothing more
    ASSERT_NE(stock(), nullptr);
    EXPECT_EQ(freeInStock(), 5);
    host::GameObject* holder = build(false, false, false, false);
    run(1.0);
    ASSERT_EQ(holder->children().size(), static_cast<size_t>(kLinks));
    EXPECT_EQ(freeInStock(), 0) << "the five copies were taken, six more made";
    // Taken while the first rope stands, as the baseline for the object count at the end of the
    // test.
    size_t objects = engine_->objects().size();

    owner_->builder.removeLastRope();
    run(kFrame);
    EXPECT_EQ(obj("Chains Holder"), nullptr);
    // The two end links do not go back to the stock, so 11 - 2 = 9 are free.
    EXPECT_EQ(freeInStock(), kLinks - 2);
    owner_->builder.removeLastRope(); // nothing left to take apart
    EXPECT_EQ(freeInStock(), kLinks - 2);

    // The next rope takes the nine free links and makes only two.
    host::GameObject* again = build(false, false, false, false);
    run(1.0);
    EXPECT_EQ(again->children().size(), static_cast<size_t>(kLinks));
    EXPECT_EQ(freeInStock(), 0);
    // The terms cancel out: a holder and two links went, a holder and two links came. A higher
    // count would mean that copies were made while free links were at hand.
    EXPECT_EQ(engine_->objects().size(), objects - 1 /*old holder*/ - 2 /*ends*/ + 1 + 2);
}

TEST_F(RopeKit, RemovingTheHolderMidBuildEndsTheSequence) {
    start({5.0f, 0.0f});
    owner_->builder.prepareStock(link_, 20);
    host::GameObject* holder = build(false, false, false, false);
    // 0.11 s runs 7 frames, enough for two delays but not for the third, which needs 9. With the
    // link laid at the start, that makes three.
    run(kDelay * 2 + 0.01);
    engine_->destroy(holder);
    run(1.0);
    // 20 - 3 = 17: the links that were in the destroyed holder do not return to the stock either.
    EXPECT_EQ(freeInStock(), 17) << "three links taken, then the sequence stopped";
    owner_->builder.removeLastRope(); // the holder is gone: nothing to do
    EXPECT_EQ(freeInStock(), 17);
}

TEST_F(RopeKit, PointsTooCloseWarnAndBuildNothing) {
    start({0.9f, 0.0f}); // less than two links of 0.475
    // The capture has to be in place before build(), because the sequence begins to run inside
    // that call.
    host::log::Capture log;
    // 0.9 / 0.475 is 1.89, which would round up to two links, yet no rope is expected. Both ends
    // are asked to be fastened, to show that A's joint is left free as well.
    host::GameObject* holder = build(true, true, false, false);
    run(0.5);
    // Half a second of frames has run, so a count of 1 also shows that the warning is not
    // repeated.
    EXPECT_EQ(log.count("Distance from pointA to pointB is very small, increase distance"), 1);
    EXPECT_TRUE(holder->children().empty());
    EXPECT_FALSE(obj("A")->getComponent<host::DistanceJoint>()->connectedBody);
}

TEST_F(RopeKit, LineFollowsItsLinksAndHidesTheirRenderers) {
    start({5.0f, 0.0f});
    host::GameObject* holder = build(false, false, true, false, false, true);
    run(1.0);
    auto* line = holder->getComponent<host::RopeLine>();
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->width, 0.2f);
    EXPECT_EQ(line->material, engine_->content().material("m"));
    ASSERT_EQ(line->links().size(), static_cast<size_t>(kLinks));
    // hideEnds is off in this build, so it is the line that hides the links' own sprites.
    for (host::GameObject* l : holder->children())
        EXPECT_FALSE(l->getComponent<host::SpriteRenderer>()->visible());
    // Ten gaps between eleven links, each cut into kSubdivisions steps, plus the closing point.
    // Link i therefore sits at point i x kSubdivisions, which the lookup below uses.
    ASSERT_EQ(line->points().size(), static_cast<size_t>((kLinks - 1) * host::RopeLine::kSubdivisions + 1));
    // The curve passes through every link and follows a moved one.
    host::GameObject* middle = holder->children()[5];
    // Made kinematic first, so that gravity and the neighbouring hinges do not pull the link away
    // from where it is put.
    middle->getComponent<host::Rigidbody>()->setBodyType(host::BodyType::Kinematic);
    middle->setPosition({middle->position().x, 1.0f, 0.0f});
    run(kFrame);
    host::Vec2 at = line->points()[5 * host::RopeLine::kSubdivisions];
    EXPECT_NEAR(at.y, middle->position().y, 1e-4f);
    EXPECT_NEAR(at.x, middle->position().x, 1e-4f);
}

TEST_F(RopeKit, SplitMakesTwoPiecesAndBreaksOffTheCutLinks) {
    start({5.0f, 0.0f});
    host::GameObject* holder = build(false, false, true, true, false, true);
    run(1.0);
    auto* line = holder->getComponent<host::RopeLine>();
    ASSERT_NE(line, nullptr);
    // chain 8's hinge was off already: it breaks off too.
    holder->children()[7]->getComponent<host::HingeJoint>()->setEnabled(false);
    // Cuts at the fourth link: the links before it stay with this line, those after it go to a new
    // holder, and the cut link itself breaks off. The flag asks for new materials.
    line->split("chain 4", true);
    run(kFrame);

    host::GameObject* part = obj("new part");
    ASSERT_NE(part, nullptr);
    host::GameObject* broken = obj("Broken Chains Holder");
    ASSERT_NE(broken, nullptr);
    auto names = [](host::GameObject* o) {
        std::vector<std::string> out;
        for (host::GameObject* c : o->children())
            out.push_back(c->name);
        return out;
    };
    EXPECT_EQ(names(holder), (std::vector<std::string>{"chain 1", "chain 2", "chain 3"}));
    EXPECT_EQ(names(part), (std::vector<std::string>{"chain 5", "chain 6", "chain 7", "chain 9",
                                                     "chain 10", "chain 11"}));
    EXPECT_EQ(names(broken), (std::vector<std::string>{"chain 4", "chain 8"}));
    for (host::GameObject* c : broken->children())
        EXPECT_TRUE(c->getComponent<host::BoxCollider>()->trigger());
    EXPECT_EQ(line->links().size(), 3u);
    auto* partLine = part->getComponent<host::RopeLine>();
    ASSERT_NE(partLine, nullptr);
    EXPECT_FLOAT_EQ(partLine->width, 0.2f);
    // Copies with 12 x the share of the 11 links each piece kept.
    ASSERT_NE(line->material, engine_->content().material("m"));
    // 3 of 11 links give 12 x 3 / 11 = 3.27, and the other piece gets 12 x 6 / 11 = 6.55. They do
    // not add up to 12 because two links broke off.
    EXPECT_NEAR(line->material->textureScale.x, 12.0f * 3 / 11, 1e-4f);
    EXPECT_NEAR(partLine->material->textureScale.x, 12.0f * 6 / 11, 1e-4f);
    EXPECT_EQ(partLine->material->color, (host::Color{1, 0, 0, 1}));
    // The shortened curve now ends at chain 3, the last link left in this holder.
    EXPECT_NEAR(line->points().back().x, holder->children()[2]->position().x, 1e-4f);

    // Without new materials the piece shares the line's.
    partLine->split("chain 10", false);
    run(kFrame);
    // Two objects are called "new part" by now, so a lookup by name cannot tell them apart; the
    // new one is found by not being the first piece.
    host::GameObject* second = nullptr;
    for (auto& o : engine_->objects())
        if (o->name == "new part" && o.get() != part) second = o.get();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getComponent<host::RopeLine>()->material, partLine->material);
}

TEST_F(RopeKit, LineNotDrawnYetCollectsItsHolderAndEmptyHolderGoes) {
    start({5.0f, 0.0f});
    host::GameObject* holder = build(false, false, true, true);
    run(1.0);
    auto* line = holder->addComponent<host::RopeLine>(); // added by hand: nothing drawn yet
    // No frame has run since the line was added, so the split has to gather the links from the
    // holder's children. Links 1 to 5 stay, 7 to 11 move, and chain 6 breaks off.
    line->split("chain 6", false);
    EXPECT_EQ(holder->children().size(), 5u);
    ASSERT_NE(obj("new part"), nullptr);
    EXPECT_EQ(obj("new part")->children().size(), 5u);

    auto* empty = engine_->createObject("Empty")->addComponent<host::RopeLine>();
    empty->split("chain 1", true); // no links: nothing happens
    // Still the one link from the first split, so the call on the empty line added nothing.
    EXPECT_EQ(obj("Broken Chains Holder")->children().size(), 1u);
    run(kFrame * 2);
    EXPECT_EQ(obj("Empty"), nullptr) << "a rope line destroys a holder without children";
    EXPECT_NE(obj("new part"), nullptr);
}

// A 30-link rope hanging from a fixed point with a bottle-sized body (mass 1) on its last link,
// released from horizontal: while it swings for 4 s, the hinge gaps stay small and the rope
// never gets longer than it is.
TEST_F(RopeKit, LongLoadedRopeHoldsItsLength) {
    constexpr int kCount = 30;
    // 30 x 0.475 = 14.25 units. This is an exact multiple of the link spacing, so the assertion on
    // the count below also catches a rounding up to 31.
    start({kCount * 0.95f * kLinkWidth, 0.0f});
    host::GameObject* holder = build(true, false, false, false, false);
    // Laying takes 29 delays, 1.45 s, so 1.7 s leaves a short margin after the last link.
    run(kCount * kDelay + 0.2);
    ASSERT_EQ(holder->children().size(), static_cast<size_t>(kCount));
    float step = kCount * 0.95f * kLinkWidth / kCount;
    host::GameObject* last = holder->children().back();
    host::GameObject* bottle = engine_->createObject("Bottle");
    bottle->setPosition(last->position());
    bottle->addComponent<host::Rigidbody>()->setMass(1.0f);
    bottle->addComponent<host::CircleCollider>()->radius = 0.15f;
    auto* hold = bottle->addComponent<host::HingeJoint>();
    // The connected body is set between detach() and attach(), so that the hinge is attached with
    // the last link already in place as its partner.
    hold->detach();
    hold->connectedBody = host::Ref<host::Rigidbody>(body(last));
    hold->attach(2);
    // The collider and the hinge were added after setMass(); the load must still weigh 1 for the
    // limits below to mean anything.
    ASSERT_NEAR(body(bottle)->mass, 1.0f, 1e-3f);

    // Worst values over the swing. They start at 0, so links that come closer than their spacing,
    // as in a bend, do not count.
    float worstGap = 0.0f, lateGap = 0.0f, worstReach = 0.0f, fastest = 0.0f;
    host::Vec2 anchor = obj("A")->position().xy();
    for (int f = 0; f < 240; ++f) {
        engine_->frame(kFrame);
        const auto& links = holder->children();
        for (size_t i = 1; i < links.size(); ++i) {
            float d = (links[i]->position().xy() - links[i - 1]->position().xy()).length();
            worstGap = std::max(worstGap, d - step);
            // Frames 180 to 239 are the last of the four seconds.
            if (f >= 180) lateGap = std::max(lateGap, d - step);
        }

        // How far the load is from A beyond the full 14.25 units. It hangs at the centre of the
        // last link, so a taut rope gives about -0.24, not 0.
        worstReach = std::max(worstReach,
                              (bottle->position().xy() - anchor).length() - kCount * step);
        fastest = std::max(fastest, body(bottle)->velocity().length());
    }
    // The whip at the bottom of the first swing opens the hinges most; swinging on, less.
    EXPECT_LT(worstGap, 0.15f * step) << "a link pulled away from its neighbour";
    // With a step of 0.475 the limits are about 0.071 for the worst gap and 0.048 for the late
    // one.
    EXPECT_LT(lateGap, 0.1f * step) << "the hinges still give way a second later";
    EXPECT_LT(worstReach, 0.05f * kCount * step) << "the rope stretched";
    // Swinging down from horizontal on a 14.25-unit rope reaches sqrt(2 g L) = 16.7 units/s
    // (a little more as the chain whips); an exploding chain flings it far faster.
    EXPECT_LT(fastest, 25.0f) << "the rope threw its load";
}

} // namespace
