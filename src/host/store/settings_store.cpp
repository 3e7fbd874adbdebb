#include "host/store/settings_store.hpp"

#include "host/log.hpp"

#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace host {
namespace {

int32_t clampToInt32(sqlite3_int64 value) {
    return static_cast<int32_t>(std::clamp<sqlite3_int64>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

SettingsStore::SettingsStore(Database& db)
    : db_(db), upsert_(db.prepare("INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value")),
      selectAll_(db.prepare("SELECT key, value FROM settings")) {
    // The version first: a write by another instance during the load only loads once more.
    loadedVersion_ = db_.dataVersion();
    load();
}

bool SettingsStore::load() const {
    sqlite3_stmt* all = selectAll_.get();
    if (!all) return false;
    std::unordered_map<std::string, int32_t> loaded;
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        // A hand-edited file may hold NULL keys; they cannot be asked for, so skip them.
        const unsigned char* key = sqlite3_column_text(all, 0);
        if (!key) continue;
        // Text and real values convert as SQLite converts them; NULL reads as 0.
        loaded[std::string(reinterpret_cast<const char*>(key), sqlite3_column_bytes(all, 0))] =
            clampToInt32(sqlite3_column_int64(all, 1));
    }
    sqlite3_reset(all);
    if (rc != SQLITE_DONE) {
        // The copy so far stays; the next read tries again.
        db_.logError("Reading the settings");
        return false;
    }
    values_.swap(loaded);
    return true;
}

void SettingsStore::refresh() const {
    int64_t version = db_.dataVersion();
    if (version == loadedVersion_) return;
    if (load()) loadedVersion_ = version;
}

bool SettingsStore::has(const std::string& key) const {
    refresh();
    return values_.count(key) > 0;
}

int32_t SettingsStore::get(const std::string& key) const {
    refresh();
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

void SettingsStore::set(const std::string& key, int32_t value) {
    if (!upsert_) {
        db_.logError("Storing setting \"" + key + "\"");
        return;
    }
    sqlite3_stmt* s = upsert_.get();
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_bind_int64(s, 2, value);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) db_.logError("Storing setting \"" + key + "\"");
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) return;

    values_[key] = value;
    // A copy, so an observer that replaces itself does not destroy the function it runs in.
    if (Observer observer = observer_) observer(key, value);
}

void SettingsStore::setObserver(Observer observer) {
    observer_ = std::move(observer);
}

} // namespace host
