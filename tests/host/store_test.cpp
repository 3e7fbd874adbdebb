/*
 * Exercises settings and event-queue storage on real SQLite files, plus in-memory databases for
 * the simplest settings checks. A test usually opens a Database, builds a SettingsStore or
 * AnalyticsQueue on it, closes it by leaving a block, then reopens the file or reads it through
 * raw SQLite to see what truly reached the disk. Log captures show whether a fault was reported or
 * a run stayed quiet. Later tests feed in damaged files, hold locks from another connection, and
 * run two instances or processes on one file.
 */
#include "host/log.hpp"
#include "host/store/analytics_queue.hpp"
#include "host/store/database.hpp"
#include "host/store/settings_store.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using host::AnalyticsQueue;
using host::Database;
using host::SettingsStore;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file, so existence has to be checked separately where it
// matters.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content of the file. It does not create folders, so callers must make the
// parent first; the stream's destructor flushes the bytes before the function returns.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/// Runs SQL on a connection of its own, the way a hand edit or another program would.
void runSql(const fs::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT macros return from the current function with no value, which is why this helper
    // returns void.
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // EXPECT rather than ASSERT, so that a failing statement still reaches the free and the close
    // below.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

/// A settings file of ~120 pages (4 KiB each), so that cutting or scribbling hits real data.
std::string bigSettingsFile(const fs::path& scratch) {
    // Each key has 104 characters: "key-" and a number padded to 100 digits. SQLite holds it in
    // the table and again in the primary key's index, so 2000 rows need about 2 x 2000 x 104 =
    // 416,000 bytes before overhead.
    runSql(scratch, "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER);"
                    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000)"
                    "INSERT INTO settings SELECT printf('key-%0100d', x), x FROM n;");
    // The connection in runSql is closed by now, so the file on disk is complete. The scratch copy
    // is then deleted, leaving the caller to write a damaged version elsewhere.
    std::string bytes = readBytes(scratch);
    fs::remove(scratch);
    return bytes;
}

// Copies out the text of the captured Error lines in logged order; lower levels are skipped, so an
// empty result means no error was logged, not that nothing was.
std::vector<std::string> errorLines(const host::log::Capture& capture) {
    std::vector<std::string> lines;
    for (const host::LogLine& line : capture.lines())
        if (line.level == host::LogLevel::Error) lines.push_back(line.text);
    return lines;
}

// Both fragments must occur in the same line, in either order, and they may overlap. That matters
// when one path is the beginning of the other, as with a file and its moved-aside name.
bool anyLineHas(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
    for (const std::string& line : lines)
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
    return false;
}

// GoogleTest builds a new fixture object per test, so tests do not share a path. The folder member
// must stay declared before the path, because the path's initializer reads it.
class StoreFileTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    // A folder that does not exist yet: opening must create it.
    fs::path file = dir.path() / "user" / "data" / "settings.db";
};

TEST(SettingsStoreTest, AbsentKeyReadsZeroUntilSet) {
    Database db(":memory:");
    SettingsStore store(db);
    EXPECT_FALSE(store.has("volume"));
    EXPECT_EQ(store.get("volume"), 0);

    // Storing 0 is the telling case: get returns 0 before and after, so only has can tell the two
    // states apart.
    store.set("volume", 0);
    store.set("other", 3);
    EXPECT_TRUE(store.has("volume")); // a stored 0 differs from an absent key
    EXPECT_EQ(store.get("volume"), 0);
    EXPECT_FALSE(store.has("Volume"));
}

TEST_F(StoreFileTest, SettingsSurviveReopen) {
    // "rewritten" is stored as 1234 first and then as 9, so the reopen also proves that a second
    // set replaces the row. The two limits and -1 check that sign and full width survive.
    const std::vector<std::pair<std::string, int32_t>> values = {
        {"zero", 0}, {"one", 1}, {"minusOne", -1}, {"min", kMin}, {"max", kMax}, {"rewritten", 9}};
    {
        Database db(file.string());
        SettingsStore store(db);
        store.set("rewritten", 1234);
        for (const auto& [key, value] : values)
            store.set(key, value);
        EXPECT_EQ(store.get("rewritten"), 9);

        // The synchronous setting belongs to a connection, not to the file, so it has to be read
        // through the store's own handle. The statement is finalized before the block ends, ahead
        // of the database closing.
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "PRAGMA synchronous", -1, &s, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), 2) << "writes must be synchronous FULL";
        sqlite3_finalize(s);
    }
    Database db(file.string());
    EXPECT_FALSE(db.recoveredFromDamage());
    SettingsStore store(db);
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(store.has(key)) << key;
        EXPECT_EQ(store.get(key), value) << key;
    }
}

