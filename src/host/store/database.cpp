#include "host/store/database.hpp"

#include "host/log.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace host {
namespace {

constexpr const char* kMemory = ":memory:";
constexpr size_t kMaxReportChars = 160; // of an integrity report, in the log line
// Files SQLite keeps next to a database; they travel with it when it is moved aside.
constexpr const char* kSidecarSuffixes[] = {"-journal", "-wal", "-shm"};

struct TableShape {
    const char* name;
    const char* createSql;
    const char* primaryKey;
    /// Declared type the primary key needs, or nullptr. "INTEGER" makes id the rowid, which
    /// AUTOINCREMENT relies on.
    const char* primaryKeyType;
    std::vector<std::string> columns;
};

const std::vector<TableShape>& tableShapes() {
    static const std::vector<TableShape> shapes = {
        {"settings",
         "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value INTEGER)",
         "key",
         nullptr,
         {"key", "value"}},
        {"analytics_queue",
         "CREATE TABLE IF NOT EXISTS analytics_queue(id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "name TEXT, value REAL, params TEXT)",
         "id",
         "INTEGER",
         {"id", "name", "value", "params"}},
    };
    return shapes;
}

// Only these codes mean the bytes are bad; busy, I/O and permission errors leave the file alone.
bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool equalsNoCase(const std::string& a, const char* b) {
    return sqlite3_stricmp(a.c_str(), b) == 0;
}

std::string columnText(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s, column))
                : std::string();
}

/// Prepares without logging; the caller decides what a failure means.
int prepareQuietly(sqlite3* db, const char* sql, Statement& out, unsigned flags = 0) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, &statement, nullptr);
    out.reset(statement);
    return rc;
}

bool exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

/// Renames `path` (and its sidecar files) to the first free "<path>.damaged[-n]"; returns the
/// new path, or an empty string with `error` set.
std::string moveAside(const std::string& path, std::string& error) {
    std::string target = path + ".damaged";
    for (int n = 2; exists(target); ++n)
        target = path + ".damaged-" + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    for (const char* suffix : kSidecarSuffixes) {
        if (exists(path + suffix)) std::filesystem::rename(path + suffix, target + suffix, ec);
    }
    return target;
}

} // namespace

void StatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Database::Database(const std::string& path, std::chrono::milliseconds busyWait)
    : path_(path), busyWait_(busyWait) {
    std::string reason;
    OpenResult result = openAndCheck(path, reason);
    if (result == OpenResult::Damaged) {
        close();
        std::string moveError;
        std::string aside = moveAside(path, moveError);
        if (aside.empty()) {
            reason += "; moving it aside failed: " + moveError;
        } else {
            recovered_ = true;
            log::error("Settings database " + path + " is damaged (" + reason + "); moved it to " +
                       aside + " and started a fresh one");
            result = openAndCheck(path, reason);
        }
    }
    if (result != OpenResult::Ok) {
        close();
        log::error("Settings database " + path + " cannot be used (" + reason +
                   "); settings are kept in memory for this run only");
        openAndCheck(kMemory, reason);
    }
}

Database::~Database() {
    close();
}

