// Cost of contacts in bulk: many bodies falling into one trigger area, timed in the engine beside a
// bare Box2D world of the same bodies whose listener only records the reports, and the unloading
// of a scene whose bodies all touch that area. Run with `make bench`; its table prints at exit.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "box2d_clone.hpp"
#include "host/content/type_registry.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/register.hpp"

namespace {

using bench::cloneWorld;
namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

double secondsSince(WallClock::time_point start) {
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

// The bodies sink at a steady speed, without gravity, in a grid of up to this many columns into a
// trigger area whose top is at y = 0. Slowly, so that Box2D does not move their broad-phase boxes
// every step: a fast fall costs Box2D itself time in proportion to the area's pairs per moved box,
// which would hide the engine's share.
constexpr int kColumns = 100;
constexpr float kColumnSpacing = 0.11f;
constexpr float kRowSpacing = 0.06f;
constexpr float kRadius = 0.025f;
constexpr float kSinkSpeed = 0.6f;
// 1.2 s of game time: the top row of 1000 bodies (0.63 up) has sunk 0.72 by its end.
constexpr int kWindowFrames = 72;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kStepSeconds = 0.02f; // the engine's fixed step
constexpr int kWindowSteps = kWindowFrames * 5 / 6;

int enters = 0; // onTriggerEnter calls the trigger area heard

/// What a game script that only notes its trigger's events does.
class EnterCounter final : public host::Component {
public:
    void onTriggerEnter(host::Collider&) override { ++enters; }
};

/// A scene of `bodies` small dynamic circles above (or, `inside`, already in) a trigger box.
std::string sceneJson(int bodies, bool inside) {
    std::string s = R"({"objects": [{"name": "Area", "position": [0, -10], "components": [)"
                    R"({"type": "BoxCollider", "size": [12, 20], "isTrigger": true},)"
                    R"({"type": "EnterCounter"}]})";
    const int columns = std::min(bodies, kColumns);
    for (int i = 0; i < bodies; ++i) {
        float x = (static_cast<float>(i % columns) - 0.5f * static_cast<float>(columns - 1)) *
                  kColumnSpacing;
        float y = (static_cast<float>(i / columns) + 1.5f) * kRowSpacing;
        if (inside) y = -y - 1.0f;
        s += R"(, {"name": "b)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x) +
             ", " + std::to_string(y) +
             R"(], "components": [{"type": "Rigidbody", "mass": 1, "gravityScale": 0, )"
             R"("velocity": [0, )" +
             std::to_string(inside ? 0.0f : -kSinkSpeed) +
             "]}, "
             R"({"type": "CircleCollider", "radius": )" +
             std::to_string(kRadius) + "}]}";
    }
    return s + "]}";
}

/// A content folder with the scenes of this benchmark, removed at exit.
class Content {
public:
    static constexpr int kEmpty = 0;
    static int falling(int bodies) { return bodies == 10 ? 1 : 2; }
    static int resting(int bodies) { return bodies == 1000 ? 3 : 4; }