TEST_F(StoreFileTest, QueueKeepsOrderAcrossReopenAndNeverReusesIds) {
    int64_t lastId = 0;
    {
        Database db(file.string());
        AnalyticsQueue queue(db);
        queue.append("level_start", 1, R"({"level":"level01"})");
        queue.append("level_end", -2.5, R"({"level":"level01","stars":3})");
        queue.append("ad_shown", 0, "{}");
        // The id of "ad_shown", the newest event, kept past this block as the mark that later ids
        // must exceed.
        lastId = queue.pending().back().id;
    }
    {
        Database db(file.string());
        AnalyticsQueue queue(db);
        std::vector<host::QueuedEvent> events = queue.pending();
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].name, "level_start");
        EXPECT_EQ(events[0].paramsJson, R"({"level":"level01"})");
        EXPECT_EQ(events[1].name, "level_end");
        EXPECT_DOUBLE_EQ(events[1].value, -2.5);
        EXPECT_EQ(events[1].paramsJson, R"({"level":"level01","stars":3})");
        EXPECT_EQ(events[2].name, "ad_shown");
        EXPECT_LT(events[0].id, events[1].id);
        EXPECT_LT(events[1].id, events[2].id);

        // Removing an id also removes the events before it: taking out the second of three leaves
        // one, not two. A sender can therefore confirm a whole batch with the id of its last
        // event.
        queue.remove(events[1].id);
        ASSERT_EQ(queue.pending().size(), 1u);
        EXPECT_EQ(queue.pending()[0].name, "ad_shown");
        // This empties the table, the hard case for ids. A plain SQLite row id is chosen from the
        // largest one still present, so an empty table would start again at 1.
        queue.remove(lastId);
        EXPECT_TRUE(queue.pending().empty());
    }
    // A sender that remembers "delivered up to id N" must never see N reused for a new event.
    Database db(file.string());
    AnalyticsQueue queue(db);
    queue.append("after", 1, "{}");
    ASSERT_EQ(queue.pending().size(), 1u);
    EXPECT_GT(queue.pending()[0].id, lastId);
}

// Keeps the order that pending returns, so comparing the result checks both which events are left
// and that they run from oldest to newest.
std::vector<std::string> namesOf(const AnalyticsQueue& queue) {
    std::vector<std::string> names;
    for (const host::QueuedEvent& e : queue.pending())
        names.push_back(e.name);
    return names;
}

int warningCount(const host::log::Capture& capture) {
    int n = 0;
    for (const host::LogLine& line : capture.lines())
        if (line.level == host::LogLevel::Warning) ++n;
    return n;
}

TEST_F(StoreFileTest, AFullQueueDropsItsOldestEventsOnDiskWithOneWarning) {
    // This switch is not tied to the test's scope, so it is turned back on in the last line.
    host::log::setStderr(false);
    host::log::Capture log;
    {
        Database db(file.string());
        AnalyticsQueue queue(db, 3);
        for (const char* name : {"e1", "e2", "e3"})
            queue.append(name, 0, "{}");
        EXPECT_EQ(warningCount(log), 0) << "a queue at its bound drops nothing yet";
        // With a bound of 3, these four appends push out e1 to e4 one at a time. Four events are
        // lost, yet a single warning is expected for this queue object.
        for (const char* name : {"e4", "e5", "e6", "e7"})
            queue.append(name, 0, "{}");
        EXPECT_EQ(namesOf(queue), (std::vector<std::string>{"e5", "e6", "e7"}));
        EXPECT_EQ(queue.size(), 3);
        ASSERT_EQ(warningCount(log), 1) << "one line, not one per dropped event";
        EXPECT_NE(log.lines().back().text.find("oldest"), std::string::npos);
    }
    // What was dropped is gone from the file, not only from this run's view of it.
    Database db(file.string());
    AnalyticsQueue queue(db, 3);
    EXPECT_EQ(namesOf(queue), (std::vector<std::string>{"e5", "e6", "e7"}));
    // The reopened queue starts at its bound, so one append drops exactly one event, e5.
    queue.append("e8", 0, "{}");
    EXPECT_EQ(namesOf(queue), (std::vector<std::string>{"e6", "e7", "e8"}));
    host::log::setStderr(true);
}

