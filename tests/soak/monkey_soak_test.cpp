// Random play of every scene of the scene list under the sanitizer build: a seeded monkey
// presses, drags and releases (half of its presses on the throwable, so it also throws),
// touches with up to three fingers, presses R, C, Space, Escape and the digits and the right
// button; every second of play is drawn off-screen. A sanitizer report aborts the program; beyond
// that, no error line may reach the log and the same seed must give the same trace, byte for byte.
//
// The bounded run plays ten seconds of each scene. With TOSSARO_SOAK_SECONDS set, the
// long run plays every scene over and over with fresh seeds for that many seconds.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "host/content/content_library.hpp"
#include "support/temp_dir.hpp"
#include "support/trace_lines.hpp"
#include "throwing/drag_object.hpp"

namespace {

using host::InputEvent;
using Type = host::InputEvent::Type;

/// PCG32 (XSH RR): a small generator whose sequence is the same on every machine and compiler.
class Pcg32 {
public:
    explicit Pcg32(uint64_t seed, uint64_t stream = 54) : inc_((stream << 1u) | 1u) {
        next();
        state_ += seed;
        next();
    }
    uint32_t next() {
        uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    /// In [0, 1).
    double unit() { return next() * (1.0 / 4294967296.0); }
    /// In [lo, hi).
    float between(float lo, float hi) { return lo + static_cast<float>(unit()) * (hi - lo); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    bool chance(double p) { return unit() < p; }

private:
    uint64_t state_ = 0;
    uint64_t inc_;
};

// Chances per frame. A press lasts some ten frames of dragging on average, so the monkey is
// pressing about a third of the time.
constexpr double kPressChance = 0.05;
constexpr double kReleaseChance = 0.1;
constexpr double kTouchChance = 0.01;
constexpr double kKeyChance = 0.015;
constexpr double kRightButtonChance = 0.005;
constexpr float kOffScreenShare = 0.1f; // positions up to this share of the screen outside it
constexpr float kDragStepPixels = 60.0f;
constexpr int kMaxTouches = 3;
constexpr int kDrawEveryFrames = 60;

constexpr host::Key kKeys[] = {
    host::Key::R,     host::Key::Escape, host::Key::C,    host::Key::Space,
    host::Key::Num1,  host::Key::Num2,   host::Key::Num3, host::Key::Num4,
    host::Key::Num5,  host::Key::Num6,   host::Key::Num7, host::Key::Left,
    host::Key::Right, host::Key::Up,     host::Key::Down, host::Key::Enter};

class Monkey {
public:
    Monkey(tossaro::Session& session, uint64_t seed) : s_(session), rng_(seed) {}

    /// Queues this frame's events and runs the frame.
    void step() {
        uint64_t f = s_.frame();
        pointer(f);
        touches(f);
        if (rng_.chance(kKeyChance)) {
            host::Key k = kKeys[rng_.below(static_cast<int>(std::size(kKeys)))];
            s_.input().add(tossaro::keyAt(f, Type::KeyDown, k));
            s_.input().add(tossaro::keyAt(f + 1 + rng_.below(4), Type::KeyUp, k));
        }
        if (rng_.chance(kRightButtonChance)) {
            host::Vec2 p = anywhere();
            s_.input().add(tossaro::pointerAtScreen(f, Type::RightDown, p));
            s_.input().add(tossaro::pointerAtScreen(f + 1 + rng_.below(10), Type::RightUp, p));
        }
        s_.runFrames(1);
    }

private:
    host::Vec2 screen() const {
        return {static_cast<float>(s_.engine().screenWidth()),
                static_cast<float>(s_.engine().screenHeight())};
    }
    host::Vec2 anywhere() {
        host::Vec2 size = screen();
        return {rng_.between(-kOffScreenShare, 1.0f + kOffScreenShare) * size.x,
                rng_.between(-kOffScreenShare, 1.0f + kOffScreenShare) * size.y};
    }
    host::Vec2 near(host::Vec2 p) {
        return {p.x + rng_.between(-kDragStepPixels, kDragStepPixels),
                p.y + rng_.between(-kDragStepPixels, kDragStepPixels)};
    }
    /// Where the player would press to throw: the first throwable on screen, if any.
    std::optional<host::Vec2> throwable() {
        tossaro::DragObject* d = s_.engine().findFirst<tossaro::DragObject>();
        if (!d) return std::nullopt;
        host::Vec3 p = d->gameObject().position();
        return s_.engine().worldToScreen({p.x, p.y});
    }

    void pointer(uint64_t f) {
        if (mouse_) {
            if (rng_.chance(kReleaseChance)) {
                s_.input().add(tossaro::pointerAtScreen(f, Type::Release, *mouse_));
                mouse_.reset();
            } else {
                mouse_ = near(*mouse_);
                s_.input().add(tossaro::pointerAtScreen(f, Type::Move, *mouse_));
            }
        } else if (rng_.chance(kPressChance)) {
            std::optional<host::Vec2> aim = rng_.chance(0.5) ? throwable() : std::nullopt;
            mouse_ = aim ? *aim : anywhere();
            s_.input().add(tossaro::pointerAtScreen(f, Type::Press, *mouse_));
        }
    }

    void touches(uint64_t f) {
        auto touch = [&](Type type, int id, host::Vec2 p) {
            tossaro::ScriptedEvent e = tossaro::pointerAtScreen(f, type, p);
            e.event.touchId = id;
            s_.input().add(e);
        };
        for (auto it = fingers_.begin(); it != fingers_.end();) {
            if (rng_.chance(kReleaseChance)) {
                touch(Type::TouchUp, it->first, it->second);
                it = fingers_.erase(it);
            } else {
                it->second = near(it->second);
                touch(Type::TouchMove, it->first, it->second);
                ++it;
            }
        }
        if (static_cast<int>(fingers_.size()) < kMaxTouches && rng_.chance(kTouchChance)) {
            int id = rng_.below(kMaxTouches);
            if (!fingers_.count(id)) {
                host::Vec2 p = anywhere();
                fingers_[id] = p;
                touch(Type::TouchDown, id, p);
            }
        }
    }

    tossaro::Session& s_;
    Pcg32 rng_;
    std::optional<host::Vec2> mouse_;
    std::map<int, host::Vec2> fingers_;
};

std::vector<std::string> sceneNames() {
    host::ContentLibrary content(TOSSARO_CONTENT_DIR);
    content.loadSceneList();
    std::vector<std::string> names;
    for (const host::SceneEntry& e : content.scenes())
        names.push_back(e.name);
    return names;
}

struct Play {
    std::vector<std::string> trace;
    int frames = 0;
};

/// Plays one scene with one seed until the frame limit or the game asks to quit (a player who
/// confirmed the quit dialog), with the state line at the end.
Play play(const std::string& scene, uint64_t seed, int frames) {
    testing_support::TempDir temp;
    tossaro::SessionConfig config;
    config.seed = seed;
    config.picturesDir = temp.str() + "/pictures"; // the camera button saves screenshots
    tossaro::Session s(config);
    EXPECT_TRUE(s.openScene(scene)) << scene;
    Monkey monkey(s, seed);
    Play out;
    host::RgbImage screen;
    for (; out.frames < frames && !s.engine().quitRequested(); ++out.frames) {
        monkey.step();
        // The drawing code sees what the monkey made of the scene now and then.
        if (out.frames % kDrawEveryFrames == 0) s.renderPixels(screen);
    }
    s.writeState();
    out.trace = s.trace().lines();
    return out;
}

/// The error lines of a trace, each with its frame.
std::vector<std::string> errorLines(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    for (const nlohmann::json& line : testing_support::traceLinesOfKind(trace, "log"))
        if (line["level"] == "error")
            out.push_back("frame " + line["frame"].dump() + ": " + line["text"].get<std::string>());
    return out;
}

constexpr int kBoundedFrames = 600; // per scene: ten seconds of play, time for throws to settle
constexpr int kLongFrames = 3600;   // per scene and seed in the long run
constexpr uint64_t kSeed = 20261224;

TEST(MonkeySoak, EveryScenePlaysWithoutAnErrorLine) {
    std::vector<std::string> scenes = sceneNames();
    ASSERT_GE(scenes.size(), 3u);
    for (size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(scenes[i]);
        Play p = play(scenes[i], kSeed + i, kBoundedFrames);
        EXPECT_GT(p.frames, 0);
        EXPECT_EQ(errorLines(p.trace), std::vector<std::string>{});
    }
}

TEST(MonkeySoak, TheSameSeedGivesTheSameTrace) {
    const std::string scene = "level03";
    Play first = play(scene, kSeed, kBoundedFrames);
    Play again = play(scene, kSeed, kBoundedFrames);
    ASSERT_EQ(first.trace.size(), again.trace.size());
    for (size_t i = 0; i < first.trace.size(); ++i)
        ASSERT_EQ(first.trace[i], again.trace[i]) << "line " << i;
    // The input reaches the game: another seed plays differently.
    EXPECT_NE(play(scene, kSeed + 1, kBoundedFrames).trace, first.trace);
}

TEST(MonkeySoak, LongRun) {
    const char* seconds = std::getenv("TOSSARO_SOAK_SECONDS");
    if (!seconds || std::atoi(seconds) <= 0) GTEST_SKIP() << "set TOSSARO_SOAK_SECONDS (make soak)";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    std::vector<std::string> scenes = sceneNames();
    long frames = 0;
    for (uint64_t round = 0; std::chrono::steady_clock::now() < end; ++round) {
        for (size_t i = 0; i < scenes.size() && std::chrono::steady_clock::now() < end; ++i) {
            uint64_t seed = kSeed + 1000 * (round + 1) + i;
            SCOPED_TRACE(scenes[i] + " seed " + std::to_string(seed));
            Play p = play(scenes[i], seed, kLongFrames);
            frames += p.frames;
            ASSERT_EQ(errorLines(p.trace), std::vector<std::string>{});
        }
    }
    std::printf("monkey soak: %ld frames\n", frames);
}

} // namespace
