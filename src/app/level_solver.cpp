#include "app/level_solver.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/physics/components.hpp"
#include "throwing/drag_object.hpp"

namespace tossaro {

namespace {

using Type = host::InputEvent::Type;

constexpr uint64_t kStartPress = 5;
constexpr float kPi = 3.14159265f;

std::unique_ptr<Session> open(const std::string& scene, const std::string& contentDir,
                              const std::vector<ScriptedEvent>& events) {
    SessionConfig c;
    c.contentDir = contentDir;
    auto s = std::make_unique<Session>(c);
    if (!s->openScene(scene)) return nullptr;
    for (const ScriptedEvent& e : events)
        s->input().add(e);
    return s;
}

bool won(const GameManager* gm) {
    return gm && gm->checkCount > 0 && gm->countCheck == gm->checkCount;
}

// The throwable that waits on the platform: the last spawned one that is not counted yet.
DragObject* waiting(GameManager& gm) {
    for (auto it = gm.GOHolder.rbegin(); it != gm.GOHolder.rend(); ++it)
        if (host::GameObject* o = it->get())
            if (DragObject* d = o->getComponentInChildren<DragObject>(true); d && !d->isStaticed)
                return d;
    return nullptr;
}

// Runs until the next throwable lies still on the platform and may be thrown; the frame, or -1.
int settle(Session& s, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        s.runFrames(1);
        GameManager* gm = GameManager::Instance.get();
        if (!gm || !gm->IsStarted() || !gm->CanThrow()) continue;
        DragObject* d = waiting(*gm);
        if (!d || !d->rb) continue;
        if (d->rb->velocity().length() < 0.05f && std::abs(d->rb->angularVelocity()) < 1.0f)
            return static_cast<int>(s.frame());
    }
    return -1;
}

void addSwipe(std::vector<ScriptedEvent>& out, uint64_t frame, host::Vec2 from, host::Vec2 to) {
    out.push_back(pointerAt(frame, Type::Press, from));
    for (int i = 1; i <= 3; ++i)
        out.push_back(pointerAt(frame + 2 * static_cast<uint64_t>(i), Type::Move,
                                host::lerp(from, to, static_cast<float>(i) / 3.0f)));
    out.push_back(pointerAt(frame + 8, Type::Release, to));
}

struct Candidate {
    float angleDeg;
    float length;
};

std::vector<Candidate> candidates() {
    std::vector<Candidate> out;
    // Likely throws first: up and to the right, a middling drag.
    for (float length : {2.0f, 5.0f, 0.8f})
        for (float a = 45.0f; a <= 85.0f; a += 2.5f) {
            out.push_back({a, length});
            if (a > 45.0f) out.push_back({90.0f - a, length});
        }
    for (float length : {2.0f, 5.0f})
        for (float a = 92.5f; a <= 135.0f; a += 2.5f)
            out.push_back({a, length});
    return out;
}

} // namespace

int replayWinFrame(const std::string& scene, const std::vector<ScriptedEvent>& events,
                   int maxFrames, const std::string& contentDir) {
    auto s = open(scene, contentDir, events);
    if (!s) return -1;
    for (int i = 0; i < maxFrames; ++i) {
        s->runFrames(1);
        if (won(GameManager::Instance.get())) return static_cast<int>(s->frame());
    }
    return -1;
}

std::optional<Solution> solveLevel(const std::string& scene, const SolverOptions& options) {
    Solution solution;
    solution.events.push_back(pointerAtScreen(kStartPress, Type::Press, {270, 480}));
    solution.events.push_back(pointerAtScreen(kStartPress + 1, Type::Release, {270, 480}));
    for (int throwIndex = 0; throwIndex < 8; ++throwIndex) {
        // Replay what is known so far and wait for the next throwable.
        auto s = open(scene, options.contentDir, solution.events);
        if (!s) return std::nullopt;
        // Past the last known input, and past the count it earned.
        s->runFrames(static_cast<int>(solution.events.back().frame) + 1);
        s->runUntil(
            [throwIndex] {
                GameManager* g = GameManager::Instance.get();
                return g && g->countCheck >= throwIndex;
            },
            options.maxFramesPerThrow);
        int ready = settle(*s, options.settleFrames);
        GameManager* gm = GameManager::Instance.get();
        if (ready < 0 || !gm) return std::nullopt;
        int counted = gm->countCheck;
        DragObject* d = waiting(*gm);
        host::Vec2 grip = d->gripPoint().xy();
        uint64_t pressFrame = static_cast<uint64_t>(ready) + 2;

        bool found = false;
        for (const Candidate& c : candidates()) {
            ++solution.trials;
            std::vector<ScriptedEvent> trial = solution.events;
            host::Vec2 dir{std::cos(c.angleDeg * kPi / 180.0f),
                           std::sin(c.angleDeg * kPi / 180.0f)};
            addSwipe(trial, pressFrame, grip, grip + dir * c.length);
            auto t = open(scene, options.contentDir, trial);
            t->runFrames(static_cast<int>(pressFrame));
            // A reset brings the count back to 0, so "more than before" means this throw counted.
            bool counts = t->runUntil(
                [counted] {
                    GameManager* g = GameManager::Instance.get();
                    return g && (won(g) || g->countCheck > counted);
                },
                options.maxFramesPerThrow);
            GameManager* g = GameManager::Instance.get();
            if (!counts || !g || g->countCheck <= counted) continue;
            solution.events = trial;
            if (won(g)) {
                solution.winFrame = static_cast<int>(t->frame());
                return solution;
            }
            found = true;
            break;
        }
        if (!found) return std::nullopt;
    }
    return std::nullopt;
}

std::string inputScriptJson(const std::vector<ScriptedEvent>& events) {
    auto typeName = [](Type t) {
        switch (t) {
        case Type::Press:
            return "press";
        case Type::Move:
            return "move";
        case Type::Release:
            return "release";
        case Type::TouchDown:
            return "touch_down";
        case Type::TouchMove:
            return "touch_move";
        case Type::TouchUp:
            return "touch_up";
        case Type::KeyDown:
            return "key_down";
        case Type::KeyUp:
            return "key_up";
        case Type::RightDown:
            return "right_down";
        case Type::RightUp:
            return "right_up";
        }
        return "move";
    };
    std::string out = "[\n";
    for (size_t i = 0; i < events.size(); ++i) {
        const ScriptedEvent& e = events[i];
        nlohmann::ordered_json j;
        j["frame"] = e.frame;
        j["type"] = typeName(e.event.type);
        auto round = [](float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; };
        if (e.screen) {
            j["x"] = round(e.screen->x);
            j["y"] = round(e.screen->y);
        }
        if (e.world) {
            j["wx"] = round(e.world->x);
            j["wy"] = round(e.world->y);
        }
        if (e.event.type == Type::KeyDown || e.event.type == Type::KeyUp)
            j["key"] = host::keyName(e.event.key);
        out += "  " + j.dump() + (i + 1 < events.size() ? ",\n" : "\n");
    }
    return out + "]\n";
}

} // namespace tossaro
