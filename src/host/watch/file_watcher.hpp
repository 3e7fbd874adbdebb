#pragma once
// Which files under a few folders changed on disk, found by comparing each file's modification
// time and size with the last scan. Plain polling through std::filesystem: it works the same on
// every desktop platform, and a scan of the game's content folder (a few hundred files) costs a
// fraction of a millisecond, so a few scans a second do not show in the frame.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace host {

class FileWatcher {
public:
    /// Watches the files below `root`/`folder` for each folder (recursively). The folders need
    /// not exist yet.
    FileWatcher(std::string root, std::vector<std::string> folders);

    /// Scans now and returns the files added, changed or removed since the last scan, as paths
    /// below the root with '/' separators ("scene/level01.scene"), sorted. The first scan only
    /// takes note of what is there.
    std::vector<std::string> scan();

private:
    struct Stamp {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> look() const;

    std::string root_;
    std::vector<std::string> folders_;
    std::map<std::string, Stamp> stamps_;
    bool scanned_ = false;
};

} // namespace host
