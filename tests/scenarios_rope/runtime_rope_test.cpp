// Ropes built with the development keys: what key C checks and in which order, what it builds
// between two points or around a points holder, how it prepares the end points, and key R.

#include "rope_fixture.hpp"

#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace rope_test {
namespace {

const char* const kWarnings[] = {
    "PointA Isn't Assigned",
    "PointB Isn't Assigned",
    "Chain Object Isn't Assigned",
    "Same Object Is Assigned For Both PointA and PointB",
};

class KeyRope : public RopeTest {
protected:
    /// Which of these points (paths) lie nearest the first and the last link of a rope.
    std::pair<std::string, std::string> ends(const host::GameObject& holder,
                                             const std::vector<std::string>& points) {
        auto nearest = [&](host::Vec2 at) {
            std::string best;
            float bestDistance = 1e9f;
            for (const std::string& p : points) {
                float d = (object(p).position().xy() - at).length();
                if (d < bestDistance) {
                    bestDistance = d;
                    best = p;
                }
            }
            return best;
        };
        EXPECT_FALSE(holder.children().empty());
        if (holder.children().empty()) return {};
        return {nearest(holder.children().front()->position().xy()),
                nearest(holder.children().back()->position().xy())};
    }
    int warningsOfTheKeys() {
        int n = 0;
        for (const char* w : kWarnings)
            n += logs("warning", w);
        return n;
    }
};

TEST_F(KeyRope, KeyCLaysARopeFromAToBAndKeyRTakesItApart) {
    lab({labRope({{"pointA", "A"}, {"pointB", "B"}})});
    EXPECT_TRUE(holders().empty()) << "a key rope waits for its key";
    keys({host::Key::C});
    ASSERT_EQ(holders().size(), 1u);
    host::Ref<host::GameObject> holder(holders()[0]);
    EXPECT_EQ(rope().chainsHolder.get(), holder.get());
    EXPECT_EQ(rope().rope.lastRope(), holder.get());
    ASSERT_TRUE(runUntilLaid());
    // 4 units at 0.95 x 0.5 a link: ceil(4 / 0.475) = 9 links, fastened at both ends.
    ASSERT_EQ(holder->children().size(), 9u);
    EXPECT_EQ(holder->children().front()->name, "chain 1");
    EXPECT_EQ(holder->children().back()->name, "chain 9");
    EXPECT_EQ(ends(*holder, {"A", "B"}), std::make_pair(std::string("A"), std::string("B")));
    for (const char* p : {"A", "B"}) {
        auto* joint = object(p).getComponent<host::DistanceJoint>();
        ASSERT_NE(joint, nullptr) << p;
        EXPECT_NE(joint->connectedBody.get(), nullptr) << p;
        EXPECT_EQ(bodyType(object(p)), host::BodyType::Kinematic) << p;
    }
    EXPECT_EQ(warningsOfTheKeys(), 0);

    keys({host::Key::R});
    EXPECT_TRUE(gone(holder));
    EXPECT_TRUE(holders().empty());
    keys({host::Key::R}); // nothing left to take apart
    EXPECT_TRUE(holders().empty());
}

// Each check of key C in its order: the first failing one is logged alone, nothing is built, and
// the R of the same frame is not handled (the rope built before survives it); R alone then is.
TEST_F(KeyRope, KeyCChecksInOrderAndAFailedCHoldsBackTheROfItsFrame) {
    struct Case {
        const char* name;
        bool a, b, holder, chain;
        bool bIsA; // pointB is pointA's object
        const char* warning;
    };
    const Case cases[] = {
        {"nothing set", false, false, false, false, false, kWarnings[0]},
        {"no pointA", false, true, false, true, false, kWarnings[0]},
        {"pointA alone", true, false, false, false, false, kWarnings[1]},
        {"no pointB", true, false, false, true, false, kWarnings[1]},
        {"no chain object", true, true, false, false, false, kWarnings[2]},
        {"same points, no chain object", true, false, false, false, true, kWarnings[2]},
        {"same points", true, false, false, true, true, kWarnings[3]},
        {"points holder without chain object", false, false, true, false, false, kWarnings[2]},
        {"points holder, same points left over", true, false, true, true, true, kWarnings[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lab({labRope({{"pointA", "A"}, {"pointB", "B"}}),
             pointsHolder({{"P0", -1, 2}, {"P1", 1, 2}})});
        keys({host::Key::C});
        ASSERT_TRUE(runUntilLaid());
        ASSERT_EQ(holders().size(), 1u);
        host::Ref<host::GameObject> earlier(holders()[0]);

        RuntimeRope& r = rope();
        r.pointA = c.a ? &object("A") : nullptr;
        r.pointB = c.bIsA ? &object("A") : c.b ? &object("B") : nullptr;
        r.pointsHolder = c.holder ? &object("Holder") : nullptr;
        if (!c.chain) r.chainObject = nullptr;
        keys({host::Key::C, host::Key::R});
        for (const char* w : kWarnings)
            EXPECT_EQ(logs("warning", w), w == c.warning ? 1 : 0) << w;
        EXPECT_FALSE(gone(earlier)) << "key R was handled after a failed key C";
        EXPECT_EQ(holders().size(), 1u);

        keys({host::Key::R});
        EXPECT_TRUE(gone(earlier));
        EXPECT_TRUE(holders().empty());
    }
}

TEST_F(KeyRope, KeysCAndRInOneFrameTakeApartTheRopeStartedInThatFrame) {
    lab({labRope({{"pointA", "A"}, {"pointB", "B"}})});
    keys({host::Key::C});
    ASSERT_TRUE(runUntilLaid());
    host::Ref<host::GameObject> first(holders()[0]);

    keys({host::Key::C, host::Key::R});
    ASSERT_FALSE(gone(first)) << "the rope laid before is not the last one any more";
    EXPECT_EQ(holders().size(), 1u);
    EXPECT_TRUE(gone(rope().chainsHolder)) << "the rope started in this frame is taken apart";
    // Its laying sequence finds its holder gone and lays nothing more anywhere.
    size_t links = first->children().size();
    session->runFrames(30);
    EXPECT_EQ(holders().size(), 1u);
    EXPECT_EQ(first->children().size(), links);
    EXPECT_EQ(warningsOfTheKeys(), 0);
}

TEST_F(KeyRope, APointsHolderGetsARopeBetweenNeighboursClosedByConnectEndPoints) {
    struct Case {
        bool connectEndPoints;
        std::set<std::pair<std::string, std::string>> ropes; // start point, end point
        std::pair<std::string, std::string> last;            // left in pointA, pointB
    };
    const std::string p0 = "Holder/P0", p1 = "Holder/P1", p2 = "Holder/P2";
    const Case cases[] = {
        {true, {{p0, p1}, {p1, p2}, {p2, p0}}, {p2, p0}},
        {false, {{p0, p1}, {p1, p2}}, {p1, p2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connectEndPoints ? "closed ring" : "open chain");
        lab({labRope({{"pointsHolder", "Holder"}, {"connectEndPoints", c.connectEndPoints}}),
             pointsHolder({{"P0", -2, -1}, {"P1", 2, -1}, {"P2", 0, 2.5f}})});
        keys({host::Key::C});
        std::vector<host::GameObject*> built = holders();
        ASSERT_EQ(built.size(), c.ropes.size());
        // The last rope of the loop is the one remembered.
        EXPECT_EQ(rope().chainsHolder.get(), built.back());
        EXPECT_EQ(rope().rope.lastRope(), built.back());
        ASSERT_EQ(rope().pointsHolderArray.size(), 3u);
        EXPECT_EQ(rope().pointsHolderArray[2].get(), &object(p2));
        EXPECT_EQ(rope().pointA.get(), &object(c.last.first));
        EXPECT_EQ(rope().pointB.get(), &object(c.last.second));

        ASSERT_TRUE(runUntilLaid());
        std::set<std::pair<std::string, std::string>> pairs;
        for (host::GameObject* h : built)
            pairs.insert(ends(*h, {p0, p1, p2}));
        EXPECT_EQ(pairs, c.ropes);
        EXPECT_EQ(ends(*built.back(), {p0, p1, p2}), c.last);
        // Every end is fastened, also at a point that two ropes laid at once share.
        std::map<std::string, int> expected;
        for (const auto& [from, to] : c.ropes) {
            ++expected[from];
            ++expected[to];
        }
        for (const auto& [path, n] : expected) {
            int fastened = 0;
            for (const auto& comp : object(path).components())
                if (auto* d = dynamic_cast<host::DistanceJoint*>(comp.get()); d && d->connectedBody)
                    ++fastened;
            EXPECT_EQ(fastened, n) << path;
        }
    }
}

TEST_F(KeyRope, APointsHolderOfOneChildRopesItToItselfThenStopsAtTheSameObjectCheck) {
    lab({labRope({{"pointsHolder", "Holder"}}), pointsHolder({{"P0", 0, 1}})});
    keys({host::Key::C});
    EXPECT_EQ(logs("warning", kWarnings[3]), 0) << "nothing was left in pointA and pointB yet";
    EXPECT_EQ(holders().size(), 1u) << "a holder for the rope from the child to itself";
    EXPECT_EQ(rope().pointA.get(), &object("Holder/P0"));
    EXPECT_EQ(rope().pointB.get(), &object("Holder/P0"));
    EXPECT_EQ(logs("warning", "Distance from pointA to pointB is very small, increase distance"),
              1);

    keys({host::Key::C});
    EXPECT_EQ(logs("warning", kWarnings[3]), 1);
    EXPECT_EQ(holders().size(), 1u);
}

TEST_F(KeyRope, AnEmptyPointsHolderBuildsNothing) {
    for (bool connect : {true, false}) {
        SCOPED_TRACE(connect ? "connectEndPoints" : "no connectEndPoints");
        lab({labRope({{"pointsHolder", "Holder"}, {"connectEndPoints", connect}}),
             pointsHolder({})});
        keys({host::Key::C});
        session->runFrames(5);
        EXPECT_TRUE(holders().empty());
        EXPECT_TRUE(rope().pointsHolderArray.empty());
        EXPECT_EQ(warningsOfTheKeys(), 0);
    }
}

TEST_F(KeyRope, APointsHolderWinsOverPointAAndPointB) {
    lab({labRope({{"pointsHolder", "Holder"},
                  {"connectEndPoints", false},
                  {"pointA", "A"},
                  {"pointB", "B"}}),
         pointsHolder({{"P0", -2, 2}, {"P1", 2, 2}})});
    keys({host::Key::C});
    ASSERT_EQ(holders().size(), 1u);
    EXPECT_EQ(rope().pointA.get(), &object("Holder/P0"));
    EXPECT_EQ(rope().pointB.get(), &object("Holder/P1"));
    ASSERT_TRUE(runUntilLaid());
    EXPECT_EQ(ends(*holders()[0], {"A", "B", "Holder/P0", "Holder/P1"}),
              std::make_pair(std::string("Holder/P0"), std::string("Holder/P1")));
    // A and B were never prepared for a rope.
    for (const char* p : {"A", "B"}) {
        EXPECT_EQ(distanceJoints(object(p)), 0u) << p;
        EXPECT_EQ(object(p).getComponent<host::Rigidbody>(), nullptr) << p;
    }
}

// A rope width of 0 or less is the link template's width, taken at the first build and kept;
// a positive one is used as it is. The rope line shows which width each build was given.
TEST_F(KeyRope, ARopeWidthOfZeroOrLessIsTheTemplatesWidthFromTheFirstBuildOn) {
    struct Case {
        float configured, used;
    };
    for (const Case& c :
         {Case{0.0f, kLabLinkWidth}, Case{-1.0f, kLabLinkWidth}, Case{0.12f, 0.12f}}) {
        SCOPED_TRACE(c.configured);
        lab({labRope({{"pointA", "A"},
                      {"pointB", "B"},
                      {"useLineRenderer", true},
                      {"ropeMat", "rope"},
                      {"ropeWidth", c.configured}})});
        EXPECT_FLOAT_EQ(rope().ropeWidth, c.configured) << "taken at the build, not before";
        for (int build = 0; build < 2; ++build) {
            keys({host::Key::C});
            ASSERT_TRUE(runUntilLaid());
            EXPECT_NEAR(rope().ropeWidth, c.used, 1e-5f);
            auto* line = rope().chainsHolder->getComponent<host::RopeLine>();
            ASSERT_NE(line, nullptr);
            EXPECT_NEAR(line->width, c.used, 1e-5f) << "build " << build;
        }
    }
}

// How key C prepares the end point of a rope before the kit fastens it (B is fastened only with
// the last link, so its state in the frame of the key is the preparation's alone).
TEST_F(KeyRope, AnEndPointGetsANewDistanceJointUnlessItsFirstOneIsFree) {
    struct Case {
        const char* name;
        json components; // on B
        size_t joints;   // on B after the key
        host::BodyType type;
    };
    const json dynamicBody = {{"type", "Rigidbody"}, {"gravityScale", 0}};
    const Case cases[] = {
        {"nothing on it: a joint and a kinematic body", json::array(), 1,
         host::BodyType::Kinematic},
        {"a free joint: kept, body left alone",
         json::array({dynamicBody, {{"type", "DistanceJoint"}}}), 1, host::BodyType::Dynamic},
        {"its joint in use: a second one",
         json::array({dynamicBody, {{"type", "DistanceJoint"}, {"connectedBody", "Other"}}}), 2,
         host::BodyType::Kinematic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lab({labRope({{"pointA", "A"}, {"pointB", "B"}})}, json::array(), c.components);
        keys({host::Key::C});
        ASSERT_EQ(holders().size(), 1u);
        ASSERT_FALSE(laid(*holders()[0]));
        host::GameObject& b = object("B");
        EXPECT_EQ(distanceJoints(b), c.joints);
        EXPECT_EQ(bodyType(b), c.type);
        ASSERT_TRUE(runUntilLaid());
        // The rope's last link is on the first free joint, whichever it is.
        host::Rigidbody* last = holders()[0]->children().back()->getComponent<host::Rigidbody>();
        size_t onLast = 0;
        for (auto& comp : b.components())
            if (auto* d = dynamic_cast<host::DistanceJoint*>(comp.get()))
                onLast += d->connectedBody.get() == last;
        EXPECT_EQ(onLast, 1u);
        EXPECT_EQ(distanceJoints(b), c.joints) << "fastening adds no joint";
    }
}

TEST_F(KeyRope, AStartPointAlreadyFastenedToARopeGetsASecondJointForTheNext) {
    lab({labRope({{"pointA", "A"}, {"pointB", "B"}})},
        json::array({{{"type", "Rigidbody"}, {"gravityScale", 0}}, {{"type", "DistanceJoint"}}}));
    keys({host::Key::C});
    // The first link is fastened when the key's frame lays it, to A's free joint: no other.
    EXPECT_EQ(distanceJoints(object("A")), 1u);
    ASSERT_TRUE(runUntilLaid());
    keys({host::Key::C});
    EXPECT_EQ(distanceJoints(object("A")), 2u);
    EXPECT_EQ(distanceJoints(object("B")), 2u);
    ASSERT_TRUE(runUntilLaid());
    std::vector<host::GameObject*> built = holders();
    ASSERT_EQ(built.size(), 2u);
    std::set<const host::Rigidbody*> fastened;
    for (auto& comp : object("A").components())
        if (auto* d = dynamic_cast<host::DistanceJoint*>(comp.get()))
            fastened.insert(d->connectedBody.get());
    EXPECT_EQ(fastened, (std::set<const host::Rigidbody*>{
                            built[0]->children().front()->getComponent<host::Rigidbody>(),
                            built[1]->children().front()->getComponent<host::Rigidbody>()}));
}

TEST_F(KeyRope, ALinkTemplateWithoutAHingeIsAnErrorOnTheFirstFrameAndTheStockIsStillMade) {
    for (const char* templ : {"hingeless", "link"}) {
        SCOPED_TRACE(templ);
        lab({labRope({{"pointA", "A"}, {"pointB", "B"}, {"chainObject", templ}})});
        bool faulty = std::string(templ) == "hingeless";
        EXPECT_EQ(logsContaining("error", "has no HingeJoint component attached"), faulty ? 1 : 0);
#ifndef NDEBUG
        EXPECT_EQ(logsContaining("info", "Debug pause requested"), faulty ? 1 : 0);
#endif
        host::GameObject* stock = engine().findObject(host::RopeBuilder::kStockName);
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(stock->children().size(), static_cast<size_t>(RuntimeRope::kStockCount));
    }
}

} // namespace
} // namespace rope_test
