// The soft-body kit: building and rebuilding the ring of small bodies, the end-of-build handler,
// carrying the object by its root, the picking circle over the deformed shape, the drawn mesh,
// and the shipped soft bodies landing and stacking without exploding or turning inside out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "host/draw/sdl_renderer.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/register.hpp"
#include "host/softbody/soft_body.hpp"
#include "support/content_fixture.hpp"

namespace {

// The fixture's tests write a small content folder, load its scene into an engine and step it in
// fixed frames of 1/60 s. They then read the ring bodies, areas, bounds and mesh of the soft
// bodies in it. start() makes the engine, so it has to run before run() or softOf(). The landing
// and stacking tests sample the shape on every frame, since the worst moment is over long before
// the body rests, and check the settled state afterwards. The content rule test and the drawing
// test set up engines of their own.
constexpr double kFrame = 1.0 / 60;
constexpr float kFloorTop = -7.6f; // the floor template's box: centre -7.9, 0.6 high

using host::Vec2;

class SoftBodyKit : public ::testing::Test {
protected:
    void SetUp() override {
        host::registerHostTypes();
        for (const char* t : {"soft_jelly", "soft_cushion", "soft_oval"})
            content_.gameTemplate(t);
    }
    /// A scene of the floor and the given objects (JSON object texts), after its first frame.
    void start(const std::vector<std::string>& objects) {
        // The levels' floor: a box 0.6 high at y = -7.9.
        std::string list = R"({"name": "Floor", "position": [0, -7.9], "components": [
            {"type": "BoxCollider", "size": [60, 0.6], "friction": 0.9}]})";
        // The floor already opens the list, so each object brings its own leading comma. With no
        // objects the array is still valid and holds the floor alone.
        for (const std::string& o : objects)
            list += ", " + o;
        content_.scene("s", R"({"objects": [)" + list + "]}");
        host::EngineConfig config;
        config.contentDir = content_.dir();
        engine_ = std::make_unique<host::Engine>(config);
        engine_->loadScene(0);
        // Soft bodies build on their first frame, so after this one those placed in the scene
        // already have their ring and tests can read bodies() straight after start().
        engine_->frame(kFrame);
        // A failed ASSERT returns from start() only, and the calling test carries on from its next
        // line.
        ASSERT_EQ(engine_->lastLoadError(), "");
    }
    // The texts are pasted in unescaped, so names must not hold quotes or backslashes. Coordinates
    // get six decimals: {0, 3} becomes [0.000000, 3.000000].
    static std::string soft(const std::string& templ, const std::string& name, Vec2 at) {
        return R"({"template": ")" + templ + R"(", "name": ")" + name + R"(", "position": [)" +
               std::to_string(at.x) + ", " + std::to_string(at.y) + "]}";
    }
    // Adding 0.5 before the cast rounds to the nearest frame count. run(0.5) gives 30 frames even
    // if the division comes out a hair under 30, where plain truncation would lose one.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i)
            engine_->frame(kFrame);
    }
    // Gives null when no object has that name. The component stays owned by its object in the
    // engine, so the pointer must not outlive engine_.
    host::SoftBody* softOf(const char* name) {
        host::GameObject* o = engine_->findObject(name);
        return o ? o->getComponent<host::SoftBody>() : nullptr;
    }
    // The result keeps the order and length of bodies(), so index i means the same body in both. A
    // dead reference becomes NaN, which fails a later EXPECT_NEAR instead of crashing here.
    static std::vector<Vec2> positions(const host::SoftBody& s) {
        std::vector<Vec2> out;
        for (const host::Ref<host::Rigidbody>& b : s.bodies())
            out.push_back(b ? b->gameObject().position().xy() : Vec2{NAN, NAN});
        return out;
    }
    // The plain mean of the ring bodies; the centre body is not counted. The ring must not be
    // empty, because the sum is divided by its count.
    static Vec2 centroid(const host::SoftBody& s) {
        Vec2 c;
        std::vector<Vec2> p = positions(s);
        for (Vec2 q : p)
            c += q;
        return c / static_cast<float>(p.size());
    }
    /// How many of `points` lie inside the polygon `ring`.
    static int inside(const std::vector<Vec2>& points, const std::vector<Vec2>& ring) {
        int count = 0;
        for (Vec2 p : points) {
            bool in = false;
            // Even-odd test: a ray from p towards +x flips `in` at each edge it crosses, with j
            // starting at the last point to close the ring. For the square (0,0), (2,0), (2,2),
            // (0,2) and p = (1,1), only the right edge at x = 2 lies ahead, so one flip means
            // inside. Level edges fail the first condition, which keeps the division away from
            // zero.
            for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
                if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
                    p.x < ring[j].x +
                              (ring[i].x - ring[j].x) * (p.y - ring[j].y) / (ring[i].y - ring[j].y))
                    in = !in;
            count += in;
        }
        return count;
    }
    // Top speed over the ring and, where there is one, the centre body, so "at rest" covers the
    // whole object. The references are followed unchecked and must be alive.
    static float fastest(const host::SoftBody& s) {
        float v = 0.0f;
        for (const host::Ref<host::Rigidbody>& b : s.bodies())
            v = std::max(v, b->velocity().length());
        if (host::Rigidbody* c = s.centre()) v = std::max(v, c->velocity().length());
        return v;
    }

    // Members are destroyed in reverse order, so the engine goes first, while the content fixture
    // it was loaded from still exists. Keep this order.
    testing_support::ContentFixture content_;
    std::unique_ptr<host::Engine> engine_;
};

