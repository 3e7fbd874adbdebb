#pragma once
// Scenes for the run-time rope suite. Two kinds:
//  - a lab: points A (-2, 0) and B (2, 0), a spare body "Other", a points holder and one
//    RuntimeRope on "Rope", with a gravity-free link 0.5 wide (a 4-unit rope has 9 links) so
//    that a rope lies where it was laid and a test can tell which points it runs between;
//  - a level: the game's camera, platform, floor and a level controller throwing the game's
//    bottle, plus whatever ropes, props and cutter a test adds, with the game's rope link.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/draw/renderers.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/rope/rope_builder.hpp"
#include "host/rope/rope_line.hpp"
#include "rope/rope_cutter.hpp"
#include "rope/runtime_rope.hpp"
#include "support/content_fixture.hpp"
#include "throwing/drag_object.hpp"

namespace rope_test {

using nlohmann::json;
using tossaro::GameManager;
using tossaro::RuntimeRope;

constexpr float kLabLinkWidth = 0.5f; // rendered width of the lab's link

struct Content {
    testing_support::ContentFixture c;
    Content() {
        const char* link = R"({"name": "Link", "tag": "rope2D", "components": [
            {"type": "Rigidbody", "mass": 0.1, "gravityScale": 0, "angularDamping": 0.6},
            {"type": "BoxCollider", "size": [0.4, 0.1]},
            {"type": "SpriteRenderer", "size": [0.5, 0.2]})";
        c.templ("link", std::string(link) + R"(, {"type": "HingeJoint"}]})");
        c.templ("hingeless", std::string(link) + "]}");
        c.gameTemplate("main_camera").gameTemplate("audio_manager").gameTemplate("platform");
        c.gameTemplate("floor").gameTemplate("bottle").gameTemplate("rope_link");
        c.gameTemplate("rope_cutter").gameTemplate("cut_fx");
        for (const char* clip : {"swipe", "collision1", "collision2", "collision3", "ss", "win",
                                 "knife", "bgm", "cut"})
            c.sound(clip);
        c.record("Common", R"({"type": "Common", "levels": [false, false, false, false, false,
            false, false, false], "soundOn": true, "VibrateOn": true})");
        std::filesystem::create_directories(c.dir() + "/material");
        std::ofstream(c.dir() + "/material/rope.json") << R"({"color": [0.6, 0.4, 0.2, 1]})";
        c.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        c.scene("first", R"({"objects": []})"); // build index 1 waits for the hint: not used
    }
};

/// The lab's RuntimeRope object with these fields over the defaults (chainObject "link").
inline json labRope(const json& fields) {
    json c = {{"type", "RuntimeRope"}, {"chainObject", "link"}};
    c.update(fields);
    return {{"name", "Rope"}, {"components", json::array({c})}};
}

/// A point object; `components` go on it as given.
inline json point(const std::string& name, float x, float y, json components = json::array()) {
    return {{"name", name}, {"position", {x, y}}, {"components", components}};
}

/// The lab's points holder with these children (name, x, y).
struct P {
    const char* name;
    float x, y;
};
inline json pointsHolder(const std::vector<P>& children) {
    json list = json::array();
    for (const P& p : children)
        list.push_back(point(p.name, p.x, p.y));
    return {{"name", "Holder"}, {"children", list}};
}

class RopeTest : public ::testing::Test {
protected:
    Content content;
    std::unique_ptr<tossaro::Session> session;
    int scenes_ = 0;

    /// A lab with A, B, Other and these extra objects (a rope, a holder...); runs its first frame.
    void lab(const std::vector<json>& extra, json a = json::array(), json b = json::array()) {
        json objects =
            json::array({point("A", -2.0f, 0.0f, a), point("B", 2.0f, 0.0f, b),
                         point("Other", 0.0f, 3.0f,
                               json::array({{{"type", "Rigidbody"}, {"bodyType", "Kinematic"}}}))});
        for (const json& o : extra)
            objects.push_back(o);
        open(json{{"objects", objects}});
    }
    /// A level (camera, platform, floor, a controller throwing the bottle) with these objects.
    void level(const std::vector<json>& extra) {
        json objects = json::array({
            {{"template", "main_camera"}},
            {{"template", "audio_manager"}},
            {{"template", "platform"}},
            {{"template", "floor"}},
            {{"name", "GameManager"},
             {"components", json::array({{{"type", "GameManager"},
                                          {"item", "bottle"},
                                          {"checkType", "Bacon"},
                                          {"checkCount", 5},
                                          {"commonData", "Common"}}})}},
        });
        for (const json& o : extra)
            objects.push_back(o);
        open(json{{"objects", objects}});
    }
    void open(const json& scene) {
        std::string name = "scene" + std::to_string(scenes_++);
        content.c.scene(name, scene.dump());
        tossaro::SessionConfig config;
        config.contentDir = content.c.dir();
        session.reset(); // one run at a time
        session = std::make_unique<tossaro::Session>(config);
        ASSERT_TRUE(session->openScene(name));
        session->runFrames(2);
        ASSERT_EQ(engine().activeSceneName(), name) << engine().lastLoadError();
    }

