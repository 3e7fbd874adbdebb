#pragma once
// Which files under a few folders changed on disk. On Linux the kernel says (inotify): a look
// costs one read of its queue, however many files there are. Elsewhere, or when the kernel
// refuses, each file's modification time and size are compared with the last look's (a look at
// the game's content folder then costs a few hundred file stats). Both report the same things:
// a file written, replaced (saved as a new file renamed over it), touched, added or removed
// since the last look; a file that came and went between two looks (an editor's temporary file)
// is not reported.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace host {

class FileWatcher {
public:
    enum class Mode {
        Best, // kernel notifications where there are any, else comparing stamps
        Stamps,
    };

    /// Watches the files below `root`/`folder` for each folder (recursively). The folders need
    /// not exist yet.
    FileWatcher(std::string root, std::vector<std::string> folders, Mode mode = Mode::Best);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    /// True when the kernel's notifications are used.
    bool notified() const { return notify_ >= 0; }

    /// Looks now and returns the files added, changed or removed since the last look, as paths
    /// below the root with '/' separators ("scene/level01.scene"), sorted. The first look only
    /// takes note of what is there.
    std::vector<std::string> scan();

private:
    struct Stamp {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    /// Every file of the folders now, with its stamp.
    std::map<std::string, Stamp> look() const;
    std::vector<std::string> scanStamps();
    std::vector<std::string> scanNotified();
    /// Starts the kernel's notifications for a folder below the root and every folder in it.
    void watchTree(const std::string& relative);
    bool watched(const std::string& relative) const;

    std::string root_;
    std::vector<std::string> folders_;
    std::map<std::string, Stamp> stamps_; // comparing stamps: the last look's
    std::set<std::string> known_;         // notified: the files there at the last look
    bool scanned_ = false;
    int notify_ = -1;                  // the inotify queue, -1 without
    std::map<int, std::string> trees_; // watch descriptor -> folder below the root ("" the root)
};

} // namespace host
