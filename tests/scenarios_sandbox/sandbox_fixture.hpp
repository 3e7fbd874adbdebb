#pragma once
// Small sandbox scenes: a camera at the origin (half height 5, so 540 x 960 pixels show
// 5.625 x 10 units), a floor box along the bottom, and whatever objects a test adds. The soft
// bodies are the kit's own: a trigger circle on the root for picking, a ring of small bodies.
// Scripted input goes in at the frame that runs next.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "host/audio/sound_source.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/softbody/soft_body.hpp"
#include "sandbox/drag.hpp"
#include "sandbox/input_manager.hpp"
#include "sandbox/restart.hpp"
#include "sandbox/soft_object_sound_helper.hpp"
#include "support/content_fixture.hpp"
#include "support/trace_lines.hpp"

namespace sandbox_test {

using host::InputEvent;
using host::Vec2;
using nlohmann::json;

constexpr float kFloorY = -4.6f; // centre of a floor box 0.6 high: its top at -4.3

/// A soft body of the kit, `size` across, with a picking circle of radius size / 2.
inline std::string softTemplate(const std::string& name, float size = 1.0f) {
    json t = {
        {"name", name},
        {"components",
         json::array({{{"type", "CircleCollider"}, {"radius", size * 0.5f}, {"isTrigger", true}},
                      {{"type", "SoftBody"},
                       {"size", {size, size}},
                       {"pointCount", 8},
                       {"pointRadius", 0.08f}}})}};
    return t.dump();
}

inline json objectAt(const std::string& name, Vec2 at, json components,
                     const std::string& tag = "Untagged") {
    return {{"name", name}, {"tag", tag}, {"position", {at.x, at.y}}, {"components", components}};
}

struct Content {
    testing_support::ContentFixture c;
    Content() {
        c.sound("collision1").sound("collision2").sound("swipe");
        for (const char* t : {"blob0", "blob1", "blob2"})
            c.templ(t, softTemplate(t));
    }
};

class SandboxTest : public ::testing::Test {
protected:
    std::unique_ptr<Content> content;
    std::unique_ptr<tossaro::Session> session;

    /// The scene of the camera (with `cameraComponents` besides the Camera), the floor and these
    /// objects.
    static json labScene(const std::vector<json>& objects, json cameraComponents = json::array()) {
        json camera = json::array({{{"type", "Camera"}, {"orthographicSize", 5}}});
        for (const json& c : cameraComponents)
            camera.push_back(c);
        json scene = {{"objects", json::array({{{"name", "Main Camera"},
                                                {"tag", "MainCamera"},
                                                {"position", {0, 0, -10}},
                                                {"components", camera}},
                                               objectAt("Floor", {0.0f, kFloorY},
                                                        json::array({{{"type", "BoxCollider"},
                                                                      {"size", {20, 0.6}}}}))})}};
        for (const json& o : objects)
            scene["objects"].push_back(o);
        return scene;
    }
    /// A new run on fresh content whose scene list is "boot", "lab"; runs two frames and tells
    /// whether "lab" is running.
    bool tryOpen(const json& scene) {
        session.reset(); // one run at a time, before its content goes
        content = std::make_unique<Content>();
        content->c.scene("boot", R"({"objects": []})");
        content->c.scene("lab", scene.dump());
        tossaro::SessionConfig config;
        config.contentDir = content->c.dir();
        session = std::make_unique<tossaro::Session>(config);
        if (!session->openScene("lab")) return false;
        session->runFrames(2);
        return engine().activeSceneName() == "lab";
    }
    void open(const std::vector<json>& objects, json cameraComponents = json::array()) {
        ASSERT_TRUE(tryOpen(labScene(objects, std::move(cameraComponents))))
            << engine().lastLoadError();
    }
    host::Engine& engine() { return session->engine(); }
    uint64_t now() const { return session->frame(); }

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

    /// One scripted pointer event (world position) in the frame that runs next, then `frames`.
    void event(InputEvent::Type type, Vec2 world, int frames = 1, int touchId = 0) {
        tossaro::ScriptedEvent e = tossaro::pointerAt(now(), type, world);
        e.event.touchId = touchId;
        session->input().add(e);
        session->runFrames(frames);
    }
    void tap(Vec2 world) {
        event(InputEvent::Type::Press, world);
        event(InputEvent::Type::Release, world);
    }

    size_t countNamed(const std::string& name) {
        size_t n = 0;
        for (auto& o : engine().objects())
            n += !o->destroyRequested() && o->name == name;
        return n;
    }
    size_t sounds(const std::string& source) {
        size_t n = 0;
        for (const json& j : testing_support::traceLinesOfKind(session->trace().lines(), "sound"))
            n += j["source"] == source;
        return n;
    }
    size_t sceneLoads() {
        return testing_support::traceLinesOfKind(session->trace().lines(), "scene").size();
    }

    /// Every collider of `root` and its descendants.
    static std::vector<host::Collider*> colliders(host::GameObject& root) {
        std::vector<host::Collider*> out;
        std::vector<host::GameObject*> stack{&root};
        while (!stack.empty()) {
            host::GameObject* o = stack.back();
            stack.pop_back();
            for (auto& c : o->components())
                if (auto* col = dynamic_cast<host::Collider*>(c.get())) out.push_back(col);
            for (host::GameObject* ch : o->children())
                stack.push_back(ch);
        }
        return out;
    }
};

} // namespace sandbox_test
