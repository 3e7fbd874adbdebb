#include "host/watch/file_watcher.hpp"

#include <algorithm>

namespace host {

namespace fs = std::filesystem;

FileWatcher::FileWatcher(std::string root, std::vector<std::string> folders)
    : root_(std::move(root)), folders_(std::move(folders)) {}

std::map<std::string, FileWatcher::Stamp> FileWatcher::look() const {
    std::map<std::string, Stamp> found;
    for (const std::string& folder : folders_) {
        std::error_code ec;
        fs::path dir = fs::path(root_) / folder;
        // A file that goes away between the listing and its stamp is simply not seen this time.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
             it.increment(ec)) {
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
    std::map<std::string, Stamp> now = look();
    std::vector<std::string> changed;
    if (scanned_) {
        for (const auto& [path, stamp] : now) {
            auto before = stamps_.find(path);
            if (before == stamps_.end() || !(before->second == stamp)) changed.push_back(path);
        }
        for (const auto& [path, stamp] : stamps_)
            if (!now.count(path)) changed.push_back(path);
        std::sort(changed.begin(), changed.end());
    }
    scanned_ = true;
    stamps_ = std::move(now);
    return changed;
}

} // namespace host