// The object is instantiated between frames instead of placed in the scene, because start() would
// already have run its first frame and hidden the state before the build.
TEST_F(SoftBodyKit, BuildsOnTheFirstFrameARingOfChildBodiesAndAPickingTrigger) {
    start({});
    engine_->frame(kFrame);
    // Copied from its template, as the sandbox spawns one, and given a handler at once.
    host::GameObject* copy =
        engine_->instantiate(engine_->content().prefab("soft_jelly"), {1.0f, 2.0f, 0.0f}, 0.0f);
    ASSERT_NE(copy, nullptr);
    host::SoftBody* s = copy->getComponent<host::SoftBody>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->bodies().empty()) << "no build on creation";
    int built = 0;
    // Set before the first frame, so the first build finds the handler. The lambda refers to a
    // local counter, so no frame or rebuild may run after this test's scope ends.
    s->setOnBuilt([&] { ++built; });
    engine_->frame(kFrame);
    EXPECT_EQ(built, 1) << "the first build runs on the first frame and reports to the handler";
    engine_->frame(kFrame);
    EXPECT_EQ(built, 1) << "once";

    host::GameObject& root = s->gameObject();
    EXPECT_EQ(root.getComponent<host::Rigidbody>(), nullptr) << "the root has no body";
    // The lookup asks for the base collider type and the cast then proves it is a circle. Any
    // other shape gives null and stops at the assertion.
    auto* picker = dynamic_cast<host::CircleCollider*>(root.getComponent<host::Collider>());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->trigger());

    ASSERT_EQ(s->bodies().size(), static_cast<size_t>(s->pointCount));
    for (const host::Ref<host::Rigidbody>& b : s->bodies()) {
        ASSERT_TRUE(b);
        EXPECT_EQ(b->gameObject().parent(), &root);
        EXPECT_EQ(b->bodyType, host::BodyType::Dynamic);
        auto* c = b->gameObject().getComponent<host::CircleCollider>();
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->trigger());
        EXPECT_FLOAT_EQ(c->radius, s->pointRadius);
    }
    // In ring order, counter-clockwise, around the root.
    EXPECT_GT(s->ringArea(), 0.0f);
    // The object has fallen for a frame or two since it was built, so area and position are
    // compared with small tolerances rather than exactly.
    EXPECT_NEAR(s->ringArea(), s->restArea(), s->restArea() * 0.02f);
    Vec2 c = centroid(*s);
    EXPECT_NEAR(c.x, 1.0f, 0.05f);
    EXPECT_NEAR(c.y, 2.0f, 0.05f);
    // The bodies' centres sit one pointRadius inside the outline, so that their outer edges, not
    // their centres, reach the 0.6 radius.
    float r = 0.6f - s->pointRadius;
    for (Vec2 p : positions(*s))
        EXPECT_NEAR((p - Vec2{1.0f, 2.0f}).length(), r, 0.05f);
}