    Content() {
        dir_ = fs::temp_directory_path() / ("tossaro-contact-bench-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "scene");
        write("empty", R"({"objects": []})");
        write("fall10", sceneJson(10, false));
        write("fall1000", sceneJson(1000, false));
        write("rest1000", sceneJson(1000, true));
        write("rest3000", sceneJson(3000, true));
        std::string list = R"({"scenes": [)";
        for (size_t i = 0; i < names_.size(); ++i)
            list += (i ? ", " : "") + std::string("\"content/scene/") + names_[i] + ".scene\"";
        std::ofstream(dir_ / "scenes.json") << list << "]}";
        host::registerHostTypes();
        host::types().component<EnterCounter>("EnterCounter");
    }
    ~Content() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string dir() const { return dir_.string(); }

private:
    void write(const std::string& name, const std::string& json) {
        std::ofstream(dir_ / "scene" / (name + ".scene")) << json;
        names_.push_back(name);
    }
    fs::path dir_;
    std::vector<std::string> names_;
};

Content& content() {
    static Content c;
    return c;
}

/// An engine that has run the first frame of the scene.
std::unique_ptr<host::Engine> engineWith(int scene) {
    host::EngineConfig config;
    config.contentDir = content().dir();
    auto e = std::make_unique<host::Engine>(config);
    e->loadScene(scene);
    e->frame(kFrameSeconds);
    return e;
}

/// Records Box2D's reports and nothing more.
class RecordingListener final : public b2ContactListener {
public:
    std::vector<std::pair<b2Fixture*, b2Fixture*>> begun, ended;
    void BeginContact(b2Contact* c) override {
        begun.emplace_back(c->GetFixtureA(), c->GetFixtureB());
    }
    void EndContact(b2Contact* c) override {
        ended.emplace_back(c->GetFixtureA(), c->GetFixtureB());
    }
};

// Figures for the table at exit, in µs; negative: did not run.
double engineEnterUs[2] = {-1, -1}, rawEnterUs[2] = {-1, -1};
double unloadUs[2] = {-1, -1};
double rawUnloadUs[2] = {-1, -1};

int sizeIndex(int bodies) {
    return bodies == 10 || bodies == 1000 ? 0 : 1;
}

void engineEnter(benchmark::State& state, int bodies) {
    std::unique_ptr<host::Engine> engine;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.reset();
        engine = engineWith(Content::falling(bodies));
        enters = 0;
        state.ResumeTiming();
        auto start = WallClock::now();
        for (int f = 0; f < kWindowFrames; ++f)
            engine->frame(kFrameSeconds);
        double window = secondsSince(start);
        state.SetIterationTime(window);
        seconds += window;
        if (enters != bodies) {
            state.SkipWithError(("the area heard " + std::to_string(enters) + " of " +
                                 std::to_string(bodies) + " bodies enter")
                                    .c_str());
            return;
        }
    }
    double us = 1e6 * seconds / (static_cast<double>(state.iterations()) * kWindowFrames);
    state.counters["frame_us"] = us;
    (bodies == 10 ? engineEnterUs[1] : engineEnterUs[0]) = us;
}

// The same window of game time on a copy of the engine's world taken at the window's start.
void rawEnter(benchmark::State& state, int bodies) {
    std::unique_ptr<host::Engine> source = engineWith(Content::falling(bodies));
    b2World& sourceWorld = source->physics().raw();
    std::unique_ptr<b2World> world;
    RecordingListener listener;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        world = cloneWorld(sourceWorld);
        listener = RecordingListener{};
        world->SetContactListener(&listener);
        state.ResumeTiming();
        auto start = WallClock::now();
        for (int i = 0; i < kWindowSteps; ++i)
            world->Step(kStepSeconds, 8, 3);
        double window = secondsSince(start);
        state.SetIterationTime(window);
        seconds += window;
        if (listener.begun.size() != static_cast<size_t>(bodies)) {
            state.SkipWithError("not every body entered the area");
            return;
        }
    }
    double us = 1e6 * seconds / (static_cast<double>(state.iterations()) * kWindowFrames);
    state.counters["frame_us"] = us;
    (bodies == 10 ? rawEnterUs[1] : rawEnterUs[0]) = us;
}

// Leaving a scene whose bodies all touch the trigger area for an empty one: the frame that does it.
void unload(benchmark::State& state, int bodies) {
    std::unique_ptr<host::Engine> engine;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.reset();
        engine = engineWith(Content::resting(bodies));
        engine->frame(kFrameSeconds); // a fixed step or two: the pairs begin
        engine->frame(kFrameSeconds);
        size_t pairs = engine->physics().raw().GetContactCount();
        engine->loadScene(Content::kEmpty);
        state.ResumeTiming();
        auto start = WallClock::now();
        engine->frame(kFrameSeconds);
        double took = secondsSince(start);
        state.SetIterationTime(took);
        seconds += took;
        if (pairs < static_cast<size_t>(bodies)) {
            state.SkipWithError("the bodies do not touch the area");
            return;
        }
    }
    double us = 1e6 * seconds / static_cast<double>(state.iterations());
    state.counters["unload_us"] = us;
    unloadUs[sizeIndex(bodies)] = us;
}

