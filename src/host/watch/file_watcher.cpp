/*
 * Reports which files below the watched folders changed between two calls of scan(). The
 * constructor tries to open an inotify queue; whether notify_ is valid then decides which way
 * every scan goes. scanNotified() drains the queue, collects the touched paths and checks them
 * against the disk and known_, while scanStamps() lists everything and compares it with stamps_.
 * In both, the first scan only fills that memory and returns nothing.
 */
#include "host/watch/file_watcher.hpp"

#include <algorithm>

#ifdef __linux__
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace host {

namespace fs = std::filesystem;

FileWatcher::FileWatcher(std::string root, std::vector<std::string> folders, Mode mode)
    : root_(std::move(root)), folders_(std::move(folders)) {
#ifdef __linux__
    if (mode == Mode::Best) {
        // Non-blocking, so the read loop in scanNotified() ends when the queue is empty instead of
        // stalling the caller.
        notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify_ >= 0) {
            // The root itself, to see a watched folder that appears later.
            int wd = inotify_add_watch(notify_, root_.c_str(), IN_CREATE | IN_MOVED_TO);
            // Without the root watch, folders that appear later would go unnoticed, so the whole
            // watcher falls back to comparing stamps.
            if (wd < 0) {
                close(notify_);
                notify_ = -1;
            } else {
                trees_[wd] = "";
                for (const std::string& folder : folders_)
                    watchTree(folder);
            }
        }
    }
#else
    (void)mode;
#endif
}

FileWatcher::~FileWatcher() {
#ifdef __linux__
    if (notify_ >= 0) close(notify_);
#endif
}

// The added "/" keeps a sibling out: with the folder "scene", "scene/a" matches but "scene2/a"
// does not.
bool FileWatcher::watched(const std::string& relative) const {
    for (const std::string& folder : folders_)
        if (relative == folder || relative.rfind(folder + "/", 0) == 0) return true;
    return false;
}

void FileWatcher::watchTree(const std::string& relative) {
#ifdef __linux__
    // IN_ATTRIB catches a file that was merely touched, IN_MOVED_TO one that was saved by renaming
    // over the old.
    constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                               IN_MOVED_FROM | IN_MOVED_TO;
    std::error_code ec;
    fs::path dir = fs::path(root_) / relative;
    // A folder that does not exist yet is no error: the watch on its parent reports it when it
    // appears, and scanNotified() calls this again.
    if (!fs::is_directory(dir, ec)) return;
    // inotify does not watch subfolders by itself, so each one gets its own watch. Adding a watch
    // for a folder that already has one returns the same descriptor, so repeating this makes no
    // duplicates.
    int wd = inotify_add_watch(notify_, dir.c_str(), kMask);
    if (wd >= 0) trees_[wd] = relative;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirEc;
        if (!it->is_directory(dirEc)) continue;
        std::string below = relative + "/" + it->path().lexically_relative(dir).generic_string();
        int sub = inotify_add_watch(notify_, it->path().c_str(), kMask);
        if (sub >= 0) trees_[sub] = below;
    }
#else
    (void)relative;
#endif
}

std::map<std::string, FileWatcher::Stamp> FileWatcher::look() const {
    std::map<std::string, Stamp> found;
    for (const std::string& folder : folders_) {
        std::error_code ec;
        fs::path dir = fs::path(root_) / folder;
        // A file that goes away between the listing and its stamp is simply not seen this time.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
             it.increment(ec)) {
            // Separate from `ec`, which ends the walk: trouble with one file skips just that file.
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc)) continue;
            Stamp stamp;
            stamp.modified = it->last_write_time(fileEc);
            if (fileEc) continue;
            stamp.size = it->file_size(fileEc);
            if (fileEc) continue;
            found[folder + "/" + it->path().lexically_relative(dir).generic_string()] = stamp;
        }
    }
    return found;
}

std::vector<std::string> FileWatcher::scan() {
    std::vector<std::string> changed = notify_ >= 0 ? scanNotified() : scanStamps();
    // Set after the look, because both ways read it to recognise the first one.
    scanned_ = true;
    return changed;
}

std::vector<std::string> FileWatcher::scanStamps() {
    std::map<std::string, Stamp> now = look();
    std::vector<std::string> changed;
    if (scanned_) {
        for (const auto& [path, stamp] : now) {
            auto before = stamps_.find(path);
            if (before == stamps_.end() || !(before->second == stamp)) changed.push_back(path);
        }
        // Second pass for removed files, which are in the old stamps only; the two passes together
        // are not in order, hence the sort.
        for (const auto& [path, stamp] : stamps_)
            if (!now.count(path)) changed.push_back(path);
        std::sort(changed.begin(), changed.end());
    }
    stamps_ = std::move(now);
    return changed;
}

std::vector<std::string> FileWatcher::scanNotified() {
    // A set, as one save can raise several events for a path; it also makes the result come out
    // sorted.
    std::set<std::string> touched;
    bool overflow = false;
#ifdef __linux__
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = read(notify_, buffer, sizeof buffer);
        if (n <= 0) break; // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length: `len` counts the name that follows the header, padding
            // included.
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) overflow = true;
            // The kernel has dropped this watch, for instance because the folder was deleted, so
            // its descriptor means nothing any more.
            if (ev->mask & IN_IGNORED) trees_.erase(ev->wd);
            auto tree = trees_.find(ev->wd);
            // An event without a name concerns the watched folder itself; the overflow event
            // belongs to no watch and also ends here.
            if (tree == trees_.end() || ev->len == 0) continue;
            std::string name = ev->name;
            std::string path = tree->second.empty() ? name : tree->second + "/" + name;
            if (ev->mask & IN_ISDIR) {
                // A folder that appears is watched from now on, and what it already holds is new.
                if ((ev->mask & (IN_CREATE | IN_MOVED_TO)) && watched(path)) {
                    watchTree(path);
                    std::error_code ec;
                    fs::path dir = fs::path(root_) / path;
                    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
                         it.increment(ec))
                        if (std::error_code fileEc; it->is_regular_file(fileEc))
                            touched.insert(path + "/" +
                                           it->path().lexically_relative(dir).generic_string());
                }
                continue;
            }
            // The root is watched only for folders that appear, so files lying directly in it are
            // left out.
            if (!tree->second.empty()) touched.insert(path);
        }
    }
#endif
    // The files there now: a path counts when it is there now or was at the last look.
    std::set<std::string> now;
    // Only the first look and an overflow pay for a full listing; otherwise each touched path is
    // checked on its own.
    bool listed = overflow || !scanned_;
    if (listed)
        for (const auto& [path, stamp] : look())
            now.insert(path);
    std::vector<std::string> changed;
    if (scanned_) {
        if (overflow) {
            // Too much happened to tell: everything there, and everything gone, counts.
            for (const std::string& path : now)
                touched.insert(path);
            for (const std::string& path : known_)
                touched.insert(path);
        }
        for (const std::string& path : touched) {
            std::error_code ec;
            bool there =
                listed ? now.count(path) > 0 : fs::is_regular_file(fs::path(root_) / path, ec);
            // A temporary file made and deleted between two looks is neither there nor known, so
            // it drops out; a deleted file is still known and is reported once, then forgotten.
            if (there || known_.count(path)) changed.push_back(path);
            if (there)
                known_.insert(path);
            else
                known_.erase(path);
        }
    } else {
        // The first look drains events queued since construction without reporting them; the
        // listing is taken after that, so it includes their files.
        known_ = std::move(now);
    }
    return changed;
}

} // namespace host
