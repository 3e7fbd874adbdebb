// The same level on every screen shape: each level's recorded solution wins on tall phones,
// tablets and landscape windows alike, and everything a level draws lies inside the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/input_script.hpp"
#include "app/level_solver.hpp"
#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/draw/camera.hpp"
#include "host/draw/renderers.hpp"
#include "host/loop/engine.hpp"

namespace {

using tossaro::ScreenShape;

} // namespace

namespace tossaro {
void PrintTo(const ScreenShape& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}
} // namespace tossaro

namespace {

std::string shapeName(const ::testing::TestParamInfo<ScreenShape>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

std::vector<std::string> levelScenes() {
    tossaro::Session probe;
    return probe.engine().content().scenesContaining("GameManager");
}

std::unique_ptr<tossaro::Session> openLevel(const std::string& level, ScreenShape shape) {
    tossaro::SessionConfig config;
    config.width = shape.width;
    config.height = shape.height;
    auto session = std::make_unique<tossaro::Session>(config);
    EXPECT_TRUE(session->openScene(level)) << level;
    return session;
}

struct Box {
    float left, bottom, right, top;
};

// The axis-aligned box of a sprite as its object's world pose and scale place it.
Box spriteBox(const host::SpriteRenderer& sprite) {
    const host::GameObject& o = sprite.gameObject();
    host::Vec2 scale = o.lossyScale();
    host::Vec2 lo{-sprite.pivot.x * sprite.size.x * scale.x,
                  -sprite.pivot.y * sprite.size.y * scale.y};
    host::Vec2 hi{lo.x + sprite.size.x * scale.x, lo.y + sprite.size.y * scale.y};
    float c = std::cos(o.rotation() * host::kDegToRad),
          s = std::sin(o.rotation() * host::kDegToRad);
    host::Vec2 p = o.position().xy();
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (host::Vec2 corner : {lo, hi, host::Vec2{lo.x, hi.y}, host::Vec2{hi.x, lo.y}}) {
        float x = p.x + corner.x * c - corner.y * s;
        float y = p.y + corner.x * s + corner.y * c;
        box = {std::min(box.left, x), std::min(box.bottom, y), std::max(box.right, x),
               std::max(box.top, y)};
    }
    return box;
}

// Scenery that is meant to reach past the view: backgrounds that cover it, the ground (the
// floor, or the knife floor of knife levels).
bool coversTheView(const host::GameObject& o) {
    for (const host::GameObject* a = &o; a; a = a->parent())
        if (a->tag == "Floor" || a->tag == "WTF" || a->name == "Ground" || a->name == "Background")
            return true;
    return false;
}

class ScreenFitting : public ::testing::TestWithParam<ScreenShape> {};

TEST_P(ScreenFitting, EveryRecordedSolutionWins) {
    ScreenShape shape = GetParam();
    for (const std::string& level : levelScenes()) {
        SCOPED_TRACE(level);
        auto session = openLevel(level, shape);
        for (const tossaro::ScriptedEvent& e : tossaro::loadInputScript(
                 std::string(TOSSARO_CONTENT_DIR) + "/solution/" + level + ".json"))
            session->input().add(e);
        bool won = session->runUntil(
            [] {
                const tossaro::GameManager* gm = tossaro::GameManager::Instance.get();
                return gm && gm->countCheck == gm->checkCount;
            },
            60 * 60);
        EXPECT_TRUE(won) << level << " is not won at " << shape.width << "x" << shape.height;
    }
}

TEST_P(ScreenFitting, EverythingALevelDrawsLiesInsideTheView) {
    ScreenShape shape = GetParam();
    constexpr float kSliver = 0.25f; // world units an edge-anchored sprite may reach past the view
    for (const std::string& level : levelScenes()) {
        SCOPED_TRACE(level);
        auto session = openLevel(level, shape);
        session->runFrames(2); // the edge placements run on the first frame
        host::Engine& engine = session->engine();
        const host::Camera* camera = engine.mainCamera();
        ASSERT_NE(camera, nullptr);
        host::Vec2 low = engine.screenToWorld({0.0f, 0.0f});
        host::Vec2 high = engine.screenToWorld(
            {static_cast<float>(shape.width), static_cast<float>(shape.height)});
        // The design area is whole in the view, whatever the shape.
        float designHalfWidth = camera->orthographicSize * camera->designAspect;
        host::Vec2 centre = camera->gameObject().position().xy();
        EXPECT_LE(low.x, centre.x - designHalfWidth + 1e-3f);
        EXPECT_GE(high.x, centre.x + designHalfWidth - 1e-3f);
        EXPECT_LE(low.y, centre.y - camera->orthographicSize + 1e-3f);
        EXPECT_GE(high.y, centre.y + camera->orthographicSize - 1e-3f);

        for (host::SpriteRenderer* sprite : engine.findAll<host::SpriteRenderer>()) {
            const host::GameObject& o = sprite->gameObject();
            if (!sprite->isActiveAndEnabled() || coversTheView(o)) continue;
            if (sprite->size.x == 0.0f && sprite->size.y == 0.0f) continue;
            Box b = spriteBox(*sprite);
            EXPECT_TRUE(b.left >= low.x - kSliver && b.right <= high.x + kSliver &&
                        b.bottom >= low.y - kSliver && b.top <= high.y + kSliver)
                << o.path() << " spans x " << b.left << ".." << b.right << ", y " << b.bottom
                << ".." << b.top << "; the view is x " << low.x << ".." << high.x << ", y " << low.y
                << ".." << high.y;
        }
    }
}

// The cover of the view: the background and the ground leave no bare strip at any edge.
TEST_P(ScreenFitting, TheBackgroundAndTheGroundCoverTheView) {
    ScreenShape shape = GetParam();
    std::vector<std::string> scenes = levelScenes();
    scenes.push_back("final");
    for (const std::string& level : scenes) {
        SCOPED_TRACE(level);
        auto session = openLevel(level, shape);
        session->runFrames(1);
        host::Engine& engine = session->engine();
        host::Vec2 low = engine.screenToWorld({0.0f, 0.0f});
        host::Vec2 high = engine.screenToWorld(
            {static_cast<float>(shape.width), static_cast<float>(shape.height)});
        host::GameObject* background = engine.findObject("Background");
        ASSERT_NE(background, nullptr);
        Box sky = spriteBox(*background->getComponent<host::SpriteRenderer>());
        EXPECT_TRUE(sky.left <= low.x && sky.right >= high.x && sky.bottom <= low.y &&
                    sky.top >= high.y)
            << "the background spans x " << sky.left << ".." << sky.right << ", y " << sky.bottom
            << ".." << sky.top;
        // Below the floor's top edge the ground's sprites reach both sides and the bottom.
        host::GameObject* floor = engine.findObject("Floor");
        if (!floor) floor = engine.findObject("Ground"); // the final scene's, without a sensor
        ASSERT_NE(floor, nullptr);
        Box ground{1e9f, 1e9f, -1e9f, -1e9f};
        std::vector<host::GameObject*> parts{floor};
        for (size_t i = 0; i < parts.size(); ++i) {
            for (host::GameObject* child : parts[i]->children())
                parts.push_back(child);
            if (auto* s = parts[i]->getComponent<host::SpriteRenderer>()) {
                Box b = spriteBox(*s);
                ground = {std::min(ground.left, b.left), std::min(ground.bottom, b.bottom),
                          std::max(ground.right, b.right), std::max(ground.top, b.top)};
            }
        }
        EXPECT_LE(ground.left, low.x);
        EXPECT_GE(ground.right, high.x);
        EXPECT_LE(ground.bottom, low.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenFitting, ::testing::ValuesIn(tossaro::kTestedScreens),
                         shapeName);

} // namespace