TEST_F(SoftBodyKit, RebuildReplacesTheBodiesAroundTheCurrentPositionAndReportsToTheLastHandler) {
    start({soft("soft_cushion", "Cushion", {0.0f, 3.0f})});
    host::SoftBody* s = softOf("Cushion");
    // A copy of the list, not a reference, so the old bodies can still be compared with the new
    // ones after the rebuild has replaced them.
    std::vector<host::Ref<host::Rigidbody>> old = s->bodies();
    ASSERT_FALSE(old.empty());
    run(0.5); // falling: the bodies move and spin up

    int first = 0, second = 0;
    s->setOnBuilt([&] { ++first; });
    s->setOnBuilt([&] {
        ++second;
        // At the end of the build: the new bodies exist and are listed.
        EXPECT_EQ(s->bodies().size(), static_cast<size_t>(s->pointCount));
    });
    // The root moves before the rebuild, and the fall has carried the old bodies away from it. A
    // centroid at the new position therefore shows that the ring is laid out around the root, not
    // around where the old bodies were.
    s->gameObject().setPosition({-2.0f, 4.0f, 0.0f});
    // The build is complete when this returns: the handler has run and the new bodies are listed,
    // so the checks below need no frame in between.
    s->rebuild();
    EXPECT_EQ(first, 0) << "a handler that was replaced is not called";
    EXPECT_EQ(second, 1);
    ASSERT_EQ(s->bodies().size(), old.size());
    for (size_t i = 0; i < old.size(); ++i)
        EXPECT_NE(s->bodies()[i].get(), old[i].get());
    Vec2 c = centroid(*s);
    EXPECT_NEAR(c.x, -2.0f, 0.02f);
    EXPECT_NEAR(c.y, 4.0f, 0.02f);
    EXPECT_LT(fastest(*s), 1e-3f) << "new bodies start at rest";

    // The old bodies are checked for being gone only after a frame has passed, unlike the new
    // ones, which are there at once.
    engine_->frame(kFrame);
    for (const host::Ref<host::Rigidbody>& b : old)
        EXPECT_FALSE(b) << "the old bodies are gone";
    size_t children = s->gameObject().children().size();
    EXPECT_EQ(children, s->bodies().size() + (s->centre() ? 1u : 0u)) << "no leftovers";

    s->rebuild();
    EXPECT_EQ(second, 2) << "every build reports once";
    EXPECT_EQ(first, 0);
}

