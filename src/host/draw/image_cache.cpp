#include "host/draw/image_cache.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "host/compat.hpp"
#include "host/draw/frame_cache.hpp"
#include "host/draw/raster_cache.hpp"
#include "host/log.hpp"

namespace host {

namespace {

// The file, read no further than one byte past the limit (a sprite might be a link to a device).
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[1 << 16];
    while (bytes.size() <= ImageCache::kMaxImageFileBytes &&
           in.read(buffer, sizeof buffer).gcount() > 0)
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
    return bytes;
}

// No pixel of 4 bytes whose alpha bits (amask) are not all set.
bool allOpaque(const void* pixels, int pitch, int width, int height, Uint32 amask) {
    for (int y = 0; y < height; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) +
                                                            static_cast<size_t>(y) * pitch);
        for (int x = 0; x < width; ++x)
            if ((row[x] & amask) != amask) return false;
    }
    return true;
}

// No pixel that is not fully opaque.
bool allOpaque(SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    if (f->Amask == 0) return f->BytesPerPixel >= 2; // no alpha; palettes may have a colour key
    if (f->BytesPerPixel != 4 || SDL_HasColorKey(s)) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    bool all = allOpaque(s->pixels, s->pitch, s->w, s->h, f->Amask);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return all;
}

// At most width x height pixels: SDL_image scales to fit both, keeping the aspect, so the
// surface stays within them whatever size the document turns out to have.
// Pixels kept from an earlier run (RasterCache) are used when there are any.
SDL_Surface* rasterise(const std::string& svg, int width, int height) {
    RasterCache& cache = RasterCache::shared();
    if (SDL_Surface* kept = cache.load(svg, width, height)) return kept;
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    if (s) cache.store(svg, width, height, s);
    return s;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A leading number (optional sign, digits, fraction, exponent) and what follows it.
std::optional<double> leadingNumber(std::string_view& s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = fromChars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc()) return std::nullopt;
    s.remove_prefix(static_cast<size_t>(end - s.data()));
    return v;
}

// A width or height attribute in pixels; nullopt for units that depend on the document.
std::optional<double> lengthInPixels(std::string_view s) {
    std::optional<double> v = leadingNumber(s);
    if (!v) return 0.0; // unreadable counts as absent, as SDL_image reads it
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    constexpr double kDpi = 96.0;
    if (s.empty() || s == "px") return *v;
    if (s == "pt") return *v / 72.0 * kDpi;
    if (s == "pc") return *v / 6.0 * kDpi;
    if (s == "mm") return *v / 25.4 * kDpi;
    if (s == "cm") return *v / 2.54 * kDpi;
    if (s == "in") return *v * kDpi;
    if (s == "%") return 0.0; // of nothing at the root: the viewBox decides
    if (s == "em" || s == "ex") return std::nullopt;
    return *v; // an unknown unit reads as user units
}

// The name="value" pairs of one start tag, from just after its name to its '>'.
template <class Visit> size_t attributes(std::string_view doc, size_t at, Visit visit) {
    while (at < doc.size()) {
        while (at < doc.size() && isSpace(doc[at]))
            ++at;
        if (at >= doc.size() || doc[at] == '>' || doc[at] == '/') break;
        size_t nameEnd = at;
        while (nameEnd < doc.size() && !isSpace(doc[nameEnd]) && doc[nameEnd] != '=' &&
               doc[nameEnd] != '>')
            ++nameEnd;
        std::string_view name = doc.substr(at, nameEnd - at);
        at = nameEnd;
        while (at < doc.size() && isSpace(doc[at]))
            ++at;
        if (at >= doc.size() || doc[at] != '=') continue;
        ++at;
        while (at < doc.size() && isSpace(doc[at]))
            ++at;
        if (at >= doc.size() || (doc[at] != '"' && doc[at] != '\'')) continue;
        char quote = doc[at++];
        size_t valueEnd = doc.find(quote, at);
        if (valueEnd == std::string_view::npos) return doc.size();
        visit(name, doc.substr(at, valueEnd - at));
        at = valueEnd + 1;
    }
    return at;
}

std::string pixelsText(Vec2 size) {
    return std::to_string(static_cast<long long>(size.x)) + " x " +
           std::to_string(static_cast<long long>(size.y));
}

