// InputManager: spawning on empty space in turn and up to the limit, picking an object up,
// carrying it as a trigger, dropping it (back to its pick-up point when it would overlap), the
// help label and Escape.

#include <cmath>

#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"
#include "sandbox_fixture.hpp"

namespace sandbox_test {
namespace {

using tossaro::InputManager;

constexpr Vec2 kBlobAt{-1.5f, -3.8f}; // resting on the floor
constexpr float kBlobDepth = 2.0f;
constexpr Vec2 kWallAt{1.5f, 2.0f}; // a static box, not pickable
constexpr Vec2 kEmpty{0.5f, 1.0f};  // nothing here

json manager(json options = json::object()) {
    json m = {{"type", "InputManager"},
              {"ObjectsToMove", {"Holder/Blob"}},
              {"ObjectsToClone", {"blob0", "blob1", "blob2"}},
              {"CreateSource", "."},
              {"CollideSounds", {"collision1", "collision2"}},
              {"MaxObjectsCount", 10}};
    m.update(options);
    return objectAt(
        "Manager", {0, 0},
        json::array({{{"type", "SoundSource"}, {"label", "createSource"}, {"clip", "swipe"}}, m}));
}

std::vector<json> sandbox(json options = json::object()) {
    json blob = {{"template", "blob0"},
                 {"name", "Blob"},
                 {"position", {kBlobAt.x - 1.0f, kBlobAt.y - 0.5f, kBlobDepth - 1.0f}}};
    return {{{"name", "Holder"}, {"position", {1.0f, 0.5f, 1.0f}}, {"children", {blob}}},
            objectAt("Wall", kWallAt, json::array({{{"type", "BoxCollider"}, {"size", {1, 1}}}})),
            manager(options)};
}

class InputManagerTest : public SandboxTest {
protected:
    InputManager& im() { return component<InputManager>("Manager"); }
    /// Where the picking circle of an object is now (it follows the ring's centroid).
    static Vec2 pickPoint(host::GameObject& o) {
        auto* c = o.getComponent<host::CircleCollider>();
        return o.transformPoint(c->offset);
    }
};

TEST_F(InputManagerTest, TapOnEmptySpaceSpawnsAtTheFirstObjectsDepthUnderItsParent) {
    open(sandbox());
    size_t before = sounds("createSource");
    tap(kEmpty);
    ASSERT_EQ(im().ObjectsToMove.size(), 2u);
    host::GameObject* spawned = im().ObjectsToMove.back().get();
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->name, "blob1"); // the first read of the index moves on to template 1
    EXPECT_NEAR(spawned->position().x, kEmpty.x, 1e-4f);
    EXPECT_NEAR(spawned->position().y, kEmpty.y, 1e-4f);
    EXPECT_NEAR(spawned->position().z, kBlobDepth, 1e-4f);
    EXPECT_EQ(spawned->parent(), &object("Holder"));
    EXPECT_EQ(sounds("createSource"), before + 1);
    // The spawned object is pickable like the others.
    session->runFrames(2);
    Vec2 at = pickPoint(*spawned);
    event(InputEvent::Type::Press, at);
    EXPECT_EQ(im().capturedObject.get(), spawned);
}

// A press on the wall (a collider of no pickable object) or past the limit spawns nothing.
TEST_F(InputManagerTest, PressOnOtherCollidersOrAtTheLimitSpawnsNothing) {
    struct Case {
        const char* label;
        int32_t maxObjects;
        Vec2 at;
    };
    for (const Case& c : {Case{"on the wall", 10, kWallAt}, Case{"limit reached", 1, kEmpty},
                          Case{"limit 0 (the default)", 0, kEmpty}}) {
        SCOPED_TRACE(c.label);
        open(sandbox({{"MaxObjectsCount", c.maxObjects}}));
        size_t before = sounds("createSource");
        tap(c.at);
        EXPECT_EQ(im().ObjectsToMove.size(), 1u);
        EXPECT_EQ(im().capturedObject.get(), nullptr);
        EXPECT_EQ(countNamed("blob0") + countNamed("blob1") + countNamed("blob2"), 0u);
        EXPECT_EQ(sounds("createSource"), before);
        EXPECT_EQ(im().currentObjectToInstantiateId, 0);
    }
}

TEST_F(InputManagerTest, TemplatesAreSpawnedInTurnWrappingAround) {
    struct Case {
        std::vector<std::string> templates;
        std::vector<std::string> spawned; // names of four spawns in order
    };
    for (const Case& c :
         {Case{{"blob0"}, {"blob0", "blob0", "blob0", "blob0"}},
          Case{{"blob0", "blob1"}, {"blob1", "blob0", "blob1", "blob0"}},
          Case{{"blob0", "blob1", "blob2"}, {"blob1", "blob2", "blob0", "blob1"}}}) {
        SCOPED_TRACE(c.templates.size());
        open(sandbox({{"ObjectsToClone", c.templates}}));
        std::vector<std::string> names;
        for (int i = 0; i < 4; ++i) {
            tap({-2.0f + 1.3f * static_cast<float>(i), 3.5f});
            ASSERT_EQ(im().ObjectsToMove.size(), static_cast<size_t>(i + 2));
            names.push_back(im().ObjectsToMove.back()->name);
        }
        EXPECT_EQ(names, c.spawned);
    }
}

TEST_F(InputManagerTest, CarriedObjectFollowsThePointerWithEveryColliderATrigger) {
    open(sandbox());
    host::GameObject& blob = object("Holder/Blob");
    session->runFrames(30); // settled on the floor
    Vec2 grip = pickPoint(blob);
    ASSERT_FALSE(colliders(blob).empty());
    event(InputEvent::Type::Press, grip);
    ASSERT_EQ(im().capturedObject.get(), &blob);
    event(InputEvent::Type::Move, {0.0f, 2.0f}, 3);
    EXPECT_NEAR(blob.position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(blob.position().y, 2.0f, 1e-4f);
    EXPECT_NEAR(blob.position().z, kBlobDepth, 1e-4f);
    std::vector<host::Collider*> all = colliders(blob);
    EXPECT_GT(all.size(), 8u); // the picking circle and the small bodies
    for (host::Collider* c : all)
        EXPECT_TRUE(c->trigger()) << c->gameObject().path();
    EXPECT_EQ(im().ObjectsToMove.size(), 1u); // a pick-up is no spawn
}

// Held still in the air for seconds, a carried object keeps its shape around the pointer: its
// bodies are all triggers then, and left to gravity they would fall through the floor.
TEST_F(InputManagerTest, AnObjectHeldStillInTheAirKeepsItsShapeUnderThePointer) {
    open(sandbox());
    host::GameObject& blob = object("Holder/Blob");
    session->runFrames(30);
    event(InputEvent::Type::Press, pickPoint(blob));
    ASSERT_EQ(im().capturedObject.get(), &blob);
    event(InputEvent::Type::Move, {0.0f, 3.0f}, 3);
    std::vector<Vec2> held;
    for (auto& b : blob.getComponent<host::SoftBody>()->bodies())
        held.push_back(b->gameObject().position().xy());
    session->runFrames(180); // three seconds, the pointer still down
    const auto& bodies = blob.getComponent<host::SoftBody>()->bodies();
    ASSERT_EQ(bodies.size(), held.size());
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_LT((bodies[i]->gameObject().position().xy() - held[i]).length(), 0.02f) << i;
}

// Dropped onto the wall it goes back to where the press was, at rest; dropped in the open it
// stays. Either way its small bodies are solid again and its own picking circle a trigger.
TEST_F(InputManagerTest, DropReturnsToThePickUpPointOnlyWhenItOverlaps) {
    struct Case {
        const char* label;
        Vec2 dropAt;
        bool sentBack;
    };
    for (const Case& c :
         {Case{"onto the wall", kWallAt, true}, Case{"into the open", {-1.0f, 2.5f}, false}}) {
        SCOPED_TRACE(c.label);
        open(sandbox());
        host::GameObject& blob = object("Holder/Blob");
        session->runFrames(30);
        Vec2 grip = pickPoint(blob);
        event(InputEvent::Type::Press, grip);
        ASSERT_EQ(im().capturedObject.get(), &blob);
        event(InputEvent::Type::Move, c.dropAt, 4); // falling bodies under a carried root
        event(InputEvent::Type::Release, c.dropAt, 0);
        session->runFrames(1);
        EXPECT_EQ(im().capturedObject.get(), nullptr);
        Vec2 expected = c.sentBack ? grip : c.dropAt;
        EXPECT_NEAR(blob.position().x, expected.x, 1e-4f);
        EXPECT_NEAR(blob.position().y, expected.y, 1e-4f);
        EXPECT_NEAR(blob.position().z, kBlobDepth, 1e-4f);
        auto* soft = blob.getComponent<host::SoftBody>();
        ASSERT_FALSE(soft->bodies().empty());
        for (const auto& body : soft->bodies()) {
            // At rest at the drop: one step of gravity since then at most.
            EXPECT_LT(body->velocity().length(), 0.25f) << body->gameObject().path();
            for (host::Collider* col : colliders(body->gameObject()))
                EXPECT_FALSE(col->trigger()) << col->gameObject().path();
        }
        EXPECT_TRUE(blob.getComponent<host::Collider>()->trigger());
    }
}

TEST_F(InputManagerTest, HelpLabelSitsAtTheTopWithAFontOfFourPercentOfTheHeight) {
    open(sandbox());
    host::Text* t = im().helpLabel();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, "Click to add new objects, drag'n'drop to move");
    EXPECT_TRUE(t->isActiveAndEnabled());
    // 540 x 960 pixels: font 38 px, box from x 135, top at the screen's top, 540 x 135.
    float s = host::ui::scaleFactor(540, 960);
    EXPECT_NEAR(t->fontSize * s, 38.0f, 1e-3f);
    host::Rect box =
        host::ui::widgetRect(*t->gameObject().getComponent<host::RectWidget>(), 540, 960);
    EXPECT_NEAR(box.x * s, 135.0f, 1e-2f);
    EXPECT_NEAR((box.y + box.h) * s, 960.0f, 1e-2f);
    EXPECT_NEAR(box.w * s, 540.0f, 1e-2f);
    EXPECT_NEAR(box.h * s, 135.0f, 1e-2f);
    // A new screen size is followed on the next frame (font 0.04 x 1000 = 40 px).
    engine().setScreenSize(800, 1000);
    session->runFrames(1);
    EXPECT_NEAR(t->fontSize * host::ui::scaleFactor(800, 1000), 40.0f, 1e-3f);
}

TEST_F(InputManagerTest, EscapeQuitsAndNothingElseHappensThatFrame) {
    open(sandbox());
    EXPECT_EQ(engine().clock().targetFrameRate(), 60);
    EXPECT_FALSE(engine().quitRequested());
    session->input().add(tossaro::keyAt(now(), InputEvent::Type::KeyDown, host::Key::Escape));
    event(InputEvent::Type::Press, kEmpty); // same frame: no spawn
    EXPECT_TRUE(engine().quitRequested());
    EXPECT_EQ(im().ObjectsToMove.size(), 1u);
}

TEST_F(InputManagerTest, EverySmallBodyGetsASoundHelperAtEachBuild) {
    open(sandbox());
    auto helpersOn = [this](host::SoftBody& soft) {
        for (const auto& body : soft.bodies()) {
            int n = 0;
            for (auto& c : body->gameObject().components())
                if (auto* h = dynamic_cast<tossaro::SoftObjectSoundHelper*>(c.get())) {
                    ++n;
                    EXPECT_EQ(h->jointBody.get(), body.get());
                    EXPECT_EQ(h->InputManager.get(), &component<InputManager>("Manager"));
                }
            EXPECT_EQ(n, 1) << body->gameObject().path();
        }
    };
    auto& soft = component<host::SoftBody>("Holder/Blob");
    ASSERT_FALSE(soft.bodies().empty());
    helpersOn(soft);
    soft.rebuild();
    session->runFrames(1);
    helpersOn(soft);
    // A spawned object's first build hears the handler as well.
    tap(kEmpty);
    session->runFrames(1);
    auto* spawned = im().ObjectsToMove.back()->getComponent<host::SoftBody>();
    ASSERT_FALSE(spawned->bodies().empty());
    helpersOn(*spawned);
}

// A soft body skidding onto the floor sounds through its helpers: a real contact, whose speed
// is read after the step (a straight fall stops dead on contact and stays silent).
TEST_F(InputManagerTest, SkiddingSoftBodyPlaysACollisionClip) {
    std::vector<json> objects = sandbox();
    objects[0]["children"][0]["position"] = {-3.0f, -3.6f, 1.0f}; // just above the floor
    open(objects);
    for (const auto& body : component<host::SoftBody>("Holder/Blob").bodies())
        body->setVelocity({6.0f, -2.0f});
    bool sounded = session->runUntil(
        [&] {
            for (auto* h : engine().findAll<tossaro::SoftObjectSoundHelper>())
                if (h->audioSource && h->audioSource->isPlaying()) return true;
            return false;
        },
        60);
    EXPECT_TRUE(sounded);
}

TEST_F(InputManagerTest, ContentNeedsObjectsAndTemplates) {
    struct Case {
        json options;
        const char* field;
    };
    for (const Case& c : {Case{{{"ObjectsToMove", json::array()}}, "ObjectsToMove"},
                          Case{{{"ObjectsToClone", json::array()}}, "ObjectsToClone"},
                          Case{{{"ObjectsToClone", {"blob0", "nosuch"}}}, "nosuch.json"}}) {
        SCOPED_TRACE(c.field);
        EXPECT_FALSE(tryOpen(labScene(sandbox(c.options))));
        EXPECT_NE(engine().lastLoadError().find(c.field), std::string::npos)
            << engine().lastLoadError();
    }
}

} // namespace
} // namespace sandbox_test