TEST_F(SoftBodyKit, MovingTheRootCarriesEveryBodyAndThePickingCircle) {
    start({soft("soft_jelly", "Jelly", {0.0f, 0.0f})});
    host::SoftBody* s = softOf("Jelly");
    std::vector<Vec2> before = positions(*s);
    Vec2 centreBefore = s->centre() ? s->centre()->gameObject().position().xy() : Vec2{};
    // The root stands at the origin and does not follow its falling bodies, so setting its
    // position to `move` shifts it by exactly `move`. No frame runs between the two readings, so
    // falling adds nothing to the difference.
    const Vec2 move{3.0f, 2.5f};
    s->gameObject().setPosition({move.x, move.y, 0.0f});
    std::vector<Vec2> after = positions(*s);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].x - before[i].x, move.x, 1e-4f);
        EXPECT_NEAR(after[i].y - before[i].y, move.y, 1e-4f);
        // The physics bodies went along, not only the drawn objects.
        Vec2 inWorld = s->bodies()[i]->worldCenterOfMass();
        EXPECT_NEAR(inWorld.x, after[i].x, 1e-4f);
        EXPECT_NEAR(inWorld.y, after[i].y, 1e-4f);
    }
    // centreBefore holds a real position only when a centre body exists, so the same condition
    // guards its use.
    if (host::Rigidbody* c = s->centre()) {
        Vec2 p = c->worldCenterOfMass();
        EXPECT_NEAR(p.x - centreBefore.x, move.x, 1e-4f);
        EXPECT_NEAR(p.y - centreBefore.y, move.y, 1e-4f);
    }
    // The queries wait for one more frame, and the centroid is read after it too, so the circle
    // and the shape are compared at the same moment.
    engine_->frame(kFrame);
    host::Collider* picker = s->gameObject().getComponent<host::Collider>();
    Vec2 at = centroid(*s);
    std::vector<host::Collider*> hits = host::overlapPointAll(*engine_, at);
    EXPECT_NE(std::find(hits.begin(), hits.end(), picker), hits.end())
        << "the object can be picked up where it now is";
    // The old spot is about 3.9 units from the new one (3 across, 2.5 up), far outside the circle
    // if it moved along.
    hits = host::overlapPointAll(*engine_, before.front());
    EXPECT_EQ(std::find(hits.begin(), hits.end(), picker), hits.end());
}

TEST_F(SoftBodyKit, PickingCircleFollowsTheShapeAfterItFellAndCoversItOnly) {
    start({soft("soft_oval", "Oval", {0.0f, 2.0f})});
    host::SoftBody* s = softOf("Oval");
    run(3.0); // falls about 9 units to the floor, the root stays where it was made
    auto* picker =
        dynamic_cast<host::CircleCollider*>(s->gameObject().getComponent<host::Collider>());
    ASSERT_NE(picker, nullptr);
    Vec2 c = centroid(*s);
    ASSERT_LT(c.y, kFloorTop + 1.0f) << "it landed";
    Vec2 root = s->gameObject().position().xy();
    EXPECT_NEAR(root.y, 2.0f, 1e-4f);
    // The circle belongs to the root, so its offset must make up the whole distance fallen: with
    // the root at y = 2 and the centroid at -7.2, the offset is -9.2.
    EXPECT_NEAR(picker->offset.x, c.x - root.x, 0.02f);
    EXPECT_NEAR(picker->offset.y, c.y - root.y, 0.02f);

    // The small bodies have colliders of their own that may be hit at the same point, so only the
    // picking circle is searched for among the hits.
    auto picks = [&](Vec2 p) {
        std::vector<host::Collider*> hits = host::overlapPointAll(*engine_, p);
        return std::find(hits.begin(), hits.end(), picker) != hits.end();
    };
    EXPECT_TRUE(picks(c));
    // Every drawn outline point lies within the circle (just inside it, so the probe holds).
    for (const host::SoftBody::Vertex& v : s->mesh())
        EXPECT_TRUE(picks(c + (v.position - c) * 0.97f)) << v.position.x << ", " << v.position.y;
    EXPECT_FALSE(picks(root)) << "nothing is left where the object was made";
    EXPECT_FALSE(picks(c + Vec2{0.0f, 1.2f})) << "the circle stays close to the shape";
}