TEST_F(StoreFileTest, TheQueueBoundCountsWhatIsReallyStored) {
    host::log::setStderr(false);
    {
        Database db(file.string());
        AnalyticsQueue roomy(db, 10);
        for (int i = 1; i <= 6; ++i)
            roomy.append("old" + std::to_string(i), i, "{}");
    }
    Database db(file.string());
    // A smaller bound than the file was written with: the next event trims it to the bound.
    AnalyticsQueue queue(db, 3);
    // Opening with a smaller bound trims nothing by itself. The append below makes seven events
    // and cuts them to three, dropping old1 to old4 in one go.
    EXPECT_EQ(queue.size(), 6);
    queue.append("new", 0, "{}");
    EXPECT_EQ(namesOf(queue), (std::vector<std::string>{"old5", "old6", "new"}));

    // Delivered events make room again: after a sender took them, nothing is dropped.
    host::log::Capture log;
    // Removing up to the newest id empties the queue, so three appends reach the bound of 3
    // without passing it. The capture starts after the trim above, so a warning from that trim is
    // not counted here.
    queue.remove(queue.pending().back().id);
    for (const char* name : {"a", "b", "c"})
        queue.append(name, 0, "{}");
    EXPECT_EQ(namesOf(queue), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(warningCount(log), 0);
    host::log::setStderr(true);
}

TEST_F(StoreFileTest, HandEditedValuesClampToInt32) {
    // Out-of-range numbers must stop at the nearest limit rather than wrap: keeping just the low
    // 32 bits of 5000000000 would give 705032704. Fractions are cut toward zero, so -3.75 reads as
    // -3. A NULL reads as 0, yet its key still counts as present.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"above", kMax}, {"below", kMin},  {"int64Max", kMax}, {"hugeReal", kMax},
        {"text", 42},    {"fraction", -3}, {"null", 0},
    };
    { Database db(file.string()); }
    // No SettingsStore has been built at this point, so the insert relies on opening the Database
    // having created the folder, the file and the settings table.
    runSql(file, "INSERT INTO settings VALUES ('above', 5000000000), ('below', -5000000000),"
                 "('int64Max', 9223372036854775807), ('hugeReal', 1e300), ('text', '42'),"
                 "('fraction', -3.75), ('null', NULL);");
    Database db(file.string());
    SettingsStore store(db);
    for (const auto& [key, value] : expected) {
        EXPECT_TRUE(store.has(key)) << key;
        EXPECT_EQ(store.get(key), value) << key;
    }
}

TEST_F(StoreFileTest, HostileKeysAreStoredVerbatim) {
    // Keys that would change a statement if pasted into its text, stand for a parameter, act as
    // LIKE wildcards, or be cut at a zero byte. Each must come back as its own row.
    const std::vector<std::string> keys = {
        "x'); DROP TABLE settings;--",
        "\"; DELETE FROM settings; --",
        "?1",
        "%",
        "_",
        "",
        "a",
        std::string("a\0b", 3), // must not collapse into "a"
        "ключ 🎲",
    };
    {
        Database db(file.string());
        SettingsStore store(db);
        // Values start at 1, because an absent key reads 0 and a lost first key would otherwise
        // look correct.
        for (size_t i = 0; i < keys.size(); ++i)
            store.set(keys[i], static_cast<int32_t>(i + 1));
    }
    Database db(file.string());
    SettingsStore store(db);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store.get(keys[i]), int32_t(i + 1)) << i;

    // Reads the keys as bytes with an explicit length, so the one with a zero byte inside is not
    // cut short. A multiset ignores row order but still notices a duplicated row, which a set
    // would hide.
    std::vector<std::string> stored;
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT key FROM settings", -1, &s, nullptr),
              SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW)
        stored.emplace_back(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                            sqlite3_column_bytes(s, 0));
    sqlite3_finalize(s);
    EXPECT_EQ(std::multiset<std::string>(stored.begin(), stored.end()),
              std::multiset<std::string>(keys.begin(), keys.end()));
}

