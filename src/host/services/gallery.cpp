/*
 * Finds the player's pictures folder and saves RGB images there as numbered PNG files.
 * Gallery::save() checks the names and pixels, picks the first free number and hands over to
 * savePng(). That encodes the whole image in memory, through zlib or SDL_image depending on the
 * build, and then has the bytes written to a temporary file that is renamed into place. A failed
 * encoding therefore never touches the disk, and a failed write leaves an existing regular file as
 * it was.
 */
#include "host/services/gallery.hpp"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include "host/log.hpp"
#include "host/loop/browser_loop.hpp"
#include "host/services/png_writer.hpp"

namespace host {

namespace fs = std::filesystem;

Gallery::Gallery(std::string picturesDir) : dir_(std::move(picturesDir)) {}

// Reads shell-style lines such as XDG_PICTURES_DIR="$HOME/Photos". A line that breaks the format
// is skipped without an error, so an earlier valid one still counts; the result is empty when none
// is valid.
std::optional<std::string> Gallery::picturesDirFromUserDirs(const std::string& text,
                                                            const std::string& home) {
    static const std::string kKey = "XDG_PICTURES_DIR";
    std::optional<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] == '#') continue;
        if (line.compare(at, kKey.size(), kKey) != 0) continue;
        // The next visible character after the key must be '=', which also refuses longer names
        // that merely begin with the key.
        at = line.find_first_not_of(" \t", at + kKey.size());
        if (at == std::string::npos || line[at] != '=') continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line[at] != '"') continue;
        // The quoted value, with \" \\ \$ and the like standing for the character itself.
        std::string value;
        bool closed = false;
        for (size_t i = at + 1; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\' && i + 1 < line.size()) {
                // Stepping over the escaped character here keeps an escaped quote from ending the
                // value.
                value += line[++i];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        if (!closed) continue;
        std::string path;
        // The slash is part of the test so that "$HOMEX/a" is not taken for the home folder. With
        // a home of /home/p, "$HOME/Photos" loses its first 5 characters and becomes
        // /home/p/Photos.
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
            if (home.empty()) continue;
            path = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            path = value;
        } else {
            continue; // relative paths and other variables are not allowed by the format
        }
        // "$HOME/" alone means the folder is switched off and falls back to home itself.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        found = path; // the last valid line wins, as when the file is read by a shell
    }
    return found;
}

// The sources are tried in order: the user-dirs file, the environment variable if absolute,
// Pictures in the home folder, and at last a Pictures folder relative to the working directory.
std::string Gallery::defaultPicturesDir() {
    const char* homeEnv = std::getenv("HOME");
    std::string home = homeEnv ? homeEnv : "";
    const char* configEnv = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    std::string config = configEnv && configEnv[0] == '/' ? std::string(configEnv)
                         : home.empty()                   ? std::string()
                                                          : home + "/.config";
    if (!config.empty()) {
        std::ifstream file(fs::path(config) / "user-dirs.dirs");
        if (file) {
            std::stringstream text;
            text << file.rdbuf();
            if (std::optional<std::string> dir = picturesDirFromUserDirs(text.str(), home))
                return *dir;
        }
    }
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && xdg[0] == '/') return xdg;
    if (!home.empty()) return home + "/Pictures";
    return "Pictures";
}

namespace {
// No folder separators and no "..", so the file stays inside the album folder.
bool plainName(const std::string& s) {
    // A lone "." would name the pictures folder itself. The explicit length 3 brings the zero byte
    // into the forbidden set, where a plain literal would end before it.
    return !s.empty() && s != "." &&
           s.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           s.find("..") == std::string::npos;
}

bool endsWithPng(const std::string& s) {
    if (s.size() < 4) return false;
    std::string ext = s.substr(s.size() - 4);
    // The cast matters because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

// Replaces every {0}, so "Shot {0}.png" with 3 gives "Shot 3.png". The search resumes after the
// inserted digits.
std::string numbered(std::string pattern, int n) {
    std::string number = std::to_string(n);
    for (size_t at = pattern.find("{0}"); at != std::string::npos;
         at = pattern.find("{0}", at + number.size()))
        pattern.replace(at, 3, number);
    return pattern;
}
} // namespace

std::optional<std::string> Gallery::save(const RgbImage& image, const std::string& album,
                                         const std::string& namePattern) {
    // Without {0} each number would give the same name, and the search for a free one below would
    // never end once that file existed.
    if (!plainName(album) || !plainName(namePattern) ||
        namePattern.find("{0}") == std::string::npos) {
        log::error("Gallery: album \"" + album + "\" or name \"" + namePattern +
                   "\" is not a plain name with {0}");
        return std::nullopt;
    }
    if (!endsWithPng(namePattern)) {
        log::error("Gallery: only PNG images can be saved (\"" + namePattern + "\")");
        return std::nullopt;
    }
    // Three bytes per pixel are required, so a 2 by 2 image must hold exactly 12. Widening before
    // the multiplication avoids int overflow.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() !=
            static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3) {
        log::error("Gallery: the image has no pixels");
        return std::nullopt;
    }
    std::error_code ec;
    fs::path folder = fs::path(dir_) / album;
    fs::create_directories(folder, ec);
    // The error code is tested rather than the return value, which is also false when the folder
    // already exists.
    if (ec) {
        log::error("Gallery: cannot create " + folder.string() + " (" + ec.message() + ")");
        return std::nullopt;
    }
    fs::path file;
    // Gaps are filled: with numbers 1 and 3 present, 2 is taken. If the existence test itself
    // fails it returns false, which ends the loop and leaves the write to report the problem.
    for (int n = 1;; ++n) {
        file = folder / numbered(namePattern, n);
        if (!fs::exists(file, ec)) break;
    }
    std::string why;
    if (!savePng(image, file.string(), why)) {
        log::error("Gallery: could not write " + file.string() + " (" + why + ")");
        return std::nullopt;
    }
    offerDownload(file.string()); // a browser's gallery is the player's downloads
    return file.string();
}