    host::Engine& engine() { return session->engine(); }
    GameManager& gm() { return *GameManager::Instance; }
    host::GameObject& object(const std::string& path) {
        host::GameObject* o = engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    RuntimeRope& rope(const std::string& path = "Rope") {
        RuntimeRope* r = object(path).getComponent<RuntimeRope>();
        if (!r) throw std::runtime_error("no RuntimeRope on " + path);
        return *r;
    }

    /// Presses these keys together in the next frame and runs it.
    void keys(std::initializer_list<host::Key> pressed) {
        uint64_t f = session->frame();
        for (host::Key k : pressed)
            session->key(f, k);
        session->runFrames(1);
    }

    /// Rope holders in the scene, in creation order.
    std::vector<host::GameObject*> holders() { return rootsNamed("Chains Holder"); }
    std::vector<host::GameObject*> rootsNamed(const std::string& name) {
        std::vector<host::GameObject*> out;
        for (auto& o : engine().objects())
            if (!o->parent() && !o->destroyRequested() && o->name == name) out.push_back(o.get());
        return out;
    }
    static bool laid(const host::GameObject& holder) {
        const auto* t = holder.getComponent<host::RopeTethers>();
        return t && t->laid;
    }
    /// Runs until every rope holder is laid; false after two seconds.
    bool runUntilLaid() {
        return session->runUntil(
            [&] {
                for (host::GameObject* h : holders())
                    if (!laid(*h)) return false;
                return true;
            },
            120);
    }
    static bool gone(const host::Ref<host::GameObject>& o) {
        return !o || o.get()->destroyRequested();
    }

    static size_t distanceJoints(const host::GameObject& o) {
        size_t n = 0;
        for (auto& c : o.components())
            n += dynamic_cast<host::DistanceJoint*>(c.get()) != nullptr;
        return n;
    }
    static host::BodyType bodyType(const host::GameObject& o) {
        auto* rb = o.getComponent<host::Rigidbody>();
        return rb ? rb->bodyType : host::BodyType::Static;
    }
    /// Links after the first whose hinge is off: the cuts of a rope (the first link has no link
    /// before it, so its hinge stays off).
    static int cuts(const host::GameObject& holder) {
        int n = 0;
        const auto& links = holder.children();
        for (size_t i = 1; i < links.size(); ++i) {
            auto* h = links[i]->getComponent<host::HingeJoint>();
            n += !h || !h->enabled();
        }
        return n;
    }
    /// What the cutter does to a link: joint off, no collisions, hidden, the line split there.
    static void cut(host::GameObject& link) {
        link.getComponent<host::HingeJoint>()->setEnabled(false);
        link.getComponent<host::Collider>()->setTrigger(true);
        if (auto* look = link.getComponent<host::SpriteRenderer>()) look->show(false);
        if (auto* line = link.parent()->getComponent<host::RopeLine>())
            line->split(std::string(link.name), true);
    }
    /// What a throwable's reset does: the event, then the controller.
    void attemptReset() {
        tossaro::DragObject::LevelReset.raise();
        gm().LevelReset();
    }

    /// Log lines of this level with exactly this text.
    int logs(const std::string& level, const std::string& text) {
        int n = 0;
        for (const std::string& l : session->trace().lines()) {
            json j = json::parse(l);
            n += j["kind"] == "log" && j["level"] == level && j["text"] == text;
        }
        return n;
    }
    int logsContaining(const std::string& level, const std::string& part) {
        int n = 0;
        for (const std::string& l : session->trace().lines()) {
            json j = json::parse(l);
            n += j["kind"] == "log" && j["level"] == level &&
                 j["text"].get<std::string>().find(part) != std::string::npos;
        }
        return n;
    }
};

} // namespace rope_test
