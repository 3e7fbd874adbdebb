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
/// Several instances of the game may append to one file; the bound holds for the file.
///
/// The queue is bounded: with no sender taking events out it would otherwise grow with every
/// session. Once it holds `maxEvents`, each new event drops the oldest one; the first drop of
/// a queue writes one warning line.
class AnalyticsQueue {
public:
    /// Events of some 100 bytes each: about 2 MB on disk, months of daily play.
    static constexpr int64_t kDefaultMaxEvents = 20000;

    /// `maxEvents` >= 1. A file holding more (a larger bound before) is trimmed at the next
    /// append.
    explicit AnalyticsQueue(Database& db, int64_t maxEvents = kDefaultMaxEvents);
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    /// Appends an event; it is on disk when this returns. `paramsJson` is a JSON object, stored
    /// verbatim. A NaN value is stored as NULL by SQLite and reads back as 0.
    void append(const std::string& name, double value, const std::string& paramsJson);
    /// Every queued event, oldest first.
    std::vector<QueuedEvent> pending() const;
    /// Drops the events with id <= upToId (the ones a sender has delivered).
    void remove(int64_t upToId);
    /// Events in the queue, also those another instance of the game added.
    int64_t size() const {
        syncCount();
        return count_;
    }
    int64_t maxEvents() const { return maxEvents_; }

private:
    int64_t countRows() const;
    /// Counts the rows again when another connection has committed since they were counted.
    void syncCount() const;

    Database& db_;
    int64_t maxEvents_;
    mutable int64_t count_ = 0; // rows in the table, kept in step with every change we make
    mutable int64_t countedVersion_ = -1; // Database::dataVersion() when count_ was counted
    bool warnedFull_ = false;
    Statement insert_;
    Statement selectAll_;
    Statement deleteUpTo_;
    Statement deleteOldest_;
    Statement countRows_;
};

} // namespace host