// Why an image of this size is refused ("" when it is not).
std::string tooLarge(double width, double height) {
    if (width <= ImageCache::kMaxImageSide && height <= ImageCache::kMaxImageSide &&
        width * height <= ImageCache::kMaxImagePixels)
        return {};
    return "is " + pixelsText({static_cast<float>(width), static_cast<float>(height)}) +
           " pixels, larger than an image may be (" + std::to_string(ImageCache::kMaxImageSide) +
           " a side, " + std::to_string(static_cast<long long>(ImageCache::kMaxImagePixels)) +
           " pixels in all)";
}

// Calls visit(position after "<svg") for each <svg start tag outside comments and CDATA; visit
// returns where to go on scanning.
template <class Visit> void svgStartTags(std::string_view doc, Visit visit) {
    for (size_t at = doc.find('<'); at != std::string_view::npos; at = doc.find('<', at)) {
        std::string_view rest = doc.substr(at);
        if (rest.starts_with("<!--")) {
            size_t end = doc.find("-->", at + 4);
            if (end == std::string_view::npos) break;
            at = end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            size_t end = doc.find("]]>", at + 9);
            if (end == std::string_view::npos) break;
            at = end + 3;
            continue;
        }
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            // Declarations and processing instructions, to their first '>' as SDL_image reads
            // them: a size inside one is not the image's.
            size_t end = doc.find('>', at + 2);
            if (end == std::string_view::npos) break;
            at = end + 1;
            continue;
        }
        bool svg = rest.starts_with("<svg") && rest.size() > 4 &&
                   (isSpace(rest[4]) || rest[4] == '>' || rest[4] == '/');
        if (!svg) {
            ++at;
            continue;
        }
        at = visit(at + 4);
    }
}

// min-x, min-y, width and height of a viewBox; zeros from the first number that cannot be read.
std::array<double, 4> viewBoxOf(std::string_view s) {
    std::array<double, 4> box = {0, 0, 0, 0};
    for (double& b : box) {
        while (!s.empty() && (isSpace(s.front()) || s.front() == ',' || s.front() == '%'))
            s.remove_prefix(1);
        std::optional<double> v = leadingNumber(s);
        if (!v) break;
        b = *v;
    }
    return box;
}

// An SVG is cut to the part in view only when its whole raster would be at least this large
// (pixels) and the part at most this share of it.
constexpr double kMinCropPixels = 1024.0 * 1024.0;
constexpr double kMaxCropShare = 0.6;

float stepFactor(int step) {
    return std::exp2(static_cast<float>(step) * 0.5f);
}

struct RasterSize {
    int width, height; // the bounds given to SDL_image
};

RasterSize rasterSize(Vec2 natural, int width) {
    // Room for the height SDL_image derives from the width; the bound only matters when the
    // document's size differs from the one read from it.
    float h = std::clamp(static_cast<float>(width) * natural.y / natural.x * 1.02f + 2.0f, 1.0f,
                         2.0f * ImageCache::kMaxRasterPixels);
    return {width, static_cast<int>(std::ceil(h))};
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

} // namespace

std::optional<Vec2> ImageCache::svgDeclaredSize(std::string_view doc) {
    // Every <svg> element sets the size again, the nested ones too; later attributes win.
    std::optional<double> width, height;
    double viewWidth = 0, viewHeight = 0;
    bool unknownWidth = false, unknownHeight = false;
    svgStartTags(doc, [&](size_t afterName) {
        return attributes(doc, afterName, [&](std::string_view name, std::string_view value) {
            if (name == "width" || name == "height") {
                std::optional<double> px = lengthInPixels(value);
                (name == "width" ? unknownWidth : unknownHeight) = !px;
                (name == "width" ? width : height) = px.value_or(0.0);
            } else if (name == "viewBox") {
                std::array<double, 4> box = viewBoxOf(value);
                viewWidth = box[2];
                viewHeight = box[3];
            }
        });
    });
    if (unknownWidth || unknownHeight) return std::nullopt;
    double w = width && *width != 0 ? *width : viewWidth;
    double h = height && *height != 0 ? *height : viewHeight;
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return std::nullopt;
    // SDL_image's surface at the natural size: whole pixels up.
    if (w > 1e9 || h > 1e9) return Vec2{1e9f, 1e9f};
    return Vec2{static_cast<float>(std::ceil(w)), static_cast<float>(std::ceil(h))};
}

