#pragma once
// Integer settings kept in the settings table of the Database.

#include "host/store/database.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace host {

/// Integer key-value settings in table settings(key TEXT PRIMARY KEY, value INTEGER). Reads are
/// served from a copy of the table, loaded at construction and again whenever another instance
/// of the game has written the file since (so a value read, changed and written back starts
/// from what is really stored). `db` must outlive the store.
class SettingsStore {
public:
    using Observer = std::function<void(const std::string& key, int32_t value)>;

    /// Loads every stored setting; stored values outside the 32-bit range are clamped to it.
    explicit SettingsStore(Database& db);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool has(const std::string& key) const;
    /// 0 when the key was never stored.
    int32_t get(const std::string& key) const;
    /// Stores the value; it is on disk when this returns. When the write fails (disk full,
    /// read-only file) an error line is written, the previous value stays and the observer is
    /// not called. Any key text is allowed, including an empty one.
    void set(const std::string& key, int32_t value);
    /// Called after each successful set, also when the value did not change. May call set().
    void setObserver(Observer observer);

private:
    /// Reloads the copy when another connection has committed since it was loaded.
    void refresh() const;
    bool load() const;

    Database& db_;
    Statement upsert_;
    mutable Statement selectAll_;
    mutable std::unordered_map<std::string, int32_t> values_;
    mutable int64_t loadedVersion_ = -1; // Database::dataVersion() when values_ was loaded
    Observer observer_;
};

} // namespace host