TEST_F(SoftBodyKit, MeshAtRestShowsTheSpriteUndeformedAndFollowsTheRing) {
    start(
        {soft("soft_cushion", "Cushion", {1.0f, 1.0f}), soft("soft_oval", "Oval", {-2.0f, 1.0f})});
    for (const char* name : {"Cushion", "Oval"}) {
        SCOPED_TRACE(name);
        host::SoftBody* s = softOf(name);
        size_t n = s->bodies().size();
        const auto& mesh = s->mesh();
        // Vertex 0 is the middle of the fan and one outline vertex follows per ring body, with one
        // triangle for each outline edge. A ring of 16 gives 17 vertices and 48 indices.
        ASSERT_EQ(mesh.size(), n + 1);
        ASSERT_EQ(s->triangles().size(), 3 * n);
        Vec2 root = s->gameObject().position().xy();
        // Texture coordinates (v down) and positions agree with the sprite stretched over `size`.
        for (const host::SoftBody::Vertex& v : mesh) {
            // A u of 1 lies half the width right of the root, and a v of 0 lies half the height
            // above it, since v runs downwards while y runs upwards.
            EXPECT_NEAR(v.position.x, root.x + (v.uv.x - 0.5f) * s->size.x, 0.01f);
            EXPECT_NEAR(v.position.y, root.y + (0.5f - v.uv.y) * s->size.y, 0.01f);
            EXPECT_GE(v.uv.x, -0.01f);
            EXPECT_LE(v.uv.x, 1.01f);
        }
        // The outline reaches the sprite's edges: the drawn box is the object's size.
        EXPECT_NEAR(s->boundsSize().x, s->size.x, 0.03f * s->size.x);
        EXPECT_NEAR(s->boundsSize().y, s->size.y, 0.03f * s->size.y);
        // Every fan triangle is counter-clockwise.
        for (size_t t = 0; t < s->triangles().size(); t += 3) {
            Vec2 a = mesh[static_cast<size_t>(s->triangles()[t])].position;
            Vec2 b = mesh[static_cast<size_t>(s->triangles()[t + 1])].position;
            Vec2 c = mesh[static_cast<size_t>(s->triangles()[t + 2])].position;
            EXPECT_GT(host::cross(b - a, c - a), 0.0f);
        }
    }
    // Pushed in, the mesh follows: every outline vertex a small body's radius out from its body.
    host::SoftBody* s = softOf("Oval");
    // Body 0 is the lowest of the ring and belongs to mesh vertex 1, as vertex 0 is the fan's
    // middle. Setting it to y = 0.9 puts it just 0.1 under the root's height.
    s->bodies()[0]->gameObject().setPosition({-2.0f, 0.9f, 0.0f});
    engine_->frame(kFrame);
    EXPECT_GT(s->mesh()[1].position.y, 0.6f) << "the bottom vertex moved up with its body";
    std::vector<Vec2> at = positions(*s);
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_NEAR((s->mesh()[i + 1].position - at[i]).length(), s->pointRadius, 1e-4f);
}

// The limits are fractions of each body's own rest area and height, so they hold whatever its
// size. A minSquash of 0.10 means the height must at some moment drop to 90% or less.
struct Drop {
    const char* templ;
    float minArea, maxArea; // settled ring area over its rest area
    float minSquash;        // least fraction the height must lose at the landing
};

