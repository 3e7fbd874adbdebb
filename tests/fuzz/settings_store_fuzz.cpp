// The settings database: the input is the whole tossaro.db file. Opening must never crash; a
// damaged file is moved aside and a fresh one takes its place. Settings and analytics are then
// read and written, and a second open of the same path must find a healthy file holding what
// was written (unless the first open fell back to memory, which it says in an error line).

#include <cstdint>
#include <filesystem>

#include "fuzz_support.hpp"
#include "host/log.hpp"
#include "host/store/analytics_queue.hpp"
#include "host/store/settings_store.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKeys[] = {"Level", "Sound", "Vibrate", "level01", ""};

bool fellBackToMemory(const host::log::Capture& log) {
    for (const host::LogLine& line : log.lines())
        if (line.text.find("settings are kept in memory") != std::string::npos) return true;
    return false;
}

// What the store said, for the reason of a failure.
std::string errorLines(const host::log::Capture& log) {
    std::string text;
    for (const host::LogLine& line : log.lines())
        if (line.level == host::LogLevel::Error) text += "\n  " + line.text;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::log::setStderr(false);
    static const fs::path folder = fs::path(fuzz::scratchDir()) / "data";
    std::error_code ec;
    fs::remove_all(folder, ec); // the last input's file, its journal and what was moved aside
    std::string path = fuzz::writeScratch("data/tossaro.db", fuzz::asText(data, size));

    host::log::Capture log;
    bool inMemory = false;
    {
        host::Database db(path);
        if (!db.handle()) fuzz::fail("no connection, not even in memory");
        inMemory = fellBackToMemory(log);
        if (db.recoveredFromDamage() && !fs::exists(path + ".damaged"))
            fuzz::fail("a damaged file was not moved to " + path + ".damaged");
        host::SettingsStore settings(db);
        for (const char* key : kKeys)
            if (settings.has(key)) (void)settings.get(key);
        int32_t value = 7;
        for (const char* key : kKeys)
            settings.set(key, value++);
        host::AnalyticsQueue queue(db, 4);
        for (int i = 0; i < 6; ++i)
            queue.append("level_start", i, "{\"level\":\"3\"}");
        std::vector<host::QueuedEvent> events = queue.pending();
        if (!events.empty()) queue.remove(events.front().id);
    }
    if (inMemory) return 0;
    std::string firstRun = errorLines(log);

    log.clear();
    host::Database again(path);
    if (again.recoveredFromDamage() || fellBackToMemory(log))
        fuzz::fail("the file the store left behind does not open cleanly:" + errorLines(log));
    host::SettingsStore settings(again);
    int32_t value = 7;
    for (const char* key : kKeys)
        if (settings.get(key) != value++)
            fuzz::fail(std::string("setting \"") + key +
                       "\" was lost; the first open said:" + firstRun);
    return 0;
}
