/*
 * Stores rasterised pixels as files named by document hash, document length and requested size,
 * and reads them back. open() checks the header and hands over an Entry holding the open file,
 * whose read() then takes the pixels; load() does both into a new surface. store() writes a
 * temporary file and renames it, after pruneOnce() has had its one chance to shrink the folder.
 * Reading problems come back as a miss and writing problems are dropped silently, so callers must
 * always be able to rasterise again.
 */
#include "host/draw/raster_cache.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <SDL.h>
#include <unistd.h>

#include "host/fnv1a.hpp"

namespace host {

namespace fs = std::filesystem;

namespace {

// "TRC" and the layout's version; a change of layout changes the magic and old entries are
// simply not read.
constexpr char kMagic[4] = {'T', 'R', 'C', '1'};

// Written as it lies in memory: 4 + 4 * 4 = 20 bytes, with the pixel rows right behind. A raster
// of 361 x 62 gives 20 + 361 * 62 * 4 = 89548 bytes.
struct Header {
    char magic[4];
    std::uint32_t width, height, format, pitch;
};

// `set` tells an empty variable from a missing one, which the returned string cannot;
// defaultDirectory() needs the difference for its first variable only.
std::string envOr(const char* name, bool& set) {
    const char* v = std::getenv(name);
    set = v != nullptr;
    return v ? v : "";
}

} // namespace

std::string RasterCache::defaultDirectory() {
    bool set = false;
    std::string own = envOr("TOSSARO_RASTER_CACHE", set);
    if (set) return own;
    std::string xdg = envOr("XDG_CACHE_HOME", set);
    if (!xdg.empty()) return (fs::path(xdg) / "tossaro" / "rasters").string();
    std::string home = envOr("HOME", set);
    if (!home.empty()) return (fs::path(home) / ".cache" / "tossaro" / "rasters").string();
    return {};
}

RasterCache& RasterCache::shared() {
    static RasterCache cache;
    return cache;
}

void RasterCache::setDirectory(std::string dir) {
    dir_ = std::move(dir);
    // The new folder has not been looked at yet, so the next store() may prune it.
    pruned_ = false;
}

std::string RasterCache::entryName(std::string_view document, int width, int height) {
    // The longest name is 16 hex digits, 20 digits of length, two sizes of up to 11 characters and
    // 6 for the rest: 64, which fits with its end mark.
    char name[80];
    std::snprintf(name, sizeof name, "%016llx-%zu-%dx%d.px",
                  static_cast<unsigned long long>(fnv1a(document)), document.size(), width, height);
    return name;
}

RasterCache::Entry::~Entry() {
    if (file_) std::fclose(file_);
}

bool RasterCache::Entry::read(void* pixels, int pitch) {
    // A pitch that is too small is refused before the file is touched, so the entry can still be
    // read with a proper one. Past this point the file is closed whatever happens.
    if (!file_ || pitch < width_ * 4) return false;
    const size_t row = static_cast<size_t>(width_) * 4;
    bool ok = true;
    // Rows that follow each other go in one read, which stdio hands straight to the system.
    if (static_cast<size_t>(pitch) == row)
        ok = std::fread(pixels, row, static_cast<size_t>(height_), file_) ==
             static_cast<size_t>(height_);
    else
        for (int y = 0; y < height_ && ok; ++y)
            ok = std::fread(static_cast<Uint8*>(pixels) + static_cast<size_t>(y) * pitch, row, 1,
                            file_) == 1;
    ok = ok && std::fgetc(file_) == EOF; // nothing past the pixels: not some other file
    std::fclose(file_);
    file_ = nullptr;
    return ok;
}

RasterCache::Entry RasterCache::open(std::string_view document, int width, int height) {
    Entry e;
    if (dir_.empty() || width <= 0 || height <= 0) return e;
    fs::path path = fs::path(dir_) / entryName(document, width, height);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return e;
    Header h{};
    // SDL_image rounds the size it fits a document to, so a raster can be a pixel wider or
    // taller than asked (361 x 62 for 360 x 65); anything larger is some other file.
    bool ok = std::fread(&h, sizeof h, 1, f) == 1 && std::memcmp(h.magic, kMagic, 4) == 0 &&
              h.width >= 1 && h.height >= 1 && h.width <= static_cast<std::uint32_t>(width) + 1 &&
              h.height <= static_cast<std::uint32_t>(height) + 1 &&
              SDL_BYTESPERPIXEL(h.format) == 4 && h.pitch == h.width * 4;
    if (!ok) {
        std::fclose(f);
        return e;
    }
    // The file now stands just behind the header, where read() starts. The Entry owns it and
    // closes it even if read() is not called.
    e.file_ = f;
    e.width_ = static_cast<int>(h.width);
    e.height_ = static_cast<int>(h.height);
    e.format_ = h.format;
    return e;
}

SDL_Surface* RasterCache::load(std::string_view document, int width, int height) {
    Entry e = open(document, width, height);
    if (!e) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, e.width(), e.height(), 32, e.format());
    // A wrong length shows only while reading, when the surface already exists, so it is freed and
    // the caller sees an ordinary miss.
    if (s && !e.read(s->pixels, s->pitch)) {
        SDL_FreeSurface(s);
        s = nullptr;
    }
    return s;
}

