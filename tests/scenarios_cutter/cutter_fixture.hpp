#pragma once
// Small rope scenes for the cutter suite: a camera at the origin (half height 5), hand-built
// ropes that lie along x and hang still without gravity, and a cutter driven by scripted pointer
// input. A rope is a holder with links "chain 1".."chain n", 0.5 apart, each a solid "rope2D"
// box hinged to the link before it (the first to the world). Links are far enough apart that the
// cutter's small circle never overlaps two links of one rope at once.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "host/draw/renderers.hpp"
#include "host/draw/trail.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "rope/rope_cutter.hpp"
#include "support/content_fixture.hpp"
#include "support/trace_lines.hpp"

namespace cutter_test {

using nlohmann::json;
using tossaro::RopeCutter;

constexpr float kLinkSpacing = 0.5f; // world units, centre to centre
constexpr float kLinkLength = 0.3f;
constexpr float kLinkThickness = 0.16f;
constexpr float kCutterRadius = 0.12f;
constexpr float kTrailTime = 0.2f;              // seconds
const host::Vec3 kCutterRest{3.0f, 4.0f, 0.0f}; // where the cutter waits, away from every rope

/// Local x of link i (1-based) of an n-link rope centred on its holder.
inline float linkX(int i, int n) {
    return (static_cast<float>(i) - static_cast<float>(n + 1) * 0.5f) * kLinkSpacing;
}

/// A link object. `hingedTo` is the path of the link it hangs on ("" fixes it to the world).
inline json link(const std::string& name, host::Vec2 at, const std::string& hingedTo,
                 bool hinge = true, bool trigger = false, const std::string& tag = "rope2D") {
    json components = json::array({
        {{"type", "Rigidbody"}, {"gravityScale", 0}, {"mass", 0.2}},
        {{"type", "BoxCollider"}, {"size", {kLinkLength, kLinkThickness}}, {"isTrigger", trigger}},
        {{"type", "SpriteRenderer"}, {"size", {kLinkLength, kLinkThickness}}},
    });
    if (hinge) {
        json h = {{"type", "HingeJoint"}, {"anchor", {-kLinkSpacing * 0.5f, 0.0f}}};
        if (!hingedTo.empty()) h["connectedBody"] = hingedTo;
        components.push_back(h);
    }
    return {{"name", name}, {"tag", tag}, {"position", {at.x, at.y}}, {"components", components}};
}

/// A holder at (0, y) with n links along x; `extra` components go on the holder (a rope line).
inline json rope(const std::string& holder, float y, int n, json extra = json::array()) {
    json children = json::array();
    for (int i = 1; i <= n; ++i)
        children.push_back(link("chain " + std::to_string(i), {linkX(i, n), 0.0f},
                                i == 1 ? "" : holder + "/chain " + std::to_string(i - 1)));
    return {
        {"name", holder}, {"position", {0.0f, y}}, {"components", extra}, {"children", children}};
}

/// The cutter: a small kinematic trigger circle with a trail and a sound player; `options` are
/// RopeCutter fields (cutSound defaults to the fixture's "cut" clip).
inline json cutterObject(const json& options = json::object()) {
    json c = {{"type", "RopeCutter"}, {"cutSound", "cut"}};
    c.update(options);
    return {{"name", "Cutter"},
            {"position", {kCutterRest.x, kCutterRest.y}},
            {"components",
             json::array({
                 {{"type", "Rigidbody"}, {"bodyType", "Kinematic"}},
                 {{"type", "CircleCollider"}, {"radius", kCutterRadius}, {"isTrigger", true}},
                 {{"type", "TrailRenderer"}, {"time", kTrailTime}},
                 {{"type", "SoundSource"}, {"label", "cutSource"}},
                 c,
             })}};
}

struct Content {
    testing_support::ContentFixture c;
    Content() {
        c.sound("cut").sound("win"); // "win" is the long clip (1.6 s) of the sound test
        c.templ("fx", R"({"name": "CutFX"})");
        c.scene("boot", R"({"objects": [{"name": "Boot"}]})");
    }
};

class CutterTest : public ::testing::Test {
protected:
    Content content;
    std::unique_ptr<tossaro::Session> session;

