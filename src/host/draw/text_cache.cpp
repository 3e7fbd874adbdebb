/*
 * Turns strings into white SDL textures and keeps them in a map keyed by text, size, alignment and
 * wrap width. A lookup opens the font if needed, returns a stored texture on a hit, and otherwise
 * renders the text and stores the result. One font handle serves all sizes, so each miss sets size
 * and alignment before rendering. A frame counter, advanced once per drawn frame, stamps entries
 * on use and decides when they are dropped.
 */
#include "host/draw/text_cache.hpp"

#include <climits>
#include <filesystem>
#include <vector>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define TOSSARO_MAP_FONT 1
#endif

#include <SDL.h>
#include <SDL_ttf.h>

#include "host/draw/frame_cache.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"

// The install prefix's data folder as seen from its bin/ folder.
#ifndef TOSSARO_DATA_FROM_BIN
#define TOSSARO_DATA_FROM_BIN "../share/tossaro"
#endif

namespace host {

namespace {
constexpr uint64_t kKeepFrames = 120; // drawn frames a text texture survives unused
constexpr const char* kFontFile = "wqy-microhei.ttc";
// Where the Debian package fonts-wqy-microhei puts it.
constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/wqy";
} // namespace

std::string TextCache::defaultFontPath() {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    // The fonts/ folder beside the content: the build tree's and an install's share/tossaro/.
    if (Engine* engine = Engine::current(); engine && !engine->config().contentDir.empty())
        candidates.push_back(fs::path(engine->config().contentDir) / ".." / "fonts" / kFontFile);
    if (char* base = SDL_GetBasePath()) {
        fs::path bin(base);
        SDL_free(base);
        candidates.push_back(bin / "fonts" / kFontFile);
        candidates.push_back(bin / TOSSARO_DATA_FROM_BIN / "fonts" / kFontFile);
    }
    // Added unconditionally, so the list is never empty and back() below is valid.
    candidates.push_back(fs::path(kSystemFontDir) / kFontFile);
    // The error_code overload does not throw: a folder that cannot be read counts as "not here"
    // and the search goes on.
    std::error_code ec;
    for (fs::path& c : candidates) {
        // Lexically, so that a symlinked content folder still finds the fonts beside it.
        c = c.lexically_normal();
        if (fs::is_regular_file(c, ec)) return c.string();
    }
    return candidates.back().string(); // the warning at first use names the usual place
}

TextCache::TextCache(SDL_Renderer* renderer, std::string fontPath)
    : renderer_(renderer), fontPath_(std::move(fontPath)) {}

TextCache::~TextCache() {
    // Order matters: the font reads from the mapping, so it is closed before munmap, and SDL2_ttf
    // is shut down only after its font is gone.
    clear();
    if (font_) TTF_CloseFont(font_);
#ifdef TOSSARO_MAP_FONT
    if (fontMap_) munmap(fontMap_, fontMapSize_);
#endif
    if (ttfStarted_) TTF_Quit(); // reference counted by SDL2_ttf
}

TTF_Font* TextCache::openFont(int pixelSize) {
#ifdef TOSSARO_MAP_FONT
    int fd = ::open(fontPath_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // mmap rejects a length of zero, and SDL_RWFromConstMem takes the size as an int, hence both
    // bounds.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size <= INT_MAX) {
        void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE,
                         fd, 0);
        if (map != MAP_FAILED) {
            SDL_RWops* rw = SDL_RWFromConstMem(map, static_cast<int>(st.st_size));
            // The 1 hands rw to SDL_ttf, which closes it even on failure; the mapping remains ours
            // to release.
            TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
            if (font) {
                ::close(fd);
                // A mapping outlives its descriptor, but must last as long as the font, so the
                // destructor unmaps it.
                fontMap_ = map;
                fontMapSize_ = static_cast<std::size_t>(st.st_size);
                return font;
            }
            munmap(map, static_cast<std::size_t>(st.st_size));
        }
    }
    if (fd >= 0) ::close(fd);
#endif
    // Not mappable here (or not a font): SDL_ttf reads the file itself, and names the error.
    return TTF_OpenFont(fontPath_.c_str(), pixelSize);
}

// Keeps the font open, so the next get() only has to render again. Textures handed out earlier
// must not be used afterwards.
void TextCache::clear() {
    for (auto& [key, e] : entries_)
        if (e.rendered.texture) destroyTexture(e.rendered.texture);
    entries_.clear();
}

TextCache::Rendered TextCache::get(const std::string& text, int pixelSize, TextAlign align,
                                   int wrapWidth) {
    if (text.empty() || pixelSize <= 0) return {};
    // fontFailed_ makes a failure final for this cache: later calls return an empty result without
    // another attempt or warning.
    if (!font_ && !fontFailed_) {
        if (!ttfStarted_ && TTF_Init() == 0) ttfStarted_ = true;
        if (ttfStarted_) font_ = openFont(pixelSize);
        if (!font_) {
            fontFailed_ = true;
            log::warning("The font \"" + fontPath_ + "\" cannot be opened (" + SDL_GetError() +
                         "); text is not drawn");
        }
    }
    if (!font_) return {};

    Key key{text, pixelSize, static_cast<int>(align), wrapWidth};
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.rendered;
    }
    TTF_SetFontSize(font_, pixelSize);
    TTF_SetFontWrappedAlign(font_, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                               : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(
        font_, text.c_str(), white, static_cast<Uint32>(wrapWidth > 0 ? wrapWidth : 0));
    Rendered r;
    if (s) {
        r.width = s->w;
        r.height = s->h;
        r.texture = SDL_CreateTextureFromSurface(renderer_, s);
        SDL_FreeSurface(s);
        if (r.texture) {
            SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(r.texture, SDL_ScaleModeLinear);
        }
    }
    // Failed renders are stored too, with a null texture, so the same text is not tried again
    // every frame.
    entries_[key] = Entry{r, frame_};
    return r;
}

void TextCache::endFrame() {
    ++frame_;
    std::erase_if(entries_, [&](auto& kv) {
        // Text last used at frame 10 stays while the counter is at most 130 (130 - 10 = 120) and
        // goes when it reaches 131.
        if (frame_ - kv.second.lastUsed <= kKeepFrames) return false;
        if (kv.second.rendered.texture) destroyTexture(kv.second.rendered.texture);
        return true;
    });
}

} // namespace host