TEST(SettingsStoreTest, ObserverSeesEachSuccessfulSetAfterItIsStored) {
    Database db(":memory:");
    SettingsStore store(db);
    std::vector<std::pair<std::string, int32_t>> calls;
    // The observer calls back into the store while set is still running, so get must work at that
    // moment and already return the new value.
    store.setObserver([&](const std::string& key, int32_t value) {
        EXPECT_EQ(store.get(key), value) << "observer ran before the value was stored";
        calls.emplace_back(key, value);
    });
    // Setting the same value twice must notify twice; the observer reports writes, not changes.
    store.set("music", 1);
    store.set("music", 1);
    store.set("level", kMin);
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"music", 1}, {"music", 1}, {"level", kMin}};
    EXPECT_EQ(calls, expected);
}

TEST_F(StoreFileTest, FailedWriteLogsAndKeepsStoredValue) {
    struct Case {
        const char* name;
        const char* breakSql;
        const char* repairSql;
        std::string key;
    };
    // Running as root ignores file permissions, so the faults are made through the connection.
    const std::vector<Case> cases = {
        {"read-only", "PRAGMA query_only = ON", "PRAGMA query_only = OFF", "kept"},
        // A key too long for the pages left; an in-place update would still fit.
        {"disk full", "PRAGMA max_page_count = 1", "PRAGMA max_page_count = 1000000",
         std::string(20000, 'k')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        Database db(file.string());
        SettingsStore store(db);
        store.set("kept", 7);
        // Taken before the fault is set up. For "kept" this is 7 and present; for the long key it
        // is 0 and absent, so the checks below cover both a failed update and a failed insert.
        const int32_t before = store.get(c.key);
        const bool hadKey = store.has(c.key);
        int notified = 0;
        store.setObserver([&](const std::string&, int32_t) { ++notified; });
        ASSERT_EQ(sqlite3_exec(db.handle(), c.breakSql, nullptr, nullptr, nullptr), SQLITE_OK);

        // The capture starts after the setup, so an error line found in it comes from the failing
        // write.
        host::log::Capture capture;
        store.set(c.key, 8);
        EXPECT_TRUE(anyLineHas(errorLines(capture), file.string(), "Storing setting"));
        EXPECT_EQ(notified, 0);
        EXPECT_EQ(store.has(c.key), hadKey);
        EXPECT_EQ(store.get(c.key), before);
        // The second store shares nothing kept inside the first one, so it shows what the database
        // holds rather than what the first object remembers.
        EXPECT_EQ(SettingsStore(db).get(c.key), before) << "the file must still hold the old value";

        // Once the fault is gone the same store writes again.
        ASSERT_EQ(sqlite3_exec(db.handle(), c.repairSql, nullptr, nullptr, nullptr), SQLITE_OK);
        store.set(c.key, 9);
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(SettingsStore(db).get(c.key), 9);
    }
}

// One way to produce an unusable file. The function must leave its result at the first path; the
// second is a free path for building a sound database to spoil, and is deleted again by those that
// use it.
struct DamagedInput {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& scratch)> make;
};

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<DamagedInput>& damagedInputs() {
    static const std::vector<DamagedInput> inputs = {
        {"random bytes",
         [](const fs::path& file, const fs::path&) {
             // A fixed seed gives the same bytes on each run, so a failure can be repeated.
             std::mt19937 random(7);
             std::string bytes(8192, '\0');
             for (char& b : bytes)
                 b = static_cast<char>(random());
             writeBytes(file, bytes);
         }},
        {"short text",
         [](const fs::path& file, const fs::path&) { writeBytes(file, "player=1\n"); }},
        {"truncated database",
         [](const fs::path& file, const fs::path& scratch) {
             // Half of about 120 pages: the header and the early pages are intact, but pages they
             // refer to are gone.
             std::string bytes = bigSettingsFile(scratch);
             writeBytes(file, bytes.substr(0, bytes.size() / 2));
         }},
        {"database cut inside the header",
         [](const fs::path& file, const fs::path& scratch) {
             // SQLite's header takes 100 bytes, so 60 keep the signature at the start but not the
             // rest of the fields.
             writeBytes(file, bigSettingsFile(scratch).substr(0, 60));
         }},
        // Opens and answers simple queries; only the integrity check notices.
        {"scribbled page",
         [](const fs::path& file, const fs::path& scratch) {
             std::string bytes = bigSettingsFile(scratch);
             // Overwrites 20 bytes at offset 4096 x 60 + 8 = 245768, in the 61st page. The length
             // is unchanged, so the file size gives no hint of the harm.
             bytes.replace(4096 * 60 + 8, 20, std::string(20, '\xff'));
             writeBytes(file, bytes);
         }},
        {"settings table of another layout",
         [](const fs::path& file, const fs::path&) {
             // A sound SQLite file whose table lacks the key and value columns. It counts as
             // damage because the store cannot use it.
             runSql(file, "CREATE TABLE settings(a, b); INSERT INTO settings VALUES (1, 2);");
         }},
        {"settings is a view",
         [](const fs::path& file, const fs::path&) {
             // The view answers reads of key and value, but it cannot be inserted into, and it
             // occupies the name the real table needs.
             runSql(file, "CREATE VIEW settings AS SELECT 'k' AS key, 1 AS value;");
         }},
        // Reads fine and passes the integrity check, but SQLite will not write a file whose
        // header asks for a write version it does not know.
        {"header that only allows reading",
         [](const fs::path& file, const fs::path& scratch) {
             {
                 // The block closes the database before its bytes are read, so that the copy is
                 // complete.
                 Database db(scratch.string()); // every table present: nothing to create
                 SettingsStore(db).set("Sound", 1);
             }
             std::string bytes = readBytes(scratch);
             fs::remove(scratch);
             // Byte 18 of the header holds the write version. The read version in the next byte
             // stays as it was, which is why the file can still be read.
             bytes[18] = '\x0a';
             writeBytes(file, bytes);
         }},
        {"queue ids are not row ids",
         [](const fs::path& file, const fs::path&) {
             // A TEXT primary key is not an alias for the row id, so an insert that gives no id
             // would get no number.
             runSql(file,
                    "CREATE TABLE analytics_queue(id TEXT PRIMARY KEY, name, value, params);");
         }},
    };
    return inputs;
}

