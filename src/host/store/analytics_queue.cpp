/*
 * Keeps analytics events in a SQLite table, trims the oldest beyond a bound, and hands the rest
 * out until they are removed by id. Statements are prepared once in the constructor and reset
 * after use, and a statement that could not be prepared is null, so methods check before stepping.
 * The row count is cached: append adjusts it, while syncCount recounts when the database's version
 * number shows that another connection has committed.
 */
#include "host/store/analytics_queue.hpp"

#include <algorithm>
#include <cassert>
#include <sqlite3.h>

#include "host/log.hpp"

namespace host {
namespace {

// The text is fetched before its byte count, the order SQLite asks for, and the explicit length
// keeps embedded zero bytes.
std::string columnText(sqlite3_stmt* s, int column, const char* ifNull) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s, column))
                : std::string(ifNull);
}

} // namespace

AnalyticsQueue::AnalyticsQueue(Database& db, int64_t maxEvents)
    : db_(db), maxEvents_(std::max<int64_t>(1, maxEvents)),
      insert_(db.prepare("INSERT INTO analytics_queue(name, value, params) VALUES(?1, ?2, ?3)")),
      selectAll_(db.prepare("SELECT id, name, value, params FROM analytics_queue ORDER BY id")),
      deleteUpTo_(db.prepare("DELETE FROM analytics_queue WHERE id <= ?1")),
      deleteOldest_(db.prepare("DELETE FROM analytics_queue WHERE id IN "
                               "(SELECT id FROM analytics_queue ORDER BY id LIMIT ?1)")),
      countRows_(db.prepare("SELECT COUNT(*) FROM analytics_queue")) {
    assert(maxEvents >= 1);
    countedVersion_ = db_.dataVersion(); // first: a commit after it is counted next time
    count_ = countRows();
}

int64_t AnalyticsQueue::countRows() const {
    sqlite3_stmt* s = countRows_.get();
    if (!s) return 0;
    int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    // Resetting ends the read; a statement left on its row would hold its read transaction open.
    sqlite3_reset(s);
    return n;
}

void AnalyticsQueue::syncCount() const {
    int64_t version = db_.dataVersion();
    // This connection's own commits leave the version alone, so append has to correct count_
    // itself.
    if (version == countedVersion_) return;
    count_ = countRows();
    countedVersion_ = version;
}

void AnalyticsQueue::append(const std::string& name, double value, const std::string& paramsJson) {
    sqlite3* db = db_.handle();
    sqlite3_stmt* s = insert_.get();
    if (!db || !s) {
        db_.logError("Queueing analytics event \"" + name + "\"");
        return;
    }
    // The write lock first, so the count (another instance may append too) stays true until the
    // trimmed queue and the new event land on disk together, or not at all.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        db_.logError("Queueing analytics event \"" + name + "\"");
        return;
    }
    syncCount();
    // With a bound of 3, a count of 2 gives 0 and drops nothing, 3 gives 1, and 5 gives 3, leaving
    // 2 rows plus the new one.
    int64_t excess = count_ + 1 - maxEvents_;
    int64_t dropped = 0;
    // Starts as success so that the insert runs when nothing needs trimming; a failed delete skips
    // it and ends in the rollback.
    int rc = SQLITE_DONE;
    if (excess > 0 && deleteOldest_) {
        sqlite3_stmt* d = deleteOldest_.get();
        sqlite3_bind_int64(d, 1, excess);
        rc = sqlite3_step(d);
        // Read before the insert, which would replace the change count with its own.
        dropped = rc == SQLITE_DONE ? sqlite3_changes(db) : 0;
        sqlite3_reset(d);
    }
    if (rc == SQLITE_DONE) {
        sqlite3_bind_text64(s, 1, name.data(), name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        sqlite3_bind_double(s, 2, value);
        sqlite3_bind_text64(s, 3, paramsJson.data(), paramsJson.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        rc = sqlite3_step(s);
    }
    if (rc == SQLITE_DONE && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        rc = SQLITE_ERROR;
    if (rc != SQLITE_DONE) {
        // Logged before the rollback, which would overwrite the connection's last error message.
        db_.logError("Queueing analytics event \"" + name + "\"");
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        count_ += 1 - dropped;
        if (dropped > 0 && !warnedFull_) {
            warnedFull_ = true;
            log::warning("Analytics queue is full (" + std::to_string(maxEvents_) +
                         " events and nothing sends them): the oldest events are dropped");
        }
    }
    sqlite3_reset(s);
    // A reset keeps bound values, so this releases the copies of the name and params.
    sqlite3_clear_bindings(s);
}

std::vector<QueuedEvent> AnalyticsQueue::pending() const {
    std::vector<QueuedEvent> events;
    sqlite3_stmt* s = selectAll_.get();
    if (!s) return events;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // NULLs only appear in a hand-edited file; they read as empty values.
        events.push_back({sqlite3_column_int64(s, 0), columnText(s, 1, ""),
                          sqlite3_column_double(s, 2), columnText(s, 3, "{}")});
    }
    // Rows read before a failure are still returned.
    if (rc != SQLITE_DONE) db_.logError("Reading the analytics queue");
    sqlite3_reset(s);
    return events;
}

void AnalyticsQueue::remove(int64_t upToId) {
    sqlite3_stmt* s = deleteUpTo_.get();
    // Stays an error when the statement is null, so that case is logged too.
    int rc = SQLITE_MISUSE;
    if (s) {
        sqlite3_bind_int64(s, 1, upToId);
        rc = sqlite3_step(s);
    }
    if (rc != SQLITE_DONE) db_.logError("Removing delivered analytics events");
    if (s) sqlite3_reset(s);
    countedVersion_ = db_.dataVersion(); // first: a commit after it is counted next time
    count_ = countRows();
}

} // namespace host