// Dropped from the top of the design area (y = 7.5) onto the floor: 15 units, about 17 units/s at
// the landing, more than a small body's diameter per step.
TEST_F(SoftBodyKit, ShippedSoftBodiesLandFromTheTopWithoutTunnellingOrTurningInsideOut) {
    const Drop drops[] = {
        {"soft_jelly", 0.80f, 1.05f, 0.10f},
        {"soft_cushion", 0.75f, 1.05f, 0.10f},
        {"soft_oval", 0.88f, 1.05f, 0.04f},
    };
    std::vector<std::string> objects;
    for (size_t i = 0; i < std::size(drops); ++i)
        objects.push_back(soft(drops[i].templ, drops[i].templ, {-3.0f + 3.0f * float(i), 7.5f}));
    start(objects);
    // The running minimums start far above any real value, so the first sample replaces them.
    struct Seen {
        float minArea = 1e9f, lowest = 1e9f, shortest = 1e9f;
    };
    std::vector<Seen> seen(std::size(drops));
    for (int f = 0; f < 6 * 60; ++f) {
        engine_->frame(kFrame);
        for (size_t i = 0; i < std::size(drops); ++i) {
            host::SoftBody* s = softOf(drops[i].templ);
            // The ring area is signed and positive for counter-clockwise order. A ring turned
            // inside out goes negative, so one minimum catches both flipping and flattening.
            seen[i].minArea = std::min(seen[i].minArea, s->ringArea() / s->restArea());
            for (Vec2 p : positions(*s))
                seen[i].lowest = std::min(seen[i].lowest, p.y - s->pointRadius);
            // Height counts only within 0.2 of the floor, so that a change of shape in mid-air
            // cannot pass for the squash at the landing.
            if (s->boundsMin().y < kFloorTop + 0.2f) // touching the floor
                seen[i].shortest = std::min(seen[i].shortest, s->boundsSize().y / s->size.y);
        }
    }
    for (size_t i = 0; i < std::size(drops); ++i) {
        SCOPED_TRACE(drops[i].templ);
        host::SoftBody* s = softOf(drops[i].templ);
        float area = s->ringArea() / s->restArea();
        EXPECT_GT(seen[i].minArea, 0.3f) << "never inside out, never flattened";
        EXPECT_GE(seen[i].lowest, kFloorTop - 0.03f) << "no small body sinks into the floor";
        EXPECT_LE(seen[i].shortest, 1.0f - drops[i].minSquash) << "visibly squashed at the landing";
        EXPECT_GE(area, drops[i].minArea);
        EXPECT_LE(area, drops[i].maxArea);
        EXPECT_LT(fastest(*s), 0.05f) << "at rest";
        EXPECT_NEAR(s->boundsMin().y, kFloorTop, 0.05f) << "resting on the floor";
        // The expected x repeats the spawn formula, which places the three at -3, 0 and 3.
        EXPECT_NEAR(centroid(*s).x, -3.0f + 3.0f * float(i), 0.3f) << "it did not wander off";
    }
}

// Five dropped into a bin a little wider than the widest of them (free-standing, a column this
// soft leans over, as a real one would): the bottom one carries the other four.
TEST_F(SoftBodyKit, AStackOfFiveInABinSettlesInOrderWithoutCrushingOrSinkingIntoEachOther) {
    // Listed from the bottom up: entry 0 starts at y = -6.8 and each next one 1.5 higher, so the
    // last starts at -0.8.
    const char* kinds[] = {"soft_cushion", "soft_jelly", "soft_cushion", "soft_oval", "soft_jelly"};
    std::vector<std::string> objects;
    // The walls are 0.1 thick, so their inner faces are at -0.77 and 0.77 and leave a gap of 1.54.
    // They reach from y = -8 to 2, past the floor's top below and the highest start above.
    for (float x : {-0.82f, 0.82f})
        objects.push_back(R"({"name": "Wall", "position": [)" + std::to_string(x) +
                          R"(, -3], "components": [{"type": "BoxCollider", "size": [0.1, 10]}]})");
    for (int i = 0; i < 5; ++i)
        objects.push_back(soft(kinds[i], "S" + std::to_string(i), {0.0f, -6.8f + 1.5f * float(i)}));
    start(objects);
    auto stacked = [&](int i) { return softOf(("S" + std::to_string(i)).c_str()); };
    float minArea = 1e9f;
    for (int f = 0; f < 8 * 60; ++f) {
        engine_->frame(kFrame);
        for (int i = 0; i < 5; ++i)
            minArea = std::min(minArea, stacked(i)->ringArea() / stacked(i)->restArea());
    }
    EXPECT_GT(minArea, 0.6f) << "no body in the stack is crushed or turned inside out";
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kinds[i]);
        host::SoftBody* s = stacked(i);
        float area = s->ringArea() / s->restArea();
        EXPECT_GT(area, 0.75f) << "the bottom one too";
        EXPECT_LT(area, 1.05f);
        EXPECT_LT(fastest(*s), 0.05f) << "at rest";
        for (Vec2 p : positions(*s))
            EXPECT_GE(p.y - s->pointRadius, kFloorTop - 0.03f);
        if (i == 0) continue;
        host::SoftBody* under = stacked(i - 1);
        EXPECT_GT(centroid(*s).y, centroid(*under).y) << "still in order";
        // No small body pokes between the other's ring bodies into its inside.
        EXPECT_EQ(inside(positions(*s), positions(*under)), 0);
        // Both directions are checked, since a small body can sit inside its neighbour's ring
        // without the reverse being true. The polygons run through the bodies' centres, so rims
        // that merely touch do not count.
        EXPECT_EQ(inside(positions(*under), positions(*s)), 0);
    }
}