TEST_F(StoreFileTest, DamagedFileIsMovedAsideAndReplaced) {
    for (const DamagedInput& input : damagedInputs()) {
        SCOPED_TRACE(input.name);
        // Each kind of damage gets a folder of its own, so the expected aside name is always the
        // first one, without a number.
        testing_support::TempDir caseDir;
        fs::path path = caseDir.path() / "settings.db";
        input.make(path, caseDir.path() / "scratch.db");
        // Must be read before the open, which moves the file away and puts a new one at the same
        // path.
        const std::string original = readBytes(path);
        const fs::path aside = path.string() + ".damaged";
        {
            host::log::Capture capture;
            Database db(path.string());
            EXPECT_TRUE(db.recoveredFromDamage());
            // The trailing space makes the original path appear on its own. Without it, the search
            // would already succeed inside the aside name, which begins with that path.
            EXPECT_TRUE(anyLineHas(errorLines(capture), path.string() + " ", aside.string()));
            ASSERT_TRUE(fs::exists(aside));
            // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of kilobytes
            // of binary data.
            EXPECT_TRUE(readBytes(aside) == original) << "moved file differs from the original";

            SettingsStore store(db);
            // "k" is the key offered by the view case, so finding it would mean that old content
            // had leaked into the replacement.
            EXPECT_FALSE(store.has("k"));
            store.set("k", 5);
            AnalyticsQueue queue(db);
            queue.append("e", 1, "{}");
        }
        // The replacement is a real file: it opens cleanly and kept the writes.
        host::log::Capture capture;
        Database db(path.string());
        EXPECT_FALSE(db.recoveredFromDamage());
        EXPECT_TRUE(errorLines(capture).empty());
        EXPECT_EQ(SettingsStore(db).get("k"), 5);
        EXPECT_EQ(AnalyticsQueue(db).pending().size(), 1u);
    }
}