std::optional<std::string> ImageCache::svgCropped(std::string_view doc, Region part, double width,
                                                  double height) {
    if (!(width > 0 && height > 0 && part.u0 < part.u1 && part.v0 < part.v1)) return std::nullopt;
    int roots = 0;
    size_t nameEnd = 0;
    std::optional<double> w, h;
    std::array<double, 4> box{};
    bool hasBox = false;
    std::vector<std::pair<size_t, size_t>> drop; // attributes replaced: [begin, end)
    svgStartTags(doc, [&](size_t afterName) {
        ++roots;
        nameEnd = afterName;
        return attributes(doc, afterName, [&](std::string_view name, std::string_view value) {
            bool plain = true;
            if (name == "width" || name == "height") {
                std::string_view rest = value;
                std::optional<double> v = leadingNumber(rest);
                while (!rest.empty() && isSpace(rest.back()))
                    rest.remove_suffix(1);
                (name == "width" ? w : h) =
                    v && (rest.empty() || rest == "px") ? v : std::optional<double>();
            } else if (name == "viewBox") {
                box = viewBoxOf(value);
                hasBox = true;
            } else if (name != "preserveAspectRatio") {
                plain = false;
            }
            if (plain) {
                size_t begin = static_cast<size_t>(name.data() - doc.data());
                drop.emplace_back(begin, static_cast<size_t>(value.data() - doc.data()) +
                                             value.size() + 1);
            }
        });
    });
    // Only one <svg>: nested ones would set the size again.
    if (roots != 1 || !w || !h || !hasBox || !(*w > 0 && *h > 0 && box[2] > 0 && box[3] > 0))
        return std::nullopt;
    double sx = *w / box[2], sy = *h / box[3];
    if (!(std::abs(sx - sy) <= 1e-6 * sx)) return std::nullopt; // aligned inside its size: no
    std::string out(doc.substr(0, nameEnd));
    out += " width=\"" + number(width) + "\" height=\"" + number(height) + "\" viewBox=\"" +
           number(box[0] + part.u0 * box[2]) + " " + number(box[1] + part.v0 * box[3]) + " " +
           number((part.u1 - part.u0) * box[2]) + " " + number((part.v1 - part.v0) * box[3]) +
           "\" preserveAspectRatio=\"none\"";
    size_t at = nameEnd;
    for (auto [begin, end] : drop) {
        out.append(doc.substr(at, begin - at));
        at = end;
    }
    out.append(doc.substr(at));
    return out;
}

std::optional<Vec2> ImageCache::pngSize(std::string_view bytes) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature, then the IHDR chunk: length, "IHDR", width and height (big-endian).
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return Vec2{static_cast<float>(word(16)), static_cast<float>(word(20))};
}

namespace {
// Every cache alive, for forgetEverywhere (each renderer has one).
std::vector<ImageCache*>& liveCaches() {
    static std::vector<ImageCache*> caches;
    return caches;
}
} // namespace

