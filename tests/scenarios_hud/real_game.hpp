#pragma once
// The game's own content, played through the session a player uses: clicks where the player
// sees a button, keys, the recorded winning swipe of a level, and trace lookups.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/input_script.hpp"
#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "game/ui_holder.hpp"
#include "host/loop/engine.hpp"
#include "host/services/ads.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"
#include "support/trace_lines.hpp"

namespace real {

using nlohmann::json;
using tossaro::GameManager;
using tossaro::Session;

class RealGame : public ::testing::Test {
public:
    std::unique_ptr<Session> session;

    /// Opens a scene of the game by name and runs its first frame; no advert ever fills, so no
    /// overlay covers the level unless a test shows one itself.
    void open(const std::string& scene, const std::string& language = "en",
              const std::string& dataDir = "", const std::string& picturesDir = "") {
        tossaro::SessionConfig c;
        c.language = language;
        c.dataDir = dataDir;
        c.picturesDir = picturesDir;
        session = std::make_unique<Session>(c);
        host::AdSettings noFill = engine().ads().settings();
        noFill.fillRate = 0.0f;
        engine().ads().configure(noFill);
        ASSERT_TRUE(session->openScene(scene)) << scene;
        session->runFrames(1);
        ASSERT_EQ(engine().activeSceneName(), scene) << engine().lastLoadError();
    }

    host::Engine& engine() { return session->engine(); }
    GameManager& gm() { return *GameManager::Instance; }
    tossaro::UIHolder& ui() { return *gm().uiHolder; }

    /// Presses and releases a widget at its centre, as the player would, then runs two frames.
    void click(host::Component& widget) {
        host::Engine& e = engine();
        auto* rect = widget.gameObject().getComponent<host::RectWidget>();
        ASSERT_NE(rect, nullptr) << widget.gameObject().path();
        host::Vec2 c = host::ui::widgetRect(*rect, e.screenWidth(), e.screenHeight()).centre();
        host::Vec2 px = c * host::ui::scaleFactor(e.screenWidth(), e.screenHeight());
        uint64_t f = session->frame();
        session->input().add(tossaro::pointerAtScreen(f, host::InputEvent::Type::Press, px));
        session->input().add(tossaro::pointerAtScreen(f + 1, host::InputEvent::Type::Release, px));
        session->runFrames(2);
    }
    void pressKey(host::Key key) {
        uint64_t f = session->frame();
        session->input().add(tossaro::keyAt(f, host::InputEvent::Type::KeyDown, key));
        session->input().add(tossaro::keyAt(f + 1, host::InputEvent::Type::KeyUp, key));
        session->runFrames(2);
    }
    /// A tap in the middle of the screen (starts a level from its start menu).
    void tap() {
        host::Vec2 mid{engine().screenWidth() * 0.5f, engine().screenHeight() * 0.5f};
        uint64_t f = session->frame();
        session->input().add(tossaro::pointerAtScreen(f, host::InputEvent::Type::Press, mid));
        session->input().add(tossaro::pointerAtScreen(f + 1, host::InputEvent::Type::Release, mid));
        session->runFrames(2);
    }
    /// Starts the level and runs until its start menu has slid away and play has begun.
    void startAndWaitForPlay() {
        tap();
        ASSERT_TRUE(session->runUntil([&] { return gm().IsStarted() && gm().CanThrow(); }, 600));
        session->runFrames(90);
    }
    /// The throwing swipe of the level's recorded solution, played from the next frame.
    void recordedSwipe() {
        std::vector<tossaro::ScriptedEvent> events = tossaro::loadInputScript(
            std::string(TOSSARO_CONTENT_DIR) + "/solution/" + engine().activeSceneName() + ".json");
        uint64_t first = 0;
        for (const auto& ev : events)
            if (ev.event.type == host::InputEvent::Type::Press) first = ev.frame; // the last press
        uint64_t at = session->frame();
        for (tossaro::ScriptedEvent ev : events)
            if (ev.frame >= first) {
                ev.frame = ev.frame - first + at;
                session->input().add(ev);
            }
    }
    std::vector<json> lines(const std::string& kind) {
        return testing_support::traceLinesOfKind(session->trace().lines(), kind);
    }
    std::vector<std::string> clips() {
        std::vector<std::string> out;
        for (const json& j : lines("sound"))
            out.push_back(j["clip"].get<std::string>());
        return out;
    }
    int count(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<int>(std::count(v.begin(), v.end(), s));
    }
};

} // namespace real