namespace {

#ifndef TOSSARO_HAVE_ZLIB
// An SDL stream that collects what is written into a string.
struct MemoryStream {
    // Not owned: the string must outlive the stream, and it keeps the result after the stream is
    // closed.
    std::string* bytes;
    size_t at = 0;
};

// The callbacks are plain function pointers and cannot capture, so the target travels in the
// stream's user data. It must stay in place until the stream is closed.
SDL_RWops* memoryWriter(MemoryStream& target) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->hidden.unknown.data1 = &target;
    rw->size = [](SDL_RWops* c) -> Sint64 {
        return static_cast<Sint64>(
            static_cast<MemoryStream*>(c->hidden.unknown.data1)->bytes->size());
    };
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
        auto* m = static_cast<MemoryStream*>(c->hidden.unknown.data1);
        Sint64 base = whence == RW_SEEK_SET   ? 0
                      : whence == RW_SEEK_CUR ? static_cast<Sint64>(m->at)
                                              : static_cast<Sint64>(m->bytes->size());
        // SDL_SetError returns -1, which is also how a seek reports failure.
        if (base + offset < 0) return SDL_SetError("seek before the start");
        m->at = static_cast<size_t>(base + offset);
        return static_cast<Sint64>(m->at);
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t count) -> size_t {
        auto* m = static_cast<MemoryStream*>(c->hidden.unknown.data1);
        size_t n = size * count;
        // Grows the string only when the write passes its end, so going back to overwrite earlier
        // bytes keeps the rest. With 10 bytes stored, writing 8 at position 4 gives 12; a gap left
        // by a seek past the end is filled with zeros.
        if (m->bytes->size() < m->at + n) m->bytes->resize(m->at + n);
        std::memcpy(m->bytes->data() + m->at, data, n);
        m->at += n;
        return count;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}
#endif

// Must run right after the failed call, before anything else can change errno.
std::string lastError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// write may accept fewer bytes than asked, so the loop carries on from where it stopped, and an
// interrupted call is simply repeated.
bool writeAll(int fd, const std::string& bytes, std::string& error) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno of its own; treating it as an I/O error gives a
            // sensible message and avoids looping forever.
            if (n == 0) errno = EIO;
            error = lastError("cannot write");
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the file at `path` with `bytes` as a whole or not at all.
bool writeFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
    struct stat st {};
    // stat follows links, so a link to a folder or device is judged by what it points at. A path
    // that does not exist yet goes on to the staged write below.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            error = "it is a folder";
            return false;
        }
        // A device or a pipe has no folder to stage a copy in.
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = lastError("cannot open");
            return false;
        }
        bool ok = writeAll(fd, bytes, error);
        // close can report a write error that was held back until then. The ok test keeps an
        // earlier message from being overwritten.
        if (::close(fd) != 0 && ok) {
            error = lastError("cannot close");
            ok = false;
        }
        return ok;
    }
    // Through a symbolic link the file it names is replaced, as writing through it would.
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        // If the link cannot be resolved, the target stays the link itself, and the rename then
        // replaces the link.
        if (!ec) target = resolved;
    }
    static std::atomic<unsigned> counter{0};
    // The process id separates running programs and the atomic counter separates calls within one,
    // so two saves do not share a temporary file.
    std::string tempName = ".";
    tempName += target.filename().string();
    tempName += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // The temporary file sits beside the target because rename cannot move a file between file
    // systems.
    fs::path temp = target.parent_path() / tempName;
    // O_EXCL makes the call fail rather than reuse a file that already has this name.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = lastError("cannot create a file there");
        return false;
    }
    bool ok = writeAll(fd, bytes, error);
    if (::close(fd) != 0 && ok) {
        error = lastError("cannot close");
        ok = false;
    }
    // rename swaps the file in one step, so a reader sees either the old content or the complete
    // new one.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = lastError("cannot rename the finished file into place");
        ok = false;
    }
    // Also reached after a failed write or close, so no partial file is left behind.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace

bool savePng(const RgbImage& image, const std::string& path, std::string& error) {
    // Repeated from Gallery::save() because this function can be called directly, and the encoder
    // would otherwise read past a short buffer.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() !=
            static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3) {
        error = "the image has no pixels";
        return false;
    }
#ifdef TOSSARO_HAVE_ZLIB
    std::string png = encodePng(image.rgb, image.width, image.height);
    if (png.empty()) {
        error = "cannot encode the image";
        return false;
    }
#else
    // The surface borrows the image's pixels instead of copying them, so it must be freed before
    // the image goes. The cast is there because SDL takes a non-const pointer. Rows are tightly
    // packed, hence a pitch of three bytes per pixel.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgb.data()),
                                                        image.width, image.height, 24,
                                                        image.width * 3, SDL_PIXELFORMAT_RGB24);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    std::string png;
    MemoryStream stream{&png};
    SDL_RWops* rw = memoryWriter(stream);
    // The last argument makes SDL_image close the stream, which frees it through the close
    // callback; png keeps the bytes.
    int rc = rw ? IMG_SavePNG_RW(s, rw, 1) : -1;
    SDL_FreeSurface(s);
    if (rc != 0 || png.empty()) {
        error = std::string("cannot encode the image (") + SDL_GetError() + ")";
        return false;
    }
#endif
    return writeFileWhole(path, png, error);
}

} // namespace host
