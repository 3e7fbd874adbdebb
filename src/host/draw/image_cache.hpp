#pragma once
// Sprite textures for one SDL renderer: content/sprite/<name>.svg or .png,
// loaded with SDL2_image. An SVG is rasterised near the size it is drawn at
// (in steps of a factor of sqrt 2, so an animated scale does not rasterise
// every frame); a PNG is one texture at its own size.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "host/math.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace host {

class ImageCache {
public:
    /// The renderer is not owned and must outlive the cache.
    explicit ImageCache(SDL_Renderer* renderer);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    /// Folder of the sprite files; a different folder empties the cache.
    void setDirectory(const std::string& spriteDir);

    /// The image's own size in pixels (an SVG's declared size); nullopt when the sprite has no
    /// file, after one warning per name.
    std::optional<Vec2> naturalSize(const std::string& name);
    /// A texture for drawing the sprite about this many pixels wide and high; nullptr when it
    /// has no file. Owned by the cache.
    SDL_Texture* texture(const std::string& name, float pixelWidth, float pixelHeight);

    /// Drops every texture (the renderer is going away or changing).
    void clear();

private:
    struct Source {
        bool found = false;
        bool svg = false;
        std::string bytes; // the SVG document, kept for rasterising at other sizes
        Vec2 size;         // pixels
        SDL_Texture* png = nullptr;
    };
    Source& source(const std::string& name);

    SDL_Renderer* renderer_;
    std::string dir_;
    std::map<std::string, Source> sources_;
    std::map<std::pair<std::string, int>, SDL_Texture*> svgTextures_; // (name, scale step)
};

} // namespace host