TEST_F(StoreFileTest, EachDamageGetsItsOwnAsideName) {
    fs::create_directories(file.parent_path());
    const std::vector<std::string> asideNames = {".damaged", ".damaged-2", ".damaged-3"};
    // The database closes at the end of each pass, so the next pass can overwrite the replacement
    // with new garbage and cause another move. The number in the text tells the three files apart.
    for (size_t i = 0; i < asideNames.size(); ++i) {
        const std::string garbage = "garbage number " + std::to_string(i) + std::string(600, 'x');
        writeBytes(file, garbage);
        host::log::Capture capture;
        Database db(file.string());
        EXPECT_TRUE(db.recoveredFromDamage());
        EXPECT_TRUE(anyLineHas(errorLines(capture), file.string(), file.string() + asideNames[i]));
        EXPECT_EQ(readBytes(file.string() + asideNames[i]), garbage);
    }
    // Checked again after the loop: the later moves must not have overwritten the first file put
    // aside.
    EXPECT_EQ(readBytes(file.string() + ".damaged"), "garbage number 0" + std::string(600, 'x'));
}

TEST_F(StoreFileTest, EmptyFileIsANewDatabaseNotDamage) {
    fs::create_directories(file.parent_path());
    // SQLite treats a file of zero bytes as a database with nothing in it yet, so the tables are
    // created in place and nothing is moved.
    writeBytes(file, "");
    host::log::Capture capture;
    {
        Database db(file.string());
        EXPECT_FALSE(db.recoveredFromDamage());
        SettingsStore(db).set("k", 3);
    }
    EXPECT_TRUE(errorLines(capture).empty());
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
    Database db(file.string());
    EXPECT_EQ(SettingsStore(db).get("k"), 3);
}

