#pragma once
// Small level scenes for the prop suites. Every level has the game's camera, audio manager,
// platform and solid floor (top at y −7.6), and a level controller whose throwable is the game's
// bacon (five "rope2D" links under one parent); a test adds its props as extra objects. Plain
// bodies without gravity stand in for whatever enters a prop, so that a test places them exactly
// where a contact must (or must not) begin.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "support/content_fixture.hpp"
#include "throwing/drag_object.hpp"

namespace props_test {

using nlohmann::json;
using tossaro::DragObject;
using tossaro::GameManager;
using tossaro::Session;

/// A level scene with the given extra objects (a JSON list body, without brackets).
inline std::string levelScene(const std::string& extraObjects = "") {
    return R"({"objects": [
        {"template": "main_camera"}, {"template": "audio_manager"},
        {"template": "platform"}, {"template": "floor"},
        {"name": "GameManager", "components": [{"type": "GameManager", "item": "bacon",
            "checkType": "Bacon", "checkCount": 5, "commonData": "Common"}]})" +
           (extraObjects.empty() ? std::string() : ", " + extraObjects) + "]}";
}

struct Content {
    testing_support::ContentFixture c;
    Content() {
        c.gameTemplate("main_camera").gameTemplate("audio_manager").gameTemplate("platform");
        c.gameTemplate("floor").gameTemplate("bacon");
        c.gameSounds();
        c.record("Common", R"({"type": "Common", "levels": [false, false, false, false, false,
            false, false, false, false, false, false, false], "soundOn": true, "VibrateOn": true})");
        // A body that hangs where it is put.
        c.templ("probe", R"({"name": "Probe", "components": [
            {"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider", "size": [0.3, 0.3]}]})");
        // The smallest chain-link object: one link under a parent.
        c.templ("chain", R"({"name": "Chain", "children": [
            {"name": "Link", "tag": "rope2D", "components": [
                {"type": "Rigidbody", "gravityScale": 0},
                {"type": "BoxCollider", "size": [0.3, 0.16]}]}]})");
        c.templ("marker", R"({"name": "Marker"})");
        c.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        c.scene("first", R"({"objects": []})"); // build index 1 waits for the hint: not used
    }
};

class PropsTest : public ::testing::Test {
protected:
    Content content;
    std::unique_ptr<Session> session;

    /// Starts a new run (run-wide state back to program start) on the named scene.
    void open(const std::string& scene) {
        tossaro::SessionConfig config;
        config.contentDir = content.c.dir();
        session.reset(); // one run at a time
        session = std::make_unique<Session>(config);
        ASSERT_TRUE(session->openScene(scene));
        session->runFrames(2);
        ASSERT_EQ(session->engine().activeSceneName(), scene) << session->engine().lastLoadError();
    }
    /// Loads another scene of the same run.
    void change(const std::string& scene) {
        ASSERT_TRUE(session->openScene(scene));
        session->runFrames(2);
        ASSERT_EQ(session->engine().activeSceneName(), scene) << session->engine().lastLoadError();
    }
    host::Engine& engine() { return session->engine(); }
    GameManager& gm() { return *GameManager::Instance; }

    host::GameObject* spawn(const std::string& templ, host::Vec3 at, const std::string& tag = "") {
        host::GameObject* o = engine().instantiate(engine().content().prefab(templ), at, 0.0f);
        if (o && !tag.empty()) o->tag = tag;
        return o;
    }
    /// A scene object by path; fails the test when absent.
    host::GameObject& object(const std::string& path) {
        host::GameObject* o = engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    template <class T> T& component(const std::string& path) {
        T* c = object(path).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + path);
        return *c;
    }
    /// The level controller's throwable, spawned as a reset would (no tap needed).
    host::GameObject* spawnThrowable() {
        gm().SpawnItem(gm().item);
        return gm().GOHolder.back().get();
    }
    /// Every body below `root` stops and hangs without gravity.
    static void hang(host::GameObject& root) {
        std::vector<host::GameObject*> stack{&root};
        while (!stack.empty()) {
            host::GameObject* o = stack.back();
            stack.pop_back();
            if (auto* rb = o->getComponent<host::Rigidbody>()) {
                rb->setGravityScale(0.0f);
                rb->setVelocity({});
                rb->setAngularVelocity(0.0f);
            }
            for (host::GameObject* c : o->children())
                stack.push_back(c);
        }
    }
    /// What a throwable's reset does before it removes itself: the event, then the controller.
    void attemptReset() {
        DragObject::LevelReset.raise();
        gm().LevelReset();
    }
    /// Trace log lines with exactly this text.
    int logs(const std::string& text) {
        int n = 0;
        for (const std::string& l : session->trace().lines()) {
            json j = json::parse(l);
            n += j["kind"] == "log" && j["text"] == text;
        }
        return n;
    }
    template <class T> size_t count() { return engine().findAll<T>().size(); }
    size_t countNamed(const std::string& name) {
        size_t n = 0;
        for (auto& o : engine().objects())
            n += !o->destroyRequested() && o->name == name;
        return n;
    }
};

} // namespace props_test
