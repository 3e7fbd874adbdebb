// The real binary killed with SIGKILL at random moments while it finishes levels and flips the
// option menu's switches: afterwards the settings file is whole and every setting whose write had
// returned reads back.
//
// A setting's trace line is written right after its write has returned, so every traced value
// was committed. The kill can fall between a commit and its trace line: then the file may hold
// the run's next write as well, exactly the one the script makes next (a switch flipped once
// more, the level index raised), and nothing else.
//
// By default a few seconds of kills; TOSSARO_SOAK_SECONDS=N keeps killing for N seconds
// (ctest -L soak), TOSSARO_DURABILITY_SEED=N picks other moments.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "app/input_script.hpp"
#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "game/ui_holder.hpp"
#include "host/store/analytics_queue.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"
#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using Settings = std::map<std::string, int64_t>;

constexpr int kKills = 20;             // without TOSSARO_SOAK_SECONDS
constexpr int kSwitchFlips = 24;       // per script, Sound and Vibrate in turn
constexpr const char* kAds = "fill=0"; // no advert covers the next level
// Levels whose next scene is a level too, so the option menu is there after the finish.
const std::vector<std::string> kLevels = {"level02", "level05", "level09"};

std::optional<long> envNumber(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::strtol(v, nullptr, 10);
}

/// One scripted run of the binary and what an uninterrupted run of it stores.
struct Script {
    std::string scene;
    fs::path input;
    uint64_t frames = 0;
    std::vector<std::pair<std::string, int64_t>> writes; // in order, from an uninterrupted run
    // From its start, from its first write (the level index) and from its second (the first
    // switch) to its last write: how long a kill may wait after each.
    Clock::duration sinceStart{}, sinceFirstWrite{}, sinceSecondWrite{};
    int64_t level = 0; // the level's number, which its finish stores
};

std::vector<std::pair<std::string, int64_t>> settingLines(const std::vector<std::string>& lines) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const std::string& l : lines) {
        json j = json::parse(l, nullptr, false);
        if (j.is_object() && j.value("kind", "") == "setting")
            out.emplace_back(j["key"].get<std::string>(), j["value"].get<int64_t>());
    }
    return out;
}

