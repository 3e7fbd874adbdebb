#pragma once
// The SQLite file that holds the stored settings and the analytics queue.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace host {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
};
/// A prepared statement, finalized when dropped.
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

/// One SQLite connection shared by SettingsStore and AnalyticsQueue; it must outlive the stores
/// built on it. Writes are durable when they return (synchronous FULL).
///
/// Several instances of the game may use one file at once. The file is switched to write-ahead
/// logging, so readers and the writer do not block each other; a write waits (up to `busyWait`)
/// for another connection's write to finish, and every write takes the write lock as its first
/// step, so waiting is all it ever has to do. Each instance sees the others' writes (see
/// SettingsStore) and nothing written by either is lost.
///
/// Opening never fails:
/// - A file that is not a usable database (not SQLite, truncated, failing `PRAGMA quick_check`,
///   or holding a settings/analytics_queue object of the wrong shape, or missing tables that
///   cannot be created) is renamed to "<path>.damaged" (or "<path>.damaged-2", -3, ... when
///   taken), an error line names both paths, and a fresh database is created at `path`.
/// - A file that cannot be used for another reason (unreadable, the folder cannot be created,
///   still locked by another program after waiting `busyWait`: only a program holding a lock on
///   the whole file can do that) is left untouched: an error line is written and the connection
///   falls back to an in-memory database, so nothing is kept after this run.
class Database {
public:
    /// Another instance writes for milliseconds; this much waiting only runs out when some other
    /// program holds the file.
    static constexpr std::chrono::milliseconds kBusyWait{5000};

    /// `path` is created with its parent folders when missing; ":memory:" gives an in-memory
    /// database (tests). `busyWait` is how long any statement waits for another connection's
    /// lock.
    explicit Database(const std::string& path, std::chrono::milliseconds busyWait = kBusyWait);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// The open connection; null only if even an in-memory database could not be opened.
    sqlite3* handle() { return db_; }
    /// The path given to the constructor (also after a fallback to memory).
    const std::string& path() const { return path_; }
    /// True when the file found at open was damaged and moved aside.
    bool recoveredFromDamage() const { return recovered_; }

    /// Prepares a statement kept by a store; on failure writes an error line and returns null.
    Statement prepare(const char* sql);
    /// Writes the error line "<action> failed in <path>: <last SQLite message>".
    void logError(const std::string& action);
    /// A number that changes whenever another connection (another instance of the game) has
    /// committed to the file since the last call; this connection's own writes leave it alone.
    /// -1 when it cannot be read.
    int64_t dataVersion();

private:
    enum class OpenResult { Ok, Damaged, Unusable };
    /// Opens `file` into db_ and checks it; `reason` says why when the result is not Ok.
    OpenResult openAndCheck(const std::string& file, std::string& reason);
    void close();

    std::string path_;
    std::chrono::milliseconds busyWait_;
    sqlite3* db_ = nullptr;
    Statement dataVersion_;
    bool recovered_ = false;
};

} // namespace host
