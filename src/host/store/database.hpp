#pragma once
// The SQLite file that holds the stored settings and the analytics queue.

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
/// Opening never fails:
/// - A file that is not a usable database (not SQLite, truncated, failing `PRAGMA quick_check`,
///   or holding a settings/analytics_queue object of the wrong shape, or missing tables that
///   cannot be created) is renamed to "<path>.damaged" (or "<path>.damaged-2", -3, ... when
///   taken), an error line names both paths, and a fresh database is created at `path`.
/// - A file that cannot be used for another reason (locked by another process, unreadable, the
///   folder cannot be created) is left untouched: an error line is written and the connection
///   falls back to an in-memory database, so nothing is kept after this run.
class Database {
public:
    /// `path` is created with its parent folders when missing; ":memory:" gives an in-memory
    /// database (tests).
    explicit Database(const std::string& path);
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

private:
    enum class OpenResult { Ok, Damaged, Unusable };
    /// Opens `file` into db_ and checks it; `reason` says why when the result is not Ok.
    OpenResult openAndCheck(const std::string& file, std::string& reason);
    void close();

    std::string path_;
    sqlite3* db_ = nullptr;
    bool recovered_ = false;
};

} // namespace host
