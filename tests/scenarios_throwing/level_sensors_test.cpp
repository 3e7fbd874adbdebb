// The floor sensor and the end sensor of a falling prop, with plain tagged bodies dropped or moved
// onto a level's solid floor and onto a floor trigger area.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/common.hpp"
#include "game/game_manager.hpp"
#include "host/content/type_registry.hpp"
#include "host/physics/components.hpp"
#include "props/saw.hpp"
#include "support/content_fixture.hpp"
#include "throwing/drag_object.hpp"

namespace {

using nlohmann::json;
using tossaro::GameManager;
using tossaro::Session;

// Counts the body's contacts with objects tagged "Floor": solid ones and trigger ones.
class FloorHits final : public host::Component {
public:
    // Entries are counted, not time in contact, so a body that bounces and lands again adds one
    // per landing.
    int solid = 0;
    int trigger = 0;
    void onCollisionEnter(host::Collision& c) override {
        solid += c.gameObject && c.gameObject->tag == "Floor";
    }
    // Works whichever side has the trigger box: a probe's solid box in the FloorZone, or the
    // faller's own trigger box on the solid floor.
    void onTriggerEnter(host::Collider& other) override {
        trigger += other.gameObject().tag == "Floor";
    }
};

// Must match the position of FloorZone in the lab scene.
const host::Vec3 kFloorZone{3.0f, -4.0f, 0.0f}; // a floor trigger area, far from the solid floor

struct Content {
    testing_support::ContentFixture c;
    Content() {
        // Registered before any content that names the type is loaded; bouncer and faller both use
        // it.
        host::types().component<FloorHits>("FloorHits");
        c.gameTemplate("main_camera").gameTemplate("audio_manager").gameTemplate("platform");
        c.gameTemplate("floor"); // solid, top at y -7.6
        c.gameSounds();
        c.record("Common", R"({"type": "Common", "levels": [false, false, false, false],
            "soundOn": true, "VibrateOn": true})");
        c.templ("probe", R"({"name": "Probe", "components": [
            {"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider", "size": [0.3, 0.3]}]})");
        // The high restitution makes it touch the floor repeatedly, which the test of repeated
        // contacts needs.
        c.templ("bouncer", R"({"name": "Bouncer", "tag": "Bottle", "components": [
            {"type": "Rigidbody", "angularDamping": 0.6},
            {"type": "BoxCollider", "size": [0.4, 1.0], "restitution": 0.9},
            {"type": "FloorHits"}]})");
        // A falling prop: a solid box to land and bounce with, a slightly larger trigger box to
        // meet the floor with.
        c.templ("faller", R"({"name": "Faller", "components": [
            {"type": "Rigidbody"},
            {"type": "BoxCollider", "size": [0.5, 0.5], "restitution": 0.7},
            {"type": "BoxCollider", "size": [0.6, 0.6], "isTrigger": true},
            {"type": "EndCheck"}, {"type": "FloorHits"}]})");
        c.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        c.scene("first", R"({"objects": []})"); // build index 1 waits for the hint: not used
        // The manager's item is the gravity-free, untagged probe, so a throwable respawned by a
        // reset does not fall and disturb the sensors.
        c.scene("lab", R"({"objects": [
            {"template": "main_camera"}, {"template": "audio_manager"},
            {"template": "platform"}, {"template": "floor"},
            {"name": "GameManager", "components": [{"type": "GameManager", "item": "probe",
                "checkCount": 5, "commonData": "Common"}]},
            {"name": "FloorZone", "tag": "Floor", "position": [3, -4], "components": [
                {"type": "BoxCollider", "size": [2, 0.5], "isTrigger": true}, {"type": "FloorCheck"}]}]})");
    }
};

class Sensors : public ::testing::Test {
protected:
    Content content;
    std::unique_ptr<Session> session;

    void open() {
        tossaro::SessionConfig config;
        config.contentDir = content.c.dir();
        session.reset(); // one run at a time: a new engine resets the run-wide state
        session = std::make_unique<Session>(config);
        ASSERT_TRUE(session->openScene("lab"));
        session->runFrames(2);
        ASSERT_NE(GameManager::Instance.get(), nullptr);
    }
    GameManager& gm() { return *GameManager::Instance; }
    // An empty tag keeps the one from the template, as for the bouncer. Otherwise the tag is set
    // before the next frame, in time for the first contact.
    host::GameObject* spawn(const std::string& templ, host::Vec3 at, const std::string& tag = "") {
        host::GameObject* o =
            session->engine().instantiate(session->engine().content().prefab(templ), at, 0.0f);
        if (!tag.empty()) o->tag = tag;
        return o;
    }
    // Matches the start of the text, so "collision" counts any clip whose name begins with it. The
    // kind is compared first, as lines of other kinds may lack the key.
    int countLines(const std::string& kind, const std::string& key, const std::string& prefix) {
        int n = 0;
        for (const std::string& l : session->trace().lines()) {
            json j = json::parse(l);
            n += j["kind"] == kind && j[key].get<std::string>().rfind(prefix, 0) == 0;
        }
        return n;
    }
    int collisionSounds() { return countLines("sound", "clip", "collision"); }
    int logs(const std::string& text) { return countLines("log", "text", text); }
    // The sensor sets both flags together, so a test that finds just one of them set must fail.
    void expectGrounded(bool on) {
        EXPECT_EQ(gm().IsGrounded(), on);
        EXPECT_EQ(gm().FloorCheckOnce(), on);
    }
};

