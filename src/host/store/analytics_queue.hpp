#pragma once
// Durable queue of analytics events waiting for a sender.

#include "host/store/database.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct QueuedEvent {
    int64_t id; ///< increases with every append and is never reused, also after remove()
    std::string name;
    double value;
    std::string paramsJson; ///< JSON object text
};

/// Events in table analytics_queue(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, value REAL,
/// params TEXT). `db` must outlive the queue. Failures write an error line and never throw.
class AnalyticsQueue {
public:
    explicit AnalyticsQueue(Database& db);
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    /// Appends an event; it is on disk when this returns. `paramsJson` is a JSON object, stored
    /// verbatim. A NaN value is stored as NULL by SQLite and reads back as 0.
    void append(const std::string& name, double value, const std::string& paramsJson);
    /// Every queued event, oldest first.
    std::vector<QueuedEvent> pending() const;
    /// Drops the events with id <= upToId (the ones a sender has delivered).
    void remove(int64_t upToId);

private:
    Database& db_;
    Statement insert_;
    Statement selectAll_;
    Statement deleteUpTo_;
};

} // namespace host
