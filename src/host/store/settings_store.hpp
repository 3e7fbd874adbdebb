#pragma once
// Integer settings kept in the settings table of the Database.

#include "host/store/database.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace host {

/// Integer key-value settings in table settings(key TEXT PRIMARY KEY, value INTEGER). Reads are
/// served from a copy loaded at construction; `db` must outlive the store and no one else writes
/// the table meanwhile.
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
    Database& db_;
    Statement upsert_;
    std::unordered_map<std::string, int32_t> values_;
    Observer observer_;
};

} // namespace host