TEST_F(Sensors, OnlyTheFirstFloorContactOfAnAttemptCounts) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        open();
        // Set after open(), since each new session loads its settings again.
        gm().commonData->soundOn = soundOn;
        auto* hits = spawn("bouncer", {0.0f, -6.5f, 0.0f})->getComponent<FloorHits>();
        // Waits for two contacts so that the single sound expected below proves the second one was
        // ignored.
        ASSERT_TRUE(session->runUntil([&] { return hits->solid >= 2; }, 300));
        expectGrounded(true);
        EXPECT_EQ(collisionSounds(), soundOn ? 1 : 0);

        // The next attempt: the reset re-arms the sensor (the throwable clears IsGrounded).
        gm().LevelReset();
        gm().IsGrounded() = false;
        // The bouncer survives the reset and keeps bouncing, so the next attempt is recognised by
        // one more contact than before.
        int before = hits->solid;
        ASSERT_TRUE(session->runUntil([&] { return hits->solid > before; }, 300));
        expectGrounded(true);
        // A total for the session: one sound from each of the two attempts.
        EXPECT_EQ(collisionSounds(), soundOn ? 2 : 0);
    }
}

TEST_F(Sensors, FloorTriggerAreaGroundsOnlyABottleAndSilently) {
    struct Case {
        const char* tag;
        bool grounds;
    };
    const Case cases[] = {
        {"Bottle", true}, {"rope2D", false}, {"Knife", false}, {"Untagged", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        open();
        auto* hits = spawn("probe", kFloorZone, c.tag)->addComponent<FloorHits>();
        session->runFrames(5);
        // Without this check the cases that expect no grounding would also pass if the probe had
        // missed the area.
        ASSERT_EQ(hits->trigger, 1); // it did enter
        expectGrounded(c.grounds);
        EXPECT_EQ(logs("lalalalalal"), c.grounds ? 1 : 0);
        EXPECT_EQ(collisionSounds(), 0);
        // A second one in the same attempt changes nothing.
        spawn("probe", kFloorZone + host::Vec3{0.5f, 0.0f, 0.0f}, c.tag);
        session->runFrames(5);
        EXPECT_EQ(logs("lalalalalal"), c.grounds ? 1 : 0);
    }
}

TEST_F(Sensors, BaconLinkCountsOnlyThroughItsSolidContact) {
    open();
    host::GameObject* link = spawn("probe", kFloorZone, "rope2D");
    session->runFrames(5);
    expectGrounded(false);

    // The box is 0.3 high, so its lower side starts at -7.35, a quarter unit above the floor's top
    // at -7.6.
    link->setPosition({0.0f, -7.2f, 0.0f});
    link->getComponent<host::Rigidbody>()->setGravityScale(1.0f);
    ASSERT_TRUE(session->runUntil([&] { return gm().IsGrounded(); }, 60));
    expectGrounded(true);
    EXPECT_EQ(collisionSounds(), 1);
    // This line is logged by the trigger area alone, so its absence shows that the solid contact
    // did the grounding.
    EXPECT_EQ(logs("lalalalalal"), 0);
}

TEST_F(Sensors, EndCheckResetsOnceAndGoesTwoSecondsAfterTheFirstLanding) {
    open();
    int throwableResets = 0;
    // The event is static and outlives the session. The handler captures a local by reference, so
    // it must be removed before the test ends; the local's address serves as the key.
    tossaro::DragObject::LevelReset.add(&throwableResets, [&] { ++throwableResets; });
    // Marks that a reset clears.
    auto arm = [&] {
        tossaro::Saw::isCollided = true;
        gm().CountCheck() = 3;
        gm().FloorCheckOnce() = true;
    };
    arm();
    host::Ref<host::GameObject> faller(spawn("faller", {2.0f, -6.0f, 0.0f}));
    auto* hits = faller->getComponent<FloorHits>();
    ASSERT_TRUE(session->runUntil([&] { return hits->trigger == 1; }, 120));
    // runUntil has already moved on to the next frame, so the landing happened one frame earlier.
    uint64_t landed = session->frame() - 1;
    EXPECT_FALSE(tossaro::Saw::isCollided);
    EXPECT_EQ(gm().CountCheck(), 0);
    EXPECT_FALSE(gm().FloorCheckOnce());
    EXPECT_EQ(gm().GOHolder.size(), 1u); // respawned

    // The marks are set again; if the second landing caused another reset, they would be cleared.
    arm();
    ASSERT_TRUE(
        session->runUntil([&] { return hits->trigger == 2; }, 100)); // the bounce lands again
    EXPECT_TRUE(tossaro::Saw::isCollided);
    EXPECT_EQ(gm().CountCheck(), 3);
    EXPECT_EQ(gm().GOHolder.size(), 1u);

    // Two seconds are 120 frames. With a landing in frame 50 this stops at frame 169 with the
    // faller still there, and the two frames after it must remove it.
    session->runFrames(static_cast<int>(landed + 119 - session->frame()));
    EXPECT_TRUE(faller);
    session->runFrames(2);
    EXPECT_FALSE(faller);
    EXPECT_EQ(throwableResets, 0); // the throwables' event is not raised
    tossaro::DragObject::LevelReset.remove(&throwableResets);
}

} // namespace