    /// Opens a scene of the camera and these objects; runs until cuts are possible (game time
    /// past the first 0.2 s spacing).
    void open(const std::vector<json>& objects) {
        json scene = {
            {"objects", json::array({{{"name", "Main Camera"},
                                      {"tag", "MainCamera"},
                                      {"position", {0, 0, -10}},
                                      {"components", json::array({{{"type", "Camera"},
                                                                   {"orthographicSize", 5}}})}}})}};
        for (const json& o : objects)
            scene["objects"].push_back(o);
        content.c.scene("lab", scene.dump());
        tossaro::SessionConfig config;
        config.contentDir = content.c.dir();
        session.reset();
        session = std::make_unique<tossaro::Session>(config);
        ASSERT_TRUE(session->openScene("lab"));
        session->runFrames(20);
        ASSERT_EQ(engine().activeSceneName(), "lab") << engine().lastLoadError();
    }
    host::Engine& engine() { return session->engine(); }

    host::GameObject& object(const std::string& path) {
        host::GameObject* o = engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    RopeCutter& cutter() { return *object("Cutter").getComponent<RopeCutter>(); }
    host::TrailRenderer& trail() { return *object("Cutter").getComponent<host::TrailRenderer>(); }

    /// Press at `from`, drag in a straight line to `to` at `step` world units a frame, release
    /// there, then idle `idleFrames` (0.25 s by default: past the spacing between cuts).
    void swipe(host::Vec2 from, host::Vec2 to, float step = 0.05f, int idleFrames = 15) {
        int moves = std::max(1, static_cast<int>(std::ceil((to - from).length() / step)));
        uint64_t f = session->frame();
        session->press(f, from);
        for (int i = 1; i <= moves; ++i)
            session->move(f + static_cast<uint64_t>(i),
                          host::lerp(from, to, static_cast<float>(i) / static_cast<float>(moves)));
        session->release(f + static_cast<uint64_t>(moves) + 1, to);
        session->runFrames(moves + 2 + idleFrames);
    }
    /// A vertical swipe down through world x, from 0.6 above `y` to 0.6 below.
    void swipeDownAt(float x, float y = 0.0f, float step = 0.05f) {
        swipe({x, y + 0.6f}, {x, y - 0.6f}, step);
    }

    /// A link counts as cut when its joint is off, it no longer collides and it is hidden; a
    /// half-done cut fails the test.
    static bool isCut(const host::GameObject& link) {
        auto* hinge = link.getComponent<host::HingeJoint>();
        bool off = !hinge || !hinge->enabled();
        bool trigger = link.getComponent<host::Collider>()->trigger();
        bool hidden = !link.getComponent<host::SpriteRenderer>()->visible();
        EXPECT_EQ(off, trigger) << link.path();
        EXPECT_EQ(off, hidden) << link.path();
        return off && trigger && hidden;
    }
    /// Handles to the links of a rope, taken before anything moves them.
    std::vector<host::Ref<host::GameObject>> links(const std::string& holder) {
        std::vector<host::Ref<host::GameObject>> out;
        for (host::GameObject* c : object(holder).children())
            out.emplace_back(c);
        return out;
    }
    static int cutCount(const std::vector<host::Ref<host::GameObject>>& links) {
        int n = 0;
        for (const auto& l : links)
            n += l && isCut(*l);
        return n;
    }
    /// Sound lines of the cutter's player in the trace.
    size_t cutSounds() {
        size_t n = 0;
        for (const json& j : testing_support::traceLinesOfKind(session->trace().lines(), "sound"))
            n += j["source"] == "cutSource";
        return n;
    }
    size_t countNamed(const std::string& name) {
        size_t n = 0;
        for (auto& o : engine().objects())
            n += !o->destroyRequested() && o->name == name;
        return n;
    }
};

} // namespace cutter_test
