#pragma once
// A small level with one of each restorable and animated prop, chain links to
// touch them with real physics, and spies on the reset event placed between
// the props in file order.
//
// The fades and slow-downs are configured with 0.05 s waits (three frames of
// 1/60 s) and an increment of 0.1 per step, so each step is due exactly three
// frames after the previous one.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/renderers.hpp"
#include "host/log.hpp"
#include "host/physics/components.hpp"
#include "props/chameleon.hpp"
#include "props/reset_balloon.hpp"
#include "props/reset_coins.hpp"
#include "props/reset_mailbox.hpp"
#include "props/rotation.hpp"
#include "props/unbrella.hpp"
#include "support/content_fixture.hpp"
#include "throwing/drag_object.hpp"

namespace props_test {

constexpr int kStepFrames = 3; // frames per fade or slow-down step

/// Counts the colliders that enter the trigger area of its object.
class Entries final : public host::Component {
public:
    int links = 0; // tagged "rope2D"
    int all = 0;
    void onTriggerEnter(host::Collider& other) override {
        ++all;
        links += other.gameObject().tag == "rope2D";
    }
};

/// Subscribes to the reset event on creation, like a prop, and reports its id when raised.
class ResetSpy final : public host::Component {
public:
    static inline std::function<void(int)> seen;
    int32_t id = 0;
    void visit(host::Fields& f) override { f.field("id", id); }
    void onCreate() override {
        tossaro::DragObject::LevelReset.add(this, [this] {
            if (seen) seen(id);
        });
    }
    void onDestroy() override { tossaro::DragObject::LevelReset.remove(this); }
};

// A parent with `n` gravity-free links tagged "rope2D", 0.3 apart: the shape of a bacon.
inline std::string linksTemplate(int n) {
    std::string children;
    for (int i = 0; i < n; ++i) {
        children += (i ? "," : "") + std::string(R"({"name": "L)") + std::to_string(i) +
                    R"(", "tag": "rope2D", "position": [)" +
                    std::to_string(0.3 * (i - (n - 1) / 2.0)) +
                    R"(, 0], "components": [{"type": "Rigidbody", "mass": 0.2, "gravityScale": 0},
                        {"type": "BoxCollider", "size": [0.2, 0.2]}]})";
    }
    return R"({"name": "Links", "children": [)" + children + "]}";
}