void RasterCache::store(std::string_view document, int width, int height, SDL_Surface* surface) {
    // open() accepts only formats of 4 bytes per pixel, so an entry of another depth could not be
    // read back.
    if (dir_.empty() || !surface || surface->format->BytesPerPixel != 4) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) return;
    // Runs before the new entry is written, so that entry is not among those it may drop.
    pruneOnce();
    static std::atomic<unsigned> counter{0};
    std::string name = entryName(document, width, height);
    fs::path final = fs::path(dir_) / name;
    // The process id keeps parallel runs apart and the counter keeps stores within one process
    // apart. The file lies in the same folder because a rename cannot cross file systems.
    fs::path temp = fs::path(dir_) / ("." + name + "." + std::to_string(::getpid()) + "-" +
                                      std::to_string(counter++));
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    Header h{};
    std::memcpy(h.magic, kMagic, 4);
    h.width = static_cast<std::uint32_t>(surface->w);
    h.height = static_cast<std::uint32_t>(surface->h);
    h.format = surface->format->format;
    // Rows are stored without the padding a surface may have: the loop steps by surface->pitch but
    // writes only width * 4 bytes of each row.
    h.pitch = h.width * 4;
    bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    bool ok = std::fwrite(&h, sizeof h, 1, f) == 1;
    for (int y = 0; y < surface->h && ok; ++y)
        ok = std::fwrite(static_cast<const Uint8*>(surface->pixels) +
                             static_cast<size_t>(y) * surface->pitch,
                         h.pitch, 1, f) == 1;
    if (locked) SDL_UnlockSurface(surface);
    // fclose() comes first in the expression so that it runs even after a failed write; it also
    // flushes, so a full disk may show only here.
    ok = std::fclose(f) == 0 && ok;
    if (ok) fs::rename(temp, final, ec);
    if (!ok || ec) fs::remove(temp, ec);
}

void RasterCache::pruneOnce() {
    if (pruned_) return;
    // Set before the scan, so a folder that cannot be read is not tried again at each store.
    pruned_ = true;
    struct Entry {
        fs::file_time_type time;
        std::uintmax_t size;
        fs::path path;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        Entry e{it->last_write_time(ec), it->file_size(ec), it->path()};
        if (ec) continue;
        total += e.size;
        entries.push_back(std::move(e));
    }
    if (total <= kMaxBytes) return;
    // Down to half, so that a full folder is not pruned again at every run.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.time < b.time; });
    // Oldest first: at 300 MiB, over the limit of 256, files go until 128 MiB or less remain. One
    // that cannot be removed still counts towards the total.
    for (const Entry& e : entries) {
        if (total <= kMaxBytes / 2) break;
        if (fs::remove(e.path, ec)) total -= e.size;
    }
}

} // namespace host
