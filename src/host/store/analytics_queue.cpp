#include "host/store/analytics_queue.hpp"

#include <sqlite3.h>

namespace host {
namespace {

std::string columnText(sqlite3_stmt* s, int column, const char* ifNull) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s, column))
                : std::string(ifNull);
}

} // namespace

AnalyticsQueue::AnalyticsQueue(Database& db)
    : db_(db),
      insert_(db.prepare("INSERT INTO analytics_queue(name, value, params) VALUES(?1, ?2, ?3)")),
      selectAll_(db.prepare("SELECT id, name, value, params FROM analytics_queue ORDER BY id")),
      deleteUpTo_(db.prepare("DELETE FROM analytics_queue WHERE id <= ?1")) {}

void AnalyticsQueue::append(const std::string& name, double value, const std::string& paramsJson) {
    sqlite3_stmt* s = insert_.get();
    int rc = SQLITE_MISUSE;
    if (s) {
        sqlite3_bind_text64(s, 1, name.data(), name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        sqlite3_bind_double(s, 2, value);
        sqlite3_bind_text64(s, 3, paramsJson.data(), paramsJson.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        rc = sqlite3_step(s);
    }
    if (rc != SQLITE_DONE) db_.logError("Queueing analytics event \"" + name + "\"");
    if (s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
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
    if (rc != SQLITE_DONE) db_.logError("Reading the analytics queue");
    sqlite3_reset(s);
    return events;
}

void AnalyticsQueue::remove(int64_t upToId) {
    sqlite3_stmt* s = deleteUpTo_.get();
    int rc = SQLITE_MISUSE;
    if (s) {
        sqlite3_bind_int64(s, 1, upToId);
        rc = sqlite3_step(s);
    }
    if (rc != SQLITE_DONE) db_.logError("Removing delivered analytics events");
    if (s) sqlite3_reset(s);
}

} // namespace host
