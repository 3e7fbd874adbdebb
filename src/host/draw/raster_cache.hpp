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
#include <string>
#include <string_view>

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