// A file that is fine but cannot be used right now must never be moved aside: that would throw
// away the player's progress.
TEST_F(StoreFileTest, UnusableFileIsLeftAloneAndPlayRunsInMemory) {
    struct Case {
        const char* name;
        bool isFolder;
    };
    // Another instance of the game never blocks the open (see TwoInstances below); only a
    // program that holds the whole file, in the older journal mode, can keep it out of reach.
    for (const Case& c :
         {Case{"path is a folder", true}, Case{"held whole by another program", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        sqlite3* other = nullptr;
        std::string original;
        if (c.isFolder) {
            fs::create_directories(file);
        } else {
            {
                Database db(file.string());
                SettingsStore(db).set("progress", 12);
            }
            ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
            ASSERT_EQ(
                sqlite3_exec(other, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr),
                SQLITE_OK);
            // Read after the journal mode change, which rewrites the header, and before the lock
            // is taken. On POSIX systems, closing a file drops the locks the process holds on it,
            // so reading it this way during the lock would release it.
            original = readBytes(file);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        {
            host::log::Capture capture;
            // The short timeout keeps the locked case quick, since that lock is held until after
            // this block and waiting longer could not help.
            Database db(file.string(), std::chrono::milliseconds(200));
            EXPECT_FALSE(db.recoveredFromDamage());
            EXPECT_TRUE(anyLineHas(errorLines(capture), file.string(), "in memory"));
            SettingsStore store(db);
            // The store must still work for this run, while the 12 in the file stays as it is; the
            // last check below confirms that 99 did not get there.
            store.set("progress", 99);
            EXPECT_EQ(store.get("progress"), 99);
        }
        EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
        if (c.isFolder) {
            EXPECT_TRUE(fs::is_directory(file));
        } else {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            // The bytes are compared before the file is opened again, so a difference can only
            // come from the open that was kept out.
            EXPECT_TRUE(readBytes(file) == original) << "file was changed";
            Database db(file.string());
            EXPECT_EQ(SettingsStore(db).get("progress"), 12);
        }
    }
}

// ---------------------------------------------------------------------------
// Two instances of the game on one data folder

/// The value of `key` in the file, read on a connection of its own; nullopt when absent.
std::optional<int64_t> storedValue(const fs::path& p, const std::string& key) {
    // An open or prepare that fails, for instance because the table is missing, also ends in
    // nullopt. The finalize and close calls accept what a failed step left behind, so they run in
    // either case.
    sqlite3* db = nullptr;
    std::optional<int64_t> value;
    if (sqlite3_open(p.c_str(), &db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &s, nullptr) ==
            SQLITE_OK) {
            // A length of -1 stops at the first zero byte, so this helper suits plain keys but not
            // one with a zero byte inside.
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) value = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
}

// A sound file gives the single row "ok"; otherwise the first row describes a problem, and one row
// is enough to fail the comparison. The text is copied into the string before finalize makes its
// pointer invalid.
std::string integrityOf(const fs::path& p) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open(p.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

TEST_F(StoreFileTest, AWriteLockHeldAtStartIsWaitedOutNotFledToMemory) {
    struct Case {
        const char* name;
        bool fileExists;  // written by the game before
        const char* lock; // what the other connection runs and holds for a while
    };
    const Case cases[] = {
        {"another instance writing", true, "BEGIN IMMEDIATE"},
        {"another instance creating the tables", false,
         "BEGIN IMMEDIATE; CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER)"},
        // The older journal mode: an exclusive lock keeps even readers out until it commits.
        {"exclusive lock on a rollback-journal file", true,
         "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE"},
    };
    // Long enough for the open below to meet the lock, and shorter than the waiting time the
    // Database must have by default for this test to pass.
    constexpr auto kHeld = std::chrono::milliseconds(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the whole folder, so side files from the previous case go too. It is made again
        // at once because a raw SQLite open does not create folders.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        if (c.fileExists) {
            Database db(file.string());
            SettingsStore(db).set("mine", 1);
        }
        std::promise<void> locked;
        std::thread other([&] {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_busy_timeout(db, 5000);
            // The insert joins the transaction that the lock text opened, so it stays uncommitted
            // while the thread sleeps. In the second case the table itself is uncommitted as well.
            const std::string sql = std::string(c.lock) +
                                    "; INSERT INTO settings VALUES('theirs', 7) "
                                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
            char* error = nullptr;
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
                ADD_FAILURE() << "other connection: " << (error ? error : "");
            sqlite3_free(error);
            // Reached after a failed statement too, so the main thread cannot wait forever. It
            // opens its database only after this signal, when the lock is already held.
            locked.set_value();
            std::this_thread::sleep_for(kHeld);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        locked.get_future().wait();

        host::log::Capture capture;
        {
            Database db(file.string());
            SettingsStore store(db);
            AnalyticsQueue queue(db);
            // This write has to wait for the other side's commit, which is why the read of
            // "theirs" after it can expect 7.
            store.set("mine", 5);
            queue.append("level_start", 1, "{}");
            EXPECT_EQ(store.get("theirs"), 7) << "the other side's write is seen";
            EXPECT_EQ(queue.size(), 1);
        }
        other.join();
        // The streamed part is evaluated only when the check fails, so front is not called on an
        // empty list.
        EXPECT_TRUE(errorLines(capture).empty()) << errorLines(capture).front();
        EXPECT_EQ(storedValue(file, "mine"), 5) << "written to the file, not to memory";
        EXPECT_EQ(storedValue(file, "theirs"), 7);
        EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
    }
}

TEST_F(StoreFileTest, TwoInstancesInterleavedSeeEachOthersWritesAndKeepTheQueueBound) {
    host::log::setStderr(false);
    host::log::Capture capture;
    Database dbA(file.string());
    Database dbB(file.string());
    SettingsStore a(dbA);
    SettingsStore b(dbB);
    AnalyticsQueue queueA(dbA, 5);
    AnalyticsQueue queueB(dbB, 5);

    // Progress is written as "the best so far": each instance must start from what the other
    // stored, or finishing an early level in one undoes a later level finished in the other.
    a.set("LevelIndex", 3);
    EXPECT_EQ(b.get("LevelIndex"), 3);
    // The pair that matters: a stores max(3, 8) = 8, then b stores max(8, 4) = 8. Had b worked
    // from the 3 it read earlier, it would have stored 4 and lost the progress.
    a.set("LevelIndex", std::max(a.get("LevelIndex"), 8));
    b.set("LevelIndex", std::max(b.get("LevelIndex"), 4));
    EXPECT_EQ(storedValue(file, "LevelIndex"), 8);
    EXPECT_EQ(a.get("LevelIndex"), 8);

    // The instances swap roles on each pass: one writes "Sound", the other writes the numbered
    // key, and the first then reads that key back. The queue alternates by thirds instead, so e36
    // and e39 come from queueB and e35, e37 and e38 from queueA.
    for (int i = 0; i < 40; ++i) {
        (i % 2 ? a : b).set("Sound", i % 3 == 0);
        (i % 2 ? b : a).set("k" + std::to_string(i), i);
        EXPECT_EQ((i % 2 ? a : b).get("k" + std::to_string(i)), i);
        (i % 3 ? queueA : queueB).append("e" + std::to_string(i), i, "{}");
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(storedValue(file, "k" + std::to_string(i)), i);
    EXPECT_EQ(storedValue(file, "Sound"), 39 % 3 == 0);
    EXPECT_EQ(a.get("Sound"), b.get("Sound"));
    // The bound holds for the file, whichever instance appended.
    EXPECT_EQ(namesOf(queueA), (std::vector<std::string>{"e35", "e36", "e37", "e38", "e39"}));
    // The last append came from queueB, so queueA reports 5 only if it takes account of events it
    // did not add itself.
    EXPECT_EQ(queueA.size(), 5);
    EXPECT_EQ(queueB.size(), 5);
    EXPECT_TRUE(errorLines(capture).empty());
    host::log::setStderr(true);
}

TEST_F(StoreFileTest, TwoProcessesStartingAndWritingAtOnceLoseNothing) {
    // Real processes, so the locks are the file system's. They open a folder that does not
    // exist yet at the same moment, then write as fast as they can.
    constexpr int kWrites = 150;
    // The pipe is the starting gate: both children block reading one byte, and the parent releases
    // them with a single write of two. They are forked before this test opens a database, because
    // SQLite connections must not be carried across a fork.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A child must close its own copy of the write end; otherwise, if the parent ended
            // early, its read would block forever instead of returning 0 and leading to exit code
            // 3.
            close(go[1]);
            char byte;
            if (read(go[0], &byte, 1) != 1) _exit(3);
            host::log::setStderr(false);
            host::log::Capture capture;
            int stored = 0;
            {
                Database db(file.string());
                SettingsStore store(db);
                AnalyticsQueue queue(db);
                // Successful sets trigger the observer, so a full run counts two per pass: 2 x 150
                // = 300.
                store.setObserver([&](const std::string&, int32_t) { ++stored; });
                const std::string prefix = child ? "b" : "a";
                for (int i = 0; i < kWrites; ++i) {
                    store.set(prefix + std::to_string(i % 20), i);
                    // Both processes fight over this key. One writes 0 to 149 and the other 1000
                    // to 1149, so the final value tells who wrote last.
                    store.set("shared", child * 1000 + i);
                    if (i % 5 == 0) queue.append(prefix, i, "{}");
                }
            }
            // An error line takes precedence over a wrong count. _exit leaves without running the
            // rest of the test program in the child or flushing output buffers inherited from the
            // parent; it also skips destructors, so the block above closes the database first.
            _exit(!errorLines(capture).empty() ? 1 : stored != 2 * kWrites ? 2 : 0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // False when a signal ended the child, in which case there would be no exit code to read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: an error line (locked?), 2: a write not stored";
    }
    EXPECT_EQ(integrityOf(file), "ok");
    // Key k was last written at the largest i below 150 with i % 20 == k. For k = 5 that is 144 /
    // 20 * 20 + 5 = 145; for k = 15 it is 134 / 20 * 20 + 15 = 135, because 155 is past the end.
    for (const char* prefix : {"a", "b"})
        for (int k = 0; k < 20; ++k) // the last write of each key
            EXPECT_EQ(storedValue(file, prefix + std::to_string(k)),
                      (kWrites - 1 - k) / 20 * 20 + k)
                << prefix << k;
    std::optional<int64_t> shared = storedValue(file, "shared");
    ASSERT_TRUE(shared);
    EXPECT_TRUE(*shared == kWrites - 1 || *shared == 1000 + kWrites - 1) << *shared;
    Database db(file.string());
    // Each process queued every fifth pass, 30 events, so 60 in total. The count also relies on
    // the default bound being no smaller than that.
    EXPECT_EQ(AnalyticsQueue(db).size(), 2 * kWrites / 5);
}

} // namespace