// The props, in the order they subscribe, with a spy after each one.
inline std::string propsScene() {
    return R"({"objects": [
        {"template": "main_camera"}, {"template": "audio_manager"},
        {"template": "platform"}, {"template": "floor"},
        {"name": "GameManager", "components": [{"type": "GameManager", "item": "bottle",
            "checkCount": 5, "commonData": "Common"}]},
        {"name": "Rotor", "position": [2, 4], "components": [
            {"type": "BoxCollider", "size": [1.5, 1.5], "isTrigger": true},
            {"type": "Rotation", "rotateSpeed": 10, "duration": 0.5, "smoothness": 0.05},
            {"type": "Entries"}]},
        {"name": "Spy1", "components": [{"type": "ResetSpy", "id": 1}]},
        {"name": "Chameleon", "position": [-2, 4], "components": [
            {"type": "SpriteRenderer", "sprite": "chameleon", "color": [1, 1, 1, 0]},
            {"type": "BoxCollider", "size": [1.5, 1.5], "isTrigger": true},
            {"type": "Chameleon", "duration": 0.5, "smoothness": 0.05},
            {"type": "Entries"}]},
        {"name": "Spy2", "components": [{"type": "ResetSpy", "id": 2}]},
        {"name": "Umbrella", "position": [-2, 0], "components": [
            {"type": "SpriteRenderer", "sprite": "umbrella_off"},
            {"type": "BoxCollider", "size": [1.5, 1.5], "isTrigger": true},
            {"type": "PolygonCollider", "enabled": false, "points": [[-1, 1], [1, 1], [0, 1.6]]},
            {"type": "Unbrella", "unbrellaOn": "umbrella_on", "unbrellaOff": "umbrella_off",
             "pc2D": "."},
            {"type": "Entries"}]},
        {"name": "Spy3", "components": [{"type": "ResetSpy", "id": 3}]},
        {"name": "Mailbox", "position": [2, 0], "components": [
            {"type": "Rigidbody", "bodyType": "Static"},
            {"type": "BoxCollider", "size": [0.6, 0.8]}, {"type": "ResetMailbox"}]},
        {"name": "Spy4", "components": [{"type": "ResetSpy", "id": 4}]},
        {"name": "Balloon", "position": [0, 1.5], "components": [
            {"type": "CircleCollider", "radius": 0.3},
            {"type": "SpriteRenderer", "sprite": "balloon"}, {"type": "ResetBalloon"}]},
        {"name": "Spy5", "components": [{"type": "ResetSpy", "id": 5}]},
        {"name": "Coins", "components": [
            {"type": "ResetCoins", "coin": "coin",
             "coinsPos": ["CoinPoints/P0", "CoinPoints/P1", "CoinPoints/P2"]}]},
        {"name": "Spy6", "components": [{"type": "ResetSpy", "id": 6}]},
        {"name": "CoinPoints", "position": [0, -3], "children": [
            {"name": "P0", "position": [-1, 0]}, {"name": "P1", "position": [0, 0.5]},
            {"name": "P2", "position": [1, 0]}]},
        {"name": "TiltedMailbox", "position": [3.5, 0], "rotation": 35, "components": [
            {"type": "Rigidbody", "bodyType": "Static"},
            {"type": "BoxCollider", "size": [0.6, 0.8]}, {"type": "ResetMailbox"}]},
        {"name": "BareBalloon", "position": [0, -1], "components": [{"type": "ResetBalloon"}]},
        {"name": "NoCoins", "components": [{"type": "ResetCoins"}]},
        {"name": "EndZone", "tag": "End", "position": [4, -5],
         "components": [{"type": "BoxCollider", "size": [1, 1], "isTrigger": true}]}]})";
}

// Log lines written by one reset: three "Do it..." props (two mailboxes, two balloons, two coin
// sets) and one "Called" chameleon.
constexpr int kDoItPerReset = 6;

// Every prop switched off in the level data: created (and so subscribed) but never enabled.
inline std::string dormantScene() {
    return R"({"objects": [
        {"name": "Rotor", "components": [{"type": "Rotation", "enabled": false}]},
        {"name": "Chameleon", "components": [{"type": "SpriteRenderer"},
            {"type": "Chameleon", "enabled": false}]},
        {"name": "Umbrella", "components": [{"type": "SpriteRenderer"},
            {"type": "Unbrella", "enabled": false}]},
        {"name": "Mailbox", "components": [{"type": "Rigidbody", "bodyType": "Static"},
            {"type": "ResetMailbox", "enabled": false}]},
        {"name": "Balloon", "components": [{"type": "ResetBalloon", "enabled": false}]},
        {"name": "Coins", "components": [{"type": "ResetCoins", "enabled": false}]}]})";
}

