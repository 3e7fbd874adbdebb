#pragma once
// Rasterised SVG sprites kept on disk between runs. Rasterising a document is the dearest part
// of opening a level (most of a headless screenshot and of the window's first frame), and a
// sprite is drawn at the same few sizes run after run, so the pixels are kept under the user's
// cache folder, keyed by a hash of the document's bytes and the size asked for: an edited file
// has a different hash and is rasterised again; a stale entry is never read.
//
// An entry is the pixels as they came from SDL_image behind a small header; one that is short,
// of another version or of a size it cannot be is ignored and written again. Entries are written
// to a temporary name and renamed into place, so runs in parallel never read a half-written one.
// The folder is kept under kMaxBytes by dropping the entries least recently written.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

struct SDL_Surface;

namespace host {

class RasterCache {
public:
    static constexpr std::uintmax_t kMaxBytes = 256ull << 20;

    /// The folder used when none is set: $TOSSARO_RASTER_CACHE when it is set (empty turns the
    /// cache off), else $XDG_CACHE_HOME/tossaro/rasters, else $HOME/.cache/tossaro/rasters;
    /// empty when there is no such folder to use.
    static std::string defaultDirectory();

    /// The process's cache; its folder is defaultDirectory() until set.
    static RasterCache& shared();

    /// Empty turns the cache off (nothing is read or written).
    void setDirectory(std::string dir);
    const std::string& directory() const { return dir_; }

    /// An entry opened for reading: its size and pixel format are known before its pixels are
    /// read, so that they can go straight where they are wanted.
    class Entry {
    public:
        Entry() = default;
        Entry(Entry&& o) noexcept
            : file_(std::exchange(o.file_, nullptr)), width_(o.width_), height_(o.height_),
              format_(o.format_) {}
        Entry& operator=(Entry&& o) noexcept {
            std::swap(file_, o.file_);
            width_ = o.width_;
            height_ = o.height_;
            format_ = o.format_;
            return *this;
        }
        ~Entry();
        explicit operator bool() const { return file_ != nullptr; }
        int width() const { return width_; }
        int height() const { return height_; }
        std::uint32_t format() const { return format_; } // an SDL_PixelFormatEnum of 4 bytes
        /// Reads the pixels into rows of `pitch` bytes (at least width * 4), once; false when
        /// the entry turns out short or longer than its pixels.
        bool read(void* pixels, int pitch);

    private:
        friend class RasterCache;
        std::FILE* file_ = nullptr;
        int width_ = 0, height_ = 0;
        std::uint32_t format_ = 0;
    };

    /// The entry stored for this document rasterised within width x height; empty when there
    /// is none whose header fits.
    Entry open(std::string_view document, int width, int height);
    /// The surface stored for this document rasterised within width x height; nullptr when
    /// there is none (or it cannot be read). The caller owns it.
    SDL_Surface* load(std::string_view document, int width, int height);
    /// Keeps the surface rasterised from this document within width x height. Failures only
    /// cost the next run its time.
    void store(std::string_view document, int width, int height, SDL_Surface* surface);

    /// The entry's file name (without folder) for the document and size.
    static std::string entryName(std::string_view document, int width, int height);

private:
    void pruneOnce();

    std::string dir_ = defaultDirectory();
    bool pruned_ = false;
};

} // namespace host