void Database::close() {
    dataVersion_.reset();
    // close_v2 defers the close until statements still held by a store are finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

Database::OpenResult Database::openAndCheck(const std::string& file, std::string& reason) {
    auto fail = [&](int rc) {
        reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    };

    if (file != kMemory) {
        std::filesystem::path parent = std::filesystem::path(file).parent_path();
        std::error_code ec;
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    }
    int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // Every statement, the checks below included, waits out another connection's lock.
    sqlite3_busy_timeout(db_, static_cast<int>(busyWait_.count()));

    // The first read of the file happens here, so garbage and truncation show up as error codes;
    // damage inside pages that still parse shows up as rows other than "ok". The full check, not
    // the quick one: an index that disagrees with its table passes the quick check and then makes
    // every later write fail as "malformed", so nothing would ever be saved again. The file is a
    // few pages (at most a few megabytes with a full analytics queue): the check takes
    // milliseconds.
    {
        Statement check;
        rc = prepareQuietly(db_, "PRAGMA integrity_check(1)", check);
        if (rc != SQLITE_OK) return fail(rc);
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc);
        std::string first = columnText(check.get(), 0);
        if (first != "ok") {
            // The report can span many lines; the log keeps one short line of it.
            std::replace(first.begin(), first.end(), '\n', ' ');
            reason = "integrity check: " + first.substr(0, kMaxReportChars);
            return OpenResult::Damaged;
        }
    }

    // A header that SQLite cannot write (a write version it does not know) opens the file
    // read-only although the file system would let us write it: every setting would fail to
    // save. That is damage; a file the user made read-only is not, and stays where it is.
    if (file != kMemory && sqlite3_db_readonly(db_, "main") == 1 &&
        ::access(file.c_str(), W_OK) == 0) {
        reason = "its header only allows reading";
        return OpenResult::Damaged;
    }

    rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    Statement kind;
    Statement columns;
    rc = prepareQuietly(db_, "SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE", kind);
    if (rc != SQLITE_OK) return fail(rc);
    rc = prepareQuietly(db_, "SELECT name, type, pk FROM pragma_table_info(?1)", columns);
    if (rc != SQLITE_OK) return fail(rc);

    // Every table is checked before anything is written, so a file found damaged is moved aside
    // exactly as it was. Missing tables are created under the write lock and the shapes checked
    // again: another instance starting at the same moment may have created them first.
    for (int pass = 0; pass < 2; ++pass) {
        std::string missingTablesSql;
        for (const TableShape& shape : tableShapes()) {
            sqlite3_reset(kind.get());
            sqlite3_bind_text(kind.get(), 1, shape.name, -1, SQLITE_STATIC);
            rc = sqlite3_step(kind.get());
            if (rc == SQLITE_DONE) {
                missingTablesSql += shape.createSql + std::string(";");
                continue;
            }
            if (rc != SQLITE_ROW) return fail(rc);
            std::string type = columnText(kind.get(), 0);
            if (type != "table") {
                reason = std::string(shape.name) + " is a " + type + ", not a table";
                return OpenResult::Damaged;
            }

            sqlite3_reset(columns.get());
            sqlite3_bind_text(columns.get(), 1, shape.name, -1, SQLITE_STATIC);
            std::vector<std::string> missing = shape.columns;
            bool keyOk = false;
            int keyColumns = 0;
            while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
                std::string name = columnText(columns.get(), 0);
                std::erase_if(missing,
                              [&](const std::string& c) { return equalsNoCase(name, c.c_str()); });
                if (sqlite3_column_int(columns.get(), 2) > 0) {
                    ++keyColumns;
                    keyOk = equalsNoCase(name, shape.primaryKey) &&
                            (!shape.primaryKeyType ||
                             equalsNoCase(columnText(columns.get(), 1), shape.primaryKeyType));
                }
            }
            if (rc != SQLITE_DONE) return fail(rc);
            if (!missing.empty() || keyColumns != 1 || !keyOk) {
                reason = std::string("table ") + shape.name + " has an unexpected layout";
                return OpenResult::Damaged;
            }
        }
        sqlite3_reset(kind.get());
        sqlite3_reset(columns.get());
        // Only missing tables are created, so a valid read-only file opens without writing.
        if (missingTablesSql.empty()) break;
        if (pass == 1) {
            reason = "the tables were created but cannot be found";
            return OpenResult::Unusable;
        }
        // IMMEDIATE: the write lock is taken (waiting for it) before anything is read, so this
        // cannot fail half-way as a read turned write would while another connection writes.
        rc = sqlite3_exec(db_, ("BEGIN IMMEDIATE;" + missingTablesSql + "COMMIT;").c_str(), nullptr,
                          nullptr, nullptr);
        if (rc != SQLITE_OK) {
            reason = std::string("cannot create the tables: ") + sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            // A file that cannot take the tables (read-only, damaged) counts as damaged; a lock
            // or an I/O error does not.
            return isDamageCode(rc) || (rc & 0xff) == SQLITE_READONLY ? OpenResult::Damaged
                                                                      : OpenResult::Unusable;
        }
    }
    kind.reset();
    columns.reset();

    // Write-ahead logging, once the file is known to be good: another instance of the game
    // reads while this one writes and the other way round, so neither waits on the other at
    // start. The file stays an ordinary SQLite 3 database (readable by any SQLite since 3.7).
    // Where the mode cannot be switched (read-only file, a file system without shared memory,
    // another connection in the old mode), the rollback journal stays, with the same waits.
    if (file != kMemory) sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
#ifdef __EMSCRIPTEN__
    // A browser keeps the file in memory until the page copies its folder to the browser's
    // storage (src/host/store/browser_store.js): every commit asks for that copy, which the
    // page makes as soon as the write has returned, so closing the tab loses nothing.
    if (file != kMemory)
        sqlite3_commit_hook(
            db_,
            [](void*) {
                EM_ASM({
                    if (Module.tossaroPersist) Module.tossaroPersist();
                });
                return 0; // 0: the commit goes ahead
            },
            nullptr);
#endif
    return OpenResult::Ok;
}

Statement Database::prepare(const char* sql) {
    Statement statement;
    if (!db_ || prepareQuietly(db_, sql, statement, SQLITE_PREPARE_PERSISTENT) != SQLITE_OK) {
        logError(std::string("Preparing \"") + sql + "\"");
        statement.reset();
    }
    return statement;
}

void Database::logError(const std::string& action) {
    log::error(action + " failed in " + path_ + ": " +
               (db_ ? sqlite3_errmsg(db_) : "no database connection"));
}

int64_t Database::dataVersion() {
    if (!dataVersion_ && db_) prepareQuietly(db_, "PRAGMA data_version", dataVersion_);
    sqlite3_stmt* s = dataVersion_.get();
    if (!s) return -1;
    int64_t version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_reset(s);
    return version;
}

} // namespace host