// The reference: a copy of the same world (its pairs begun) with every body destroyed in Box2D
// alone. Box2D's own cost grows faster than the bodies here (each body's fat box overlaps some
// forty others, and a few thousand bodies' contacts no longer fit the caches).
void rawUnload(benchmark::State& state, int bodies) {
    std::unique_ptr<host::Engine> source = engineWith(Content::resting(bodies));
    source->frame(kFrameSeconds);
    source->frame(kFrameSeconds);
    b2World& sourceWorld = source->physics().raw();
    std::unique_ptr<b2World> world;
    RecordingListener listener;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        world = cloneWorld(sourceWorld);
        world->SetContactListener(&listener);
        world->Step(kStepSeconds, 8, 3); // the clone's pairs begin
        std::vector<b2Body*> all;
        for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
            all.push_back(b);
        state.ResumeTiming();
        auto start = WallClock::now();
        for (b2Body* b : all)
            world->DestroyBody(b);
        double took = secondsSince(start);
        state.SetIterationTime(took);
        seconds += took;
    }
    double us = 1e6 * seconds / static_cast<double>(state.iterations());
    state.counters["unload_us"] = us;
    rawUnloadUs[sizeIndex(bodies)] = us;
}

/// Prints the ratios once every benchmark has run (this file does not own main()).
struct Table {
    ~Table() {
        if (engineEnterUs[0] < 0 && engineEnterUs[1] < 0 && unloadUs[0] < 0 && unloadUs[1] < 0)
            return;
        std::printf("\nContacts (per frame of %.0f ms; the area hears every enter):\n",
                    1e3 * kFrameSeconds);
        const char* names[2] = {"1000 bodies entering one trigger",
                                "10 bodies entering one trigger"};
        for (int i = 0; i < 2; ++i)
            if (engineEnterUs[i] > 0 && rawEnterUs[i] > 0)
                std::printf("  %-34s engine %8.2f us per frame   raw Box2D, recording listener "
                            "%8.2f us   ratio %.2fx\n",
                            names[i], engineEnterUs[i], rawEnterUs[i],
                            engineEnterUs[i] / rawEnterUs[i]);
        if (unloadUs[0] > 0 && unloadUs[1] > 0)
            std::printf("  %-34s %8.3f / %8.3f ms   ratio %.2f (3 is linear)\n",
                        "unload 1000 / 3000 bodies", unloadUs[0] / 1e3, unloadUs[1] / 1e3,
                        unloadUs[1] / unloadUs[0]);
        if (rawUnloadUs[0] > 0 && rawUnloadUs[1] > 0)
            std::printf("  %-34s %8.3f / %8.3f ms   ratio %.2f (Box2D's own growth)\n",
                        "  raw Box2D destroying the same", rawUnloadUs[0] / 1e3,
                        rawUnloadUs[1] / 1e3, rawUnloadUs[1] / rawUnloadUs[0]);
        for (int i = 0; i < 2; ++i)
            if (unloadUs[i] > 0 && rawUnloadUs[i] > 0)
                std::printf("  %-34s engine %8.3f ms   raw Box2D %8.3f ms   ratio %.2fx\n",
                            i == 0 ? "unload 1000 bodies" : "unload 3000 bodies", unloadUs[i] / 1e3,
                            rawUnloadUs[i] / 1e3, unloadUs[i] / rawUnloadUs[i]);
    }
} table;

struct Registration {
    Registration() {
        for (int bodies : {10, 1000}) {
            std::string n = std::to_string(bodies);
            benchmark::RegisterBenchmark(("BM_EngineTriggerEnter/" + n).c_str(), engineEnter,
                                         bodies)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_RawBox2dTriggerEnter/" + n).c_str(), rawEnter, bodies)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
        for (int bodies : {1000, 3000}) {
            benchmark::RegisterBenchmark(("BM_UnloadScene/" + std::to_string(bodies)).c_str(),
                                         unload, bodies)
                ->UseManualTime()
                ->Iterations(30)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_RawBox2dUnload/" + std::to_string(bodies)).c_str(),
                                         rawUnload, bodies)
                ->UseManualTime()
                ->Iterations(30)
                ->Unit(benchmark::kMicrosecond);
        }
    }
} registration;

} // namespace