struct Content {
    testing_support::ContentFixture c;
    Content() {
        host::types().component<Entries>("Entries");
        host::types().component<ResetSpy>("ResetSpy");
        c.gameTemplate("main_camera").gameTemplate("audio_manager").gameTemplate("platform");
        c.gameTemplate("floor").gameTemplate("bottle");
        c.gameSounds();
        c.record("Common", R"({"type": "Common", "levels": [false, false, false, false, false,
            false, false, false], "soundOn": false, "VibrateOn": false})");
        c.templ("coin", R"({"name": "Coin", "rotation": 30, "components": [
            {"type": "CircleCollider", "radius": 0.2, "isTrigger": true}]})");
        for (int n = 1; n <= 3; ++n)
            c.templ("links" + std::to_string(n), linksTemplate(n));
        c.templ("stranger", R"({"name": "Stranger", "tag": "Bottle", "components": [
            {"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider", "size": [0.2, 0.2]}]})");
        c.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        c.scene("first", R"({"objects": []})"); // build index 1 waits for the hint: not used
        c.scene("props", propsScene());
        c.scene("dormant", dormantScene());
        c.scene("empty", R"({"objects": [{"template": "main_camera"}]})");
        c.scene("endless_fade", R"({"objects": [{"name": "C", "components": [
            {"type": "SpriteRenderer"}, {"type": "Chameleon", "smoothness": 0}]}]})");
        c.scene("backward_slowdown", R"({"objects": [{"name": "R", "components": [
            {"type": "Rotation", "duration": -1}]}]})");
        c.scene("coins_without_coin", R"({"objects": [{"name": "P"}, {"name": "C", "components": [
            {"type": "ResetCoins", "coinsPos": ["P"]}]}]})");
    }
};

class Props : public ::testing::Test {
public:
    Content content;
    std::unique_ptr<tossaro::Session> session;
    host::log::Capture log;
    // For PropProbe: the state before a reset.
    host::Ref<host::GameObject> firstCoin;
    int calledBefore = 0;

    void TearDown() override { ResetSpy::seen = nullptr; }

    /// A fresh run on `scene`, past its first frame.
    void open(const std::string& scene = "props") {
        tossaro::SessionConfig config;
        config.contentDir = content.c.dir();
        session.reset(); // one run at a time: a new engine resets the run-wide state
        session = std::make_unique<tossaro::Session>(config);
        ASSERT_TRUE(session->openScene(scene));
        session->runFrames(2);
        ASSERT_EQ(session->engine().lastLoadError(), "");
        log.clear();
    }
    host::Engine& engine() { return session->engine(); }
    host::GameObject& object(const std::string& path) {
        host::GameObject* o = engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    template <class T> T& get(const std::string& path) {
        T* c = object(path).getComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    host::GameObject* spawn(const std::string& templ, host::Vec3 at) {
        return engine().instantiate(engine().content().prefab(templ), at, 0.0f);
    }
    /// Spawns `n` links on the prop at `path` and runs until they have all entered it.
    void touch(const std::string& path, int n) {
        Entries& entries = get<Entries>(path);
        int before = entries.links;
        spawn("links" + std::to_string(n), object(path).position());
        ASSERT_TRUE(session->runUntil([&] { return entries.links >= before + n; }, 10));
        ASSERT_EQ(entries.links, before + n); // each link enters once
    }
    void raise() { tossaro::DragObject::LevelReset.raise(); }
    /// Objects named "Coin" that are not being removed.
    std::vector<host::GameObject*> coins() {
        std::vector<host::GameObject*> out;
        for (auto& o : engine().objects())
            if (o->name == "Coin" && !o->destroyRequested()) out.push_back(o.get());
        return out;
    }

    float alpha() { return get<host::SpriteRenderer>("Chameleon").color.a; }
    tossaro::Rotation& rotor() { return get<tossaro::Rotation>("Rotor"); }
    tossaro::Unbrella& umbrella() { return get<tossaro::Unbrella>("Umbrella"); }
    host::PolygonCollider& canopy() { return get<host::PolygonCollider>("Umbrella"); }
    /// Whether the canopy takes part in physics (a probe finds it).
    bool canopyInWorld() {
        for (host::Collider* c : host::overlapPointAll(engine(), {-2.0f, 1.2f}))
            if (c == &canopy()) return true;
        return false;
    }
};

/// One prop: how to take it out of its start state and how to tell it was put back.
struct PropProbe {
    const char* path;
    const char* type; // the prop's component
    std::function<void(Props&)> disturb;
    std::function<bool(Props&)> restored;
};

} // namespace props_test
