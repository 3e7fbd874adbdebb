#pragma once
// Rendered text for one SDL renderer: UTF-8 strings laid out with SDL2_ttf in
// the game's CJK font, as white textures that the renderer tints with the
// text's colour (so one texture serves every colour and alpha of a fade).
// Textures not drawn for a while are dropped, so a changing number on the HUD
// does not pile up textures.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace host {

enum class TextAlign { Left, Center, Right };

class TextCache {
public:
    /// The renderer is not owned and must outlive the cache. The font is opened on first use;
    /// when it cannot be, one warning is logged and no text is drawn.
    TextCache(SDL_Renderer* renderer, std::string fontPath);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Rendered {
        SDL_Texture* texture = nullptr; // owned by the cache; nullptr for nothing to draw
        int width = 0;                  // pixels
        int height = 0;
    };
    /// Text at a font size in pixels; lines break at '\n' and, when wrapWidth > 0, where a line
    /// would pass that many pixels (the lines then align inside wrapWidth).
    Rendered get(const std::string& text, int pixelSize, TextAlign align, int wrapWidth);

    /// Ends a drawn frame: drops textures that no frame has used for a while.
    void endFrame();
    void clear();

    /// The font the game ships with: in fonts/ beside the current engine's content folder,
    /// beside the binary or in its install prefix's share/tossaro/fonts, else the system's.
    static std::string defaultFontPath();

private:
    TTF_Font* openFont(int pixelSize);

    struct Entry {
        Rendered rendered;
        uint64_t lastUsed = 0;
    };
    using Key = std::tuple<std::string, int, int, int>; // text, size, alignment, wrap width

    SDL_Renderer* renderer_;
    std::string fontPath_;
    TTF_Font* font_ = nullptr;
    // The font file mapped into memory while font_ reads it (nullptr: opened from the file).
    // FreeType reads a font through many small seeks and reads: through a file, each was a
    // system call, thousands for the first texts of a level.
    void* fontMap_ = nullptr;
    std::size_t fontMapSize_ = 0;
    bool fontFailed_ = false;
    bool ttfStarted_ = false;
    uint64_t frame_ = 0;
    std::map<Key, Entry> entries_;
};

} // namespace host