TEST_F(SoftBodyKit, WithoutACentreBodyTheDiametersHoldTheShapeThroughALanding) {
    // A template of its own with the centre body switched off. Its 16 bodies have radius 0.1 on a
    // 1.2 wide shape, which puts their centres 0.5 from the middle.
    content_.templ("hollow", R"({"name": "Hollow", "components": [
        {"type": "CircleCollider", "radius": 0.6, "isTrigger": true},
        {"type": "SoftBody", "size": [1.2, 1.2], "pointCount": 16, "pointRadius": 0.1,
         "frequency": 5, "pressure": 150, "centreBody": false}]})");
    start({soft("hollow", "Hollow", {0.0f, 7.5f})});
    host::SoftBody* s = softOf("Hollow");
    EXPECT_EQ(s->centre(), nullptr);
    EXPECT_EQ(s->gameObject().children().size(), s->bodies().size());
    float minArea = 1e9f;
    for (int f = 0; f < 5 * 60; ++f) {
        engine_->frame(kFrame);
        minArea = std::min(minArea, s->ringArea() / s->restArea());
    }
    // The loose limit covers the deepest moment of the landing; the tighter one on the next line
    // applies once the shape has settled.
    EXPECT_GT(minArea, 0.3f);
    EXPECT_GT(s->ringArea() / s->restArea(), 0.85f);
    EXPECT_LT(fastest(*s), 0.05f);
    EXPECT_NEAR(s->boundsMin().y, kFloorTop, 0.05f);
    // The fan's centre is the ring's centroid.
    Vec2 c = centroid(*s);
    EXPECT_NEAR(s->mesh()[0].position.x, c.x, 1e-4f);
    EXPECT_NEAR(s->mesh()[0].position.y, c.y, 1e-4f);
}

TEST_F(SoftBodyKit, ContentRulesNameTheField) {
    content_.templ("bad", R"({"name": "Bad", "components": [
        {"type": "SoftBody", "size": [1, 1], "pointCount": 3}]})");
    content_.scene("s", R"({"objects": [{"template": "bad"}]})");
    // This test makes its own engine because start() insists on an empty load error, while here
    // the error is the expected result.
    host::EngineConfig config;
    config.contentDir = content_.dir();
    host::Engine engine(config);
    engine.loadScene(0);
    engine.frame(kFrame);
    EXPECT_NE(engine.lastLoadError().find("pointCount"), std::string::npos)
        << engine.lastLoadError();
}

// Drawn by the renderer, checked on the software renderer's pixels: the sprite lies the right way
// up over the mesh from afar and up close, where the fan's triangles are cut into small ones.
struct DrawCase {
    const char* label;
    // Half the visible height: 5 shows 10 units on 400 px, so 40 px per unit, and 0.5 shows 1
    // unit, so 400 px per unit.
    float halfHeight; // camera, world units, on a 200 x 400 screen
    // Up close only 0.25 units are visible to each side. On a body 2 wide, a probe of 0.1 lands
    // 0.2 from the middle and stays on screen, whereas 0.25 would land at 0.5, outside it.
    Vec2 probe;       // offset from the centre, as a fraction of the size
};