/// The trace's whole lines: a kill can leave the last one cut short.
std::vector<std::string> wholeLines(const fs::path& trace) {
    std::string text = testing_support::slurp(trace.string());
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

/// Drives the game in process to learn where and when to click, and writes the same events as
/// an input file for the binary: the level's recorded win, its finish button, then in the next
/// level the gear and the two switches.
class ScriptBuilder {
public:
    /// A fresh run on a fresh data folder, as the reference run of the binary has.
    void build(Script& script, const fs::path& inputFile) {
        testing_support::TempDir data;
        tossaro::SessionConfig config;
        config.dataDir = data.str();
        session_.reset(); // one run at a time: a new engine resets the run-wide state
        session_ = std::make_unique<tossaro::Session>(config);
        events_ = json::array();
        host::AdSettings ads;
        std::string error;
        ASSERT_TRUE(tossaro::loadAdSettings(config.contentDir, ads, error)) << error;
        ASSERT_TRUE(ads.parse(kAds, error)) << error;
        session_->engine().ads().configure(ads);
        tossaro::Session& s = *session_;
        ASSERT_TRUE(s.openScene(script.scene));
        add(json::parse(testing_support::slurp(std::string(TOSSARO_CONTENT_DIR) + "/solution/" +
                                               script.scene + ".json")));
        ASSERT_TRUE(s.runUntil([&] { return visible(ui().FinishLevel.get()); }, 3600))
            << script.scene << " was not won";
        s.runFrames(90); // the win card slides in
        click(*ui().FinishLevel);
        ASSERT_TRUE(s.runUntil([&] { return s.engine().activeSceneName() != script.scene; }, 60));
        s.runFrames(2);
        tap();
        ASSERT_TRUE(
            s.runUntil([&] { return gm().IsStarted() && visible(ui().SettingButton.get()); }, 600));
        s.runFrames(90);
        click(*ui().SettingButton);
        s.runFrames(90); // the option menu slides in
        for (int i = 0; i < kSwitchFlips; ++i) {
            click(i % 2 ? *ui().Vibrate : *ui().Sound);
            s.runFrames(2);
        }
        s.runFrames(10);
        script.frames = s.frame();
        std::ofstream(inputFile) << events_.dump(1);
        script.input = inputFile;
        session_.reset();
    }

private:
    tossaro::GameManager& gm() { return *tossaro::GameManager::Instance; }
    tossaro::UIHolder& ui() { return *gm().uiHolder; }
    static bool visible(host::Component* c) { return c && c->gameObject().activeInHierarchy(); }

    void add(const json& events) {
        for (const json& e : events)
            events_.push_back(e);
        for (const tossaro::ScriptedEvent& e : tossaro::parseInputScript(events.dump(), "script"))
            session_->input().add(e);
    }
    void pressAt(host::Vec2 px) {
        uint64_t f = session_->frame();
        add(json::array({{{"frame", f}, {"type", "press"}, {"x", px.x}, {"y", px.y}},
                         {{"frame", f + 1}, {"type", "release"}, {"x", px.x}, {"y", px.y}}}));
        session_->runFrames(2);
    }
    void click(host::Component& widget) {
        host::Engine& e = session_->engine();
        auto* rect = widget.gameObject().getComponent<host::RectWidget>();
        ASSERT_NE(rect, nullptr) << widget.gameObject().path();
        host::Vec2 c = host::ui::widgetRect(*rect, e.screenWidth(), e.screenHeight()).centre();
        pressAt(c * host::ui::scaleFactor(e.screenWidth(), e.screenHeight()));
    }
    void tap() {
        host::Engine& e = session_->engine();
        pressAt({e.screenWidth() * 0.5f, e.screenHeight() * 0.5f});
    }

    std::unique_ptr<tossaro::Session> session_;
    json events_ = json::array();
};

/// Starts the binary on `script` without waiting for it.
pid_t start(const Script& script, const fs::path& dataDir, const fs::path& trace) {
    std::vector<std::string> args = {TOSSARO_BINARY, "--headless",
                                     "--data-dir",   dataDir.string(),
                                     "--scene",      script.scene,
                                     "--input",      script.input.string(),
                                     "--trace",      trace.string(),
                                     "--frames",     std::to_string(script.frames),
                                     "--ads",        kAds};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return rc == 0 ? pid : -1;
}

/// The settings table and the integrity report, read as the next start of the game would.
struct FileState {
    std::string integrity;
    Settings settings;
    int64_t queued = -1;
};

FileState readFile(const fs::path& file) {
    FileState state;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        state.integrity = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return state;
    }
    sqlite3_busy_timeout(db, 5000);
    auto each = [&](const char* sql, auto row) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                row(s);
        sqlite3_finalize(s);
    };
    each("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
        state.integrity += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    });
    each("SELECT key, value FROM settings", [&](sqlite3_stmt* s) {
        state.settings[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
            sqlite3_column_int64(s, 1);
    });
    each("SELECT COUNT(*) FROM analytics_queue",
         [&](sqlite3_stmt* s) { state.queued = sqlite3_column_int64(s, 0); });
    sqlite3_close(db);
    return state;
}

/// Waits until the run's trace shows `writes` setting writes, or the run has ended (it is left to
/// be reaped by the caller).
std::optional<Clock::time_point> waitForWrites(pid_t pid, const fs::path& trace, size_t writes) {
    while (settingLines(wholeLines(trace)).size() < writes) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid != 0)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return Clock::now();
}

/// The value the script's next write stores for `key`, given what the file holds: a switch flips
/// (an absent one turns on), the level index keeps the larger of the stored and the level's.
int64_t nextValue(const std::string& key, std::optional<int64_t> stored, int64_t level) {
    if (key == "LevelIndex") return stored ? std::max(*stored, level) : level;
    return stored ? 1 - *stored : 1;
}