ImageCache::ImageCache(SDL_Renderer* renderer) : renderer_(renderer) {
    liveCaches().push_back(this);
    SDL_RendererInfo info{};
    software_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
                (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SDL_Texture* ImageCache::svgTexture(const std::string& svg, int width, int height) {
    // A software renderer's texture is plain memory: kept pixels are read straight into it
    // instead of into a surface that is then copied (half the memory touched, one copy less).
    RasterCache::Entry kept;
    if (software_) kept = RasterCache::shared().open(svg, width, height);
    if (kept) {
        Uint32 amask = 0;
        int bpp = 0;
        Uint32 r, g, b;
        SDL_PixelFormatEnumToMasks(kept.format(), &bpp, &r, &g, &b, &amask);
        SDL_Texture* t = SDL_CreateTexture(renderer_, kept.format(), SDL_TEXTUREACCESS_STREAMING,
                                           kept.width(), kept.height());
        void* pixels = nullptr;
        int pitch = 0;
        if (t && SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
            bool ok = kept.read(pixels, pitch);
            bool opaque =
                ok && amask != 0 && allOpaque(pixels, pitch, kept.width(), kept.height(), amask);
            SDL_UnlockTexture(t);
            if (ok) return finished(t, opaque);
        }
        if (t) SDL_DestroyTexture(t); // never handed out
    }
    return toTexture(rasterise(svg, width, height));
}

SDL_Texture* ImageCache::toTexture(SDL_Surface* surface) {
    if (!surface) return nullptr;
    bool opaque = allOpaque(surface);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    return t ? finished(t, opaque) : nullptr;
}

SDL_Texture* ImageCache::finished(SDL_Texture* t, bool opaque) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (opaque) opaque_.insert(t);
    return t;
}

ImageCache::~ImageCache() {
    clear();
    std::erase(liveCaches(), this);
}

void ImageCache::setDirectory(const std::string& spriteDir) {
    if (spriteDir == dir_) return;
    clear();
    dir_ = spriteDir;
}

void ImageCache::clear() {
    for (auto& [key, tex] : svgTextures_)
        destroyTexture(tex);
    svgTextures_.clear();
    for (auto& [key, tex] : crops_)
        if (tex) destroyTexture(tex);
    crops_.clear();
    opaque_.clear();
    for (auto& [name, src] : sources_)
        if (src.png) destroyTexture(src.png);
    sources_.clear();
}

void ImageCache::forget(const std::string& name) {
    for (auto it = svgTextures_.begin(); it != svgTextures_.end();) {
        if (it->first.first != name) {
            ++it;
            continue;
        }
        opaque_.erase(it->second);
        destroyTexture(it->second);
        it = svgTextures_.erase(it);
    }
    for (auto it = crops_.begin(); it != crops_.end();) {
        if (it->first.name != name) {
            ++it;
            continue;
        }
        if (it->second) {
            opaque_.erase(it->second);
            destroyTexture(it->second);
        }
        it = crops_.erase(it);
    }
    if (auto it = sources_.find(name); it != sources_.end()) {
        if (it->second.png) {
            opaque_.erase(it->second.png);
            destroyTexture(it->second.png);
        }
        sources_.erase(it);
    }
}

void ImageCache::forgetEverywhere(const std::string& name) {
    for (ImageCache* cache : liveCaches())
        cache->forget(name);
}

std::string ImageCache::spriteProblem(const std::string& spriteDir, const std::string& name) {
    std::filesystem::path base = std::filesystem::path(spriteDir) / name;
    std::string svgFile = base.string() + ".svg", pngFile = base.string() + ".png";
    if (name.empty() || name.find("..") != std::string::npos) return "is not a plain sprite name";
    std::string limit = "is larger than " + std::to_string(kMaxImageFileBytes) + " bytes";
    if (auto svg = readFile(svgFile)) {
        std::optional<Vec2> size = svgDeclaredSize(*svg);
        if (svg->size() > kMaxImageFileBytes) return svgFile + " " + limit;
        if (!size) return svgFile + " declares no size in pixels (width and height, or a viewBox)";
        if (std::string why = tooLarge(size->x, size->y); !why.empty()) return svgFile + " " + why;
        SDL_Surface* s = rasterise(*svg, 16, 16);
        if (!s) return svgFile + " cannot be read as SVG";
        SDL_FreeSurface(s);
        return {};
    }
    if (auto png = readFile(pngFile)) {
        std::optional<Vec2> size = pngSize(*png);
        if (png->size() > kMaxImageFileBytes) return pngFile + " " + limit;
        if (!size) return pngFile + " is not a PNG file";
        if (std::string why = tooLarge(size->x, size->y); !why.empty()) return pngFile + " " + why;
        SDL_RWops* rw = SDL_RWFromConstMem(png->data(), static_cast<int>(png->size()));
        SDL_Surface* s = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
        if (!s) return pngFile + " cannot be read as PNG";
        SDL_FreeSurface(s);
        return {};
    }
    return "has no image " + svgFile + " or .png";
}

ImageCache::Source& ImageCache::source(const std::string& name) {
    auto it = sources_.find(name);
    if (it != sources_.end()) return it->second;
    Source& src = sources_[name];
    std::filesystem::path base = std::filesystem::path(dir_) / name;
    std::string problem = "has no image " + base.string() + ".svg or .png";
    bool refused = false; // there is a file, and it is not drawn: an error, not a warning
    auto refuse = [&](const std::string& file, const std::string& why) {
        problem = "has an image that is refused: " + file + " " + why;
        refused = true;
    };
    std::string svgFile = base.string() + ".svg", pngFile = base.string() + ".png";
    if (name.find("..") != std::string::npos) {
        problem = "is not a plain sprite name";
    } else if (auto svg = readFile(svgFile)) {
        std::optional<Vec2> size = svgDeclaredSize(*svg);
        if (svg->size() > kMaxImageFileBytes) {
            refuse(svgFile, "is larger than " + std::to_string(kMaxImageFileBytes) + " bytes");
        } else if (!size) {
            problem = "has an SVG that cannot be read (it declares no size in pixels: width and "
                      "height, or a viewBox): " +
                      svgFile;
        } else if (std::string why = tooLarge(size->x, size->y); !why.empty()) {
            refuse(svgFile, why);
        } else {
            // Whether SDL_image can read it shows at its first rasterisation.
            src.found = true;
            src.svg = true;
            src.bytes = std::move(*svg);
            src.size = *size;
        }
    } else if (auto png = readFile(pngFile)) {
        std::optional<Vec2> size = pngSize(*png);
        if (png->size() > kMaxImageFileBytes) {
            refuse(pngFile, "is larger than " + std::to_string(kMaxImageFileBytes) + " bytes");
        } else if (!size) {
            problem = "has a PNG that cannot be read (not a PNG file): " + pngFile;
        } else if (std::string why = tooLarge(size->x, size->y); !why.empty()) {
            refuse(pngFile, why);
        } else {
            SDL_RWops* rw = SDL_RWFromConstMem(png->data(), static_cast<int>(png->size()));
            SDL_Surface* s = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
            if (s) {
                src.size = {static_cast<float>(s->w), static_cast<float>(s->h)};
                src.png = toTexture(s);
                src.found = src.png != nullptr;
            }
            if (!src.found) problem = "has a PNG that cannot be read: " + pngFile;
        }
    }
    if (!src.found) {
        std::string text =
            "Sprite \"" + name + "\" " + problem + "; drawing a plain rectangle instead";
        if (refused)
            log::error(text);
        else
            log::warning(text);
    }
    return src;
}

void ImageCache::unreadable(const std::string& name, Source& src) {
    src.found = false;
    src.checked = true;
    src.bytes.clear();
    log::warning("Sprite \"" + name + "\" has an SVG that cannot be read: " +
                 (std::filesystem::path(dir_) / name).string() +
                 ".svg; drawing a plain rectangle instead");
}

std::optional<Vec2> ImageCache::naturalSize(const std::string& name) {
    Source& src = source(name);
    if (src.found && src.svg && !src.checked) {
        // A small rasterisation tells whether SDL_image can read the document at all.
        SDL_Surface* s = rasterise(src.bytes, 16, 16);
        if (s) {
            src.checked = true;
            SDL_FreeSurface(s);
        } else {
            unreadable(name, src);
        }
    }
    if (!src.found) return std::nullopt;
    return src.size;
}

int ImageCache::rasterWidth(const std::string& name, const Source& src, float pixelWidth,
                            float pixelHeight) const {
    // A size that is not a number draws at the image's own size, an endless one at the largest.
    float scale = std::max(std::abs(pixelWidth) / src.size.x, std::abs(pixelHeight) / src.size.y);
    if (std::isnan(scale)) scale = 1.0f;
    scale = std::clamp(scale, 1.0f / 64.0f, 64.0f);
    float longest = std::max(src.size.x, src.size.y);
    auto widthAt = [&](float k) {
        k = std::min(k, static_cast<float>(kMaxRasterPixels) / longest);
        return static_cast<int>(std::clamp(std::ceil(src.size.x * k - 1e-3f), 1.0f,
                                           2.0f * static_cast<float>(kMaxRasterPixels)));
    };
    int exact = widthAt(scale);
    // A raster (whole or in part) at the drawn size or up to sqrt 2 above it serves.
    int serves = std::numeric_limits<int>::max();
    bool before = false;
    auto consider = [&](int width) {
        before = true;
        if (width >= exact && static_cast<float>(width) <= static_cast<float>(exact) * 1.4143f)
            serves = std::min(serves, width);
    };
    for (auto it = svgTextures_.lower_bound({name, std::numeric_limits<int>::min()});
         it != svgTextures_.end() && it->first.first == name; ++it)
        consider(it->first.second);
    for (auto it = crops_.lower_bound(CropKey{name, std::numeric_limits<int>::min(), 0, 0, 0, 0});
         it != crops_.end() && it->first.name == name; ++it)
        consider(it->first.width);
    if (serves != std::numeric_limits<int>::max()) return serves;
    // The first raster of a sprite is at the size it is drawn. One drawn at other sizes too (an
    // animated scale) goes on in steps of sqrt 2 at or above the size, so that it is not
    // rasterised every frame.
    if (!before) return exact;
    int step = static_cast<int>(std::ceil(2.0f * std::log2(scale) - 1e-4f));
    return widthAt(stepFactor(step));
}

SDL_Texture* ImageCache::texture(const std::string& name, float pixelWidth, float pixelHeight) {
    Source& src = source(name);
    if (!src.found) return nullptr;
    if (!src.svg) return src.png;
    return rasterised(name, src, rasterWidth(name, src, pixelWidth, pixelHeight));
}

SDL_Texture* ImageCache::rasterised(const std::string& name, Source& src, int width) {
    auto key = std::make_pair(name, width);
    if (auto it = svgTextures_.find(key); it != svgTextures_.end()) return it->second;
    RasterSize size = rasterSize(src.size, width);
    SDL_Texture* t = svgTexture(src.bytes, size.width, size.height);
    if (!t && !src.checked) {
        unreadable(name, src);
        return nullptr;
    }
    src.checked = true;
    if (!t) log::warning("Sprite \"" + name + "\" could not be rasterised: " + SDL_GetError());
    svgTextures_[key] = t; // a failure is remembered too, so it is reported once
    return t;
}

ImageCache::Part ImageCache::texturePart(const std::string& name, float pixelWidth,
                                         float pixelHeight, Region wanted) {
    Source& src = source(name);
    if (!src.found) return {};
    if (!src.svg) return {src.png, {}};
    int rasterWidth = this->rasterWidth(name, src, pixelWidth, pixelHeight);
    auto whole = [&]() { return Part{rasterised(name, src, rasterWidth), {}}; };
    if (svgTextures_.count({name, rasterWidth})) return whole();

    // The part in raster pixels of the whole image at that width, with a margin, on a grid so
    // that small movements of the view keep the same part.
    constexpr int kGrid = 128;
    double width = rasterWidth, height = rasterWidth * double(src.size.y) / src.size.x;
    if (width * height < kMinCropPixels) return whole();
    auto clampUnit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    double u0 = clampUnit(std::min(wanted.u0, wanted.u1)),
           u1 = clampUnit(std::max(wanted.u0, wanted.u1));
    double v0 = clampUnit(std::min(wanted.v0, wanted.v1)),
           v1 = clampUnit(std::max(wanted.v0, wanted.v1));
    auto down = [&](double px) { return std::max(0.0, std::floor(px / kGrid - 0.5) * kGrid); };
    auto up = [&](double px, double limit) {
        return std::min(limit, std::ceil(px / kGrid + 0.5) * kGrid);
    };
    double x0 = down(u0 * width), x1 = up(u1 * width, width);
    double y0 = down(v0 * height), y1 = up(v1 * height, height);
    if (!(x0 < x1 && y0 < y1) || (x1 - x0) * (y1 - y0) > kMaxCropShare * width * height)
        return whole();

    CropKey key{name, rasterWidth, int(x0), int(y0), int(x1), int(y1)};
    Region covers{float(x0 / width), float(y0 / height), float(x1 / width), float(y1 / height)};
    if (x1 >= width) covers.u1 = 1.0f;
    if (y1 >= height) covers.v1 = 1.0f;
    if (auto it = crops_.find(key); it != crops_.end())
        return it->second ? Part{it->second, covers} : whole();

    // A view that wanders over a large image leaves parts behind; a few are kept.
    constexpr int kCropsPerImage = 8;
    int kept = 0;
    for (auto& [k, t] : crops_)
        kept += k.name == name;
    if (kept >= kCropsPerImage) {
        for (auto it = crops_.begin(); it != crops_.end();) {
            if (it->first.name != name) {
                ++it;
                continue;
            }
            if (it->second) destroyTexture(it->second);
            opaque_.erase(it->second);
            it = crops_.erase(it);
        }
    }

    SDL_Texture* t = nullptr;
    if (std::optional<std::string> doc = svgCropped(src.bytes, covers, x1 - x0, y1 - y0))
        t = svgTexture(*doc, static_cast<int>(x1 - x0), static_cast<int>(std::ceil(y1 - y0)));
    // A document that cannot be cut is drawn whole (which also tells whether it can be read at
    // all), and tried once.
    crops_[key] = t;
    if (!t) return whole();
    src.checked = true;
    return {t, covers};
}

} // namespace host