TEST(SoftBodyDrawing, TheSpriteIsDrawnTheRightWayUpOverTheMeshFromAfarAndUpClose) {
    // A plain TEST has no SetUp from the fixture, so the types are registered here.
    host::registerHostTypes();
    const DrawCase cases[] = {
        {"afar: 40 px per unit", 5.0f, {0.25f, 0.25f}},
        {"up close: 400 px per unit, triangles of 400 px cut into cells", 0.5f, {0.1f, 0.1f}},
    };
    struct Rgb {
        int r, g, b;
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::ContentFixture content;
        std::filesystem::create_directories(content.dir() + "/sprite");
        // Four coloured quadrants: red top left, blue top right, green bottom left, yellow
        // bottom right.
        std::ofstream(content.dir() + "/sprite/quadrants.svg")
            << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">
  <rect x="0" y="0" width="50" height="25" fill="#ff0000"/>
  <rect x="50" y="0" width="50" height="25" fill="#0000ff"/>
  <rect x="0" y="25" width="50" height="25" fill="#00ff00"/>
  <rect x="50" y="25" width="50" height="25" fill="#ffff00"/>
</svg>)";
        // The body is 2 by 1, the same proportions as the 100 by 50 sprite, so each quadrant
        // covers one quarter of it around the origin.
        content.scene("view", R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
                {"type": "Camera", "orthographicSize": )" +
                                  std::to_string(c.halfHeight) +
                                  R"(, "backgroundColor": "#102030"}]},
            {"name": "Soft", "components": [{"type": "SoftBody", "sprite": "quadrants",
                "shape": "Box", "size": [2, 1], "pointRadius": 0.1}]}]})");
        host::EngineConfig config;
        config.contentDir = content.dir();
        config.screenWidth = 200;
        config.screenHeight = 400;
        host::Engine engine(config);
        engine.loadScene(0);
        // The ring and its mesh exist only after the first frame, so one has to run before
        // anything is drawn.
        engine.frame(kFrame);
        ASSERT_EQ(engine.lastLoadError(), "");
        std::unique_ptr<host::SdlRenderer> renderer = host::SdlRenderer::offscreen();
        ASSERT_NE(renderer, nullptr);
        renderer->renderScreen(engine);
        host::RgbImage img;
        ASSERT_TRUE(renderer->readPixels(img));
        auto at = [&](Vec2 fraction) {
            Vec2 p = engine.worldToScreen({fraction.x * 2.0f, fraction.y * 1.0f});
            // Screen y runs upwards but pixel rows run downwards, hence the flip. From afar, the
            // fraction (0.25, 0.25) is world (0.5, 0.25), screen (120, 210), row 399 - 210 = 189,
            // and its red byte is at (189 * 200 + 120) * 3 = 113760.
            int row = img.height - 1 - static_cast<int>(std::floor(p.y));
            size_t i = (static_cast<size_t>(row) * static_cast<size_t>(img.width) +
                        static_cast<size_t>(std::floor(p.x))) *
                       3;
            return Rgb{img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
        };
        // Each channel may be off by up to 8, which leaves room for rounding and filtering but
        // cannot confuse the four quadrant colours with each other or with the background.
        auto is = [](Rgb got, Rgb want) {
            return std::abs(got.r - want.r) <= 8 && std::abs(got.g - want.g) <= 8 &&
                   std::abs(got.b - want.b) <= 8;
        };
        Vec2 q = c.probe;
        EXPECT_TRUE(is(at({-q.x, q.y}), {255, 0, 0})) << "top left";
        EXPECT_TRUE(is(at({q.x, q.y}), {0, 0, 255})) << "top right";
        EXPECT_TRUE(is(at({-q.x, -q.y}), {0, 255, 0})) << "bottom left";
        EXPECT_TRUE(is(at({q.x, -q.y}), {255, 255, 0})) << "bottom right";
        // The point 0.6 above the middle is past the body's half height of 0.5. Up close the view
        // ends at 0.5 as well, so there is no such pixel to read. The colour is the camera
        // background #102030 in decimal.
        if (c.halfHeight > 1.0f) { // the outline's outside, seen from afar
            EXPECT_TRUE(is(at({0.0f, 0.6f}), {16, 32, 48})) << "above the outline";
        }
    }
}

} // namespace