TEST(KillNine, EveryCommittedSettingReadsBackAndTheFileStaysWhole) {
    const std::optional<long> soakSeconds = envNumber("TOSSARO_SOAK_SECONDS");
    const uint64_t seed =
        static_cast<uint64_t>(envNumber("TOSSARO_DURABILITY_SEED").value_or(20261224));
    testing_support::TempDir work;

    // The scripts, and what an uninterrupted run of each stores: the same as in process, so the
    // binary really reaches the switches and the finish button.
    std::vector<Script> scripts;
    {
        ScriptBuilder builder;
        for (const std::string& level : kLevels) {
            Script script;
            script.scene = level;
            builder.build(script, work.path() / (level + ".json"));
            if (HasFatalFailure()) return;
            scripts.push_back(script);
        }
    }
    for (Script& script : scripts) {
        SCOPED_TRACE(script.scene);
        testing_support::TempDir data;
        fs::path trace = work.path() / "reference.jsonl";
        Clock::time_point begin = Clock::now();
        pid_t pid = start(script, data.path(), trace);
        ASSERT_GT(pid, 0);
        std::optional<Clock::time_point> first = waitForWrites(pid, trace, 1);
        std::optional<Clock::time_point> second = waitForWrites(pid, trace, 2);
        std::optional<Clock::time_point> lastWrite = waitForWrites(pid, trace, kSwitchFlips + 1);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(first && second && lastWrite) << "the run ended before its writes";
        script.sinceStart = *lastWrite - begin;
        script.sinceFirstWrite = *lastWrite - *first;
        script.sinceSecondWrite = *lastWrite - *second;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        script.writes = settingLines(wholeLines(trace));
        int switches = 0, levels = 0;
        for (const auto& [key, value] : script.writes) {
            switches += key == "Sound" || key == "Vibrate";
            levels += key == "LevelIndex";
        }
        EXPECT_EQ(switches, kSwitchFlips) << "the switches were not all reached";
        EXPECT_EQ(levels, 1) << "the finish button was not reached";
        Settings last;
        for (const auto& [key, value] : script.writes)
            last[key] = value;
        script.level = last["LevelIndex"];
        EXPECT_EQ(readFile(data.path() / "tossaro.db").settings, last);
    }
    if (HasFailure()) return;

    // The kills, all on one data folder, as a player's save lives through them. The file is
    // checked after one to three runs, so the game itself also starts on files a kill left.
    testing_support::TempDir data;
    const fs::path file = data.path() / "tossaro.db";
    std::mt19937_64 random(seed);
    Settings expected; // what the file must hold: the last check's contents plus the traces since
    // The values a key may hold instead, left by writes that each run may have committed after
    // its last trace line, while no later trace wrote the key again. (Two cut-off writes of one
    // key in a row: each may or may not have landed.)
    std::map<std::string, std::set<int64_t>> cutOff;
    int sinceCheck = 0;
    int runs = 0, killed = 0, checks = 0, checkedValues = 0, tracedWrites = 0, untraced = 0;
    int64_t queued = 0, tracedEvents = 0, eventsSinceCheck = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(soakSeconds.value_or(0));
    auto more = [&] { return soakSeconds ? Clock::now() < deadline : runs < kKills; };
    while (more()) {
        const Script& script = scripts[random() % scripts.size()];
        // One kill in four anywhere from start-up on (opening, recovering the file), one after
        // the level index is stored (the next level loading), the others among the switches;
        // now and then after the last write.
        const size_t after = std::min<size_t>(random() % 4, 2); // writes to wait for
        auto span = std::chrono::duration_cast<std::chrono::microseconds>(
            after == 0   ? script.sinceStart
            : after == 1 ? script.sinceFirstWrite
                         : script.sinceSecondWrite);
        auto delay = span * static_cast<int64_t>(random() % 1100) / 1000;
        SCOPED_TRACE("run " + std::to_string(runs) + " of " + script.scene + ", kill " +
                     std::to_string(delay.count()) + " us after " + std::to_string(after) +
                     " writes");
        fs::path trace = work.path() / ("run" + std::to_string(runs % 4) + ".jsonl");
        fs::remove(trace);
        pid_t pid = start(script, data.path(), trace);
        ASSERT_GT(pid, 0);
        waitForWrites(pid, trace, after);
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ++runs;
        killed += WIFSIGNALED(status);

        // What the file may hold for `key` before the run's next write of it.
        auto mayHold = [&](const std::string& key) {
            std::vector<std::optional<int64_t>> values(cutOff[key].begin(), cutOff[key].end());
            auto it = expected.find(key);
            values.push_back(it == expected.end() ? std::nullopt : std::optional(it->second));
            return values;
        };
        // The run wrote the script's writes in order, as far as its trace goes, each from the
        // value it read back: what the earlier runs had stored.
        std::vector<std::string> lines = wholeLines(trace);
        std::vector<std::pair<std::string, int64_t>> writes = settingLines(lines);
        ASSERT_LE(writes.size(), script.writes.size());
        for (size_t i = 0; i < writes.size(); ++i) {
            const auto& [key, value] = writes[i];
            ASSERT_EQ(key, script.writes[i].first) << "write " << i;
            std::set<int64_t> fromStored;
            for (std::optional<int64_t> stored : mayHold(key))
                fromStored.insert(nextValue(key, stored, script.level));
            ASSERT_TRUE(fromStored.count(value))
                << "write " << i << ": " << key << " = " << value << " was not made from the "
                << "value stored before it";
            expected[key] = value;
            cutOff.erase(key);
            ++tracedWrites;
        }
        if (writes.size() < script.writes.size()) {
            const std::string& key = script.writes[writes.size()].first;
            for (std::optional<int64_t> stored : mayHold(key))
                cutOff[key].insert(nextValue(key, stored, script.level));
        }
        for (const std::string& l : lines)
            eventsSinceCheck += l.find("\"kind\":\"analytics\"") != std::string::npos;

        if (++sinceCheck < 3 && random() % 2 && more()) continue;
        sinceCheck = 0;
        ++checks;
        if (!fs::exists(file)) { // every run so far was killed before the game opened it
            ASSERT_TRUE(expected.empty());
            cutOff.clear();
            continue;
        }
        FileState state = readFile(file);
        ASSERT_EQ(state.integrity, "ok");
        // Every key traced, and every key the file had, still there with the traced value, or
        // with the value of the write a kill cut off from its trace line.
        for (const auto& [key, value] : expected) {
            ASSERT_TRUE(state.settings.count(key)) << key << " is gone";
            ++checkedValues;
        }
        for (const auto& [key, value] : state.settings) {
            auto traced = expected.find(key);
            if (traced != expected.end() && traced->second == value) continue;
            auto cut = cutOff.find(key);
            ASSERT_TRUE(cut != cutOff.end() && cut->second.count(value))
                << key << " = " << value << ", traced "
                << (traced == expected.end() ? "nothing" : std::to_string(traced->second));
            ++untraced;
        }
        // Events are queued before their trace line too (up to the queue's bound).
        EXPECT_GE(state.queued,
                  std::min(queued + eventsSinceCheck, host::AnalyticsQueue::kDefaultMaxEvents));
        tracedEvents += eventsSinceCheck;
        eventsSinceCheck = 0;
        queued = state.queued;
        expected = state.settings;
        cutOff.clear();
    }
    std::cout << "[ figures  ] seed " << seed << ": " << runs << " runs, " << killed
              << " killed mid-run, " << checks << " checks of the file, " << tracedWrites
              << " traced setting writes, " << checkedValues << " stored values checked, "
              << untraced << " writes committed but not yet traced, " << tracedEvents
              << " traced analytics events, all queued\n";
    EXPECT_GE(killed, runs / 4) << "the runs must really be cut short";
}

} // namespace
