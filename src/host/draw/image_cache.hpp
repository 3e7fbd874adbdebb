#pragma once
// Sprite textures for one SDL renderer: content/sprite/<name>.svg or .png,
// loaded with SDL2_image. An SVG is rasterised at the size it is first drawn at,
// and a raster up to sqrt 2 larger serves later; a sprite drawn at other sizes
// goes on in steps of a factor of sqrt 2, so an animated scale does not
// rasterise every frame. Never past kMaxRasterPixels a side. A PNG is one
// texture at its own size.
//
// An image's size is read from the file before anything is decoded (an SVG's width and
// height or viewBox, a PNG's header). A file larger than kMaxImageFileBytes, or an image
// past kMaxImageSide pixels a side or kMaxImagePixels in all, is refused with one error and
// the sprite draws as its tinted rectangle, as a missing image does.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "host/math.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace host {

class ImageCache {
public:
    static constexpr int kMaxImageSide = 8192;                 // pixels
    static constexpr double kMaxImagePixels = 4096.0 * 4096.0; // width x height
    static constexpr size_t kMaxImageFileBytes = 32u << 20;    // 32 MiB
    static constexpr int kMaxRasterPixels = 4096;              // longest side of a rasterised SVG

    /// The size an SVG document declares in pixels, as SDL_image reads it: width and height
    /// (plain, px, pt, pc, mm, cm or in at 96 per inch), else the viewBox's; nullopt when it
    /// declares none it can tell (sizes in em or ex, or none at all).
    static std::optional<Vec2> svgDeclaredSize(std::string_view svg);
    /// Width and height from a PNG's header; nullopt when the bytes are not a PNG.
    static std::optional<Vec2> pngSize(std::string_view bytes);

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

    /// A region of an image in fractions of its width and height, top left 0,0.
    struct Region {
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    };
    struct Part {
        SDL_Texture* texture = nullptr;
        Region covers; // of the whole image
    };
    /// As texture(), when only `wanted` of the sprite is seen: an SVG drawn much larger than
    /// the part in view is rasterised only around that part (the pixels are those of the whole
    /// image at that size). The part covers at least `wanted`, or is the whole image.
    Part texturePart(const std::string& name, float pixelWidth, float pixelHeight, Region wanted);

    /// The document with its root <svg> showing only the given part of it (in fractions of the
    /// image) at width x height pixels; nullopt when the document does not allow it (no single
    /// root with a viewBox and a size in plain pixels whose aspect is the viewBox's).
    static std::optional<std::string> svgCropped(std::string_view svg, Region part, double width,
                                                 double height);

    /// True for a texture of this cache whose every pixel is fully opaque (drawn over what is
    /// under it without blending); false for any other, nullptr too.
    bool opaque(SDL_Texture* texture) const { return texture && opaque_.count(texture) > 0; }

    /// Drops every texture (the renderer is going away or changing).
    void clear();

    /// Forgets one sprite in every cache of the run, so that its file is read again where it is
    /// next drawn (the file changed on disk).
    static void forgetEverywhere(const std::string& name);
    /// Why the sprite's file in `spriteDir` would not be drawn, as the cache would say it; ""
    /// when it reads (an SVG is rasterised once, small, to know).
    static std::string spriteProblem(const std::string& spriteDir, const std::string& name);

private:
    struct Source {
        bool found = false;
        bool svg = false;
        bool checked = false; // SDL_image has rasterised the SVG once (it can be read)
        std::string bytes;    // the SVG document, kept for rasterising at other sizes
        Vec2 size;            // pixels
        SDL_Texture* png = nullptr;
    };
    void forget(const std::string& name);
    Source& source(const std::string& name);
    /// Marks an SVG that SDL_image cannot rasterise as not found, with one warning.
    void unreadable(const std::string& name, Source& src);
    /// The width in pixels to rasterise at for drawing at this size (see texture()).
    int rasterWidth(const std::string& name, const Source& src, float pixelWidth,
                    float pixelHeight) const;
    SDL_Texture* rasterised(const std::string& name, Source& src, int width);

    struct CropKey {
        std::string name;
        int width;          // of the whole image's raster
        int x0, y0, x1, y1; // raster pixels of the whole image at that width
        // Spelled out: not every C++ library's std::string has <=> yet.
        bool operator<(const CropKey& o) const {
            return std::tie(name, width, x0, y0, x1, y1) <
                   std::tie(o.name, o.width, o.x0, o.y0, o.x1, o.y1);
        }
    };

    SDL_Renderer* renderer_;
    std::string dir_;
    std::map<std::string, Source> sources_;
    std::map<std::pair<std::string, int>, SDL_Texture*> svgTextures_; // (name, raster width)
    std::map<CropKey, SDL_Texture*> crops_;
    std::set<SDL_Texture*> opaque_;
    bool software_ = false; // the renderer draws into memory: a texture's pixels are at hand
    SDL_Texture* toTexture(SDL_Surface* surface);
    /// A new sprite texture made ready to draw: blended, smoothed, and known as opaque if it is.
    SDL_Texture* finished(SDL_Texture* t, bool opaque);
    /// The document rasterised within width x height as a texture; nullptr when it cannot be.
    SDL_Texture* svgTexture(const std::string& svg, int width, int height);
};

} // namespace host
