#include "host/draw/image_cache.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <SDL.h>
#include <SDL_image.h>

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

SDL_Texture* toTexture(SDL_Renderer* renderer, SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// At most width x height pixels: SDL_image scales to fit both, keeping the aspect, so the
// surface stays within them whatever size the document turns out to have.
SDL_Surface* rasterise(const std::string& svg, int width, int height) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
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
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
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

} // namespace

std::optional<Vec2> ImageCache::svgDeclaredSize(std::string_view doc) {
    // Every <svg> element sets the size again, the nested ones too; later attributes win.
    std::optional<double> width, height;
    double viewWidth = 0, viewHeight = 0;
    bool unknownWidth = false, unknownHeight = false;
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
        bool svg = rest.starts_with("<svg") && rest.size() > 4 &&
                   (isSpace(rest[4]) || rest[4] == '>' || rest[4] == '/');
        if (!svg) {
            ++at;
            continue;
        }
        at = attributes(doc, at + 4, [&](std::string_view name, std::string_view value) {
            if (name == "width" || name == "height") {
                std::optional<double> px = lengthInPixels(value);
                (name == "width" ? unknownWidth : unknownHeight) = !px;
                (name == "width" ? width : height) = px.value_or(0.0);
            } else if (name == "viewBox") {
                double box[4] = {0, 0, 0, 0};
                std::string_view s = value;
                for (double& b : box) {
                    while (!s.empty() &&
                           (isSpace(s.front()) || s.front() == ',' || s.front() == '%'))
                        s.remove_prefix(1);
                    std::optional<double> v = leadingNumber(s);
                    if (!v) break;
                    b = *v;
                }
                viewWidth = box[2];
                viewHeight = box[3];
            }
        });
    }
    if (unknownWidth || unknownHeight) return std::nullopt;
    double w = width && *width != 0 ? *width : viewWidth;
    double h = height && *height != 0 ? *height : viewHeight;
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return std::nullopt;
    // SDL_image's surface at the natural size: whole pixels up.
    if (w > 1e9 || h > 1e9) return Vec2{1e9f, 1e9f};
    return Vec2{static_cast<float>(std::ceil(w)), static_cast<float>(std::ceil(h))};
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

ImageCache::ImageCache(SDL_Renderer* renderer) : renderer_(renderer) {}

ImageCache::~ImageCache() {
    clear();
}

void ImageCache::setDirectory(const std::string& spriteDir) {
    if (spriteDir == dir_) return;
    clear();
    dir_ = spriteDir;
}

void ImageCache::clear() {
    for (auto& [key, tex] : svgTextures_)
        SDL_DestroyTexture(tex);
    svgTextures_.clear();
    for (auto& [name, src] : sources_)
        if (src.png) SDL_DestroyTexture(src.png);
    sources_.clear();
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
            // One small rasterisation tells whether SDL_image can read the document at all.
            SDL_Surface* s = rasterise(*svg, 16, 16);
            if (s) {
                src.found = true;
                src.svg = true;
                src.bytes = std::move(*svg);
                src.size = *size;
                SDL_FreeSurface(s);
            } else {
                problem = "has an SVG that cannot be read: " + svgFile;
            }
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
                src.png = toTexture(renderer_, s);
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

std::optional<Vec2> ImageCache::naturalSize(const std::string& name) {
    Source& src = source(name);
    if (!src.found) return std::nullopt;
    return src.size;
}

SDL_Texture* ImageCache::texture(const std::string& name, float pixelWidth, float pixelHeight) {
    Source& src = source(name);
    if (!src.found) return nullptr;
    if (!src.svg) return src.png;

    // Rasterise at the next step of sqrt 2 at or above the drawn size. A size that is not a
    // number draws at the image's own size, an endless one at the largest step.
    float scale = std::max(std::abs(pixelWidth) / src.size.x, std::abs(pixelHeight) / src.size.y);
    if (std::isnan(scale)) scale = 1.0f;
    scale = std::clamp(scale, 1.0f / 64.0f, 64.0f);
    int step = static_cast<int>(std::ceil(2.0f * std::log2(scale) - 1e-4f));
    auto factorAt = [](int k) { return std::exp2(static_cast<float>(k) * 0.5f); };
    auto longestAt = [&](int k) { return std::max(src.size.x, src.size.y) * factorAt(k); };
    while (longestAt(step) > static_cast<float>(kMaxRasterPixels) && step > -12)
        --step;

    auto key = std::make_pair(name, step);
    if (auto it = svgTextures_.find(key); it != svgTextures_.end()) return it->second;
    float w = std::clamp(src.size.x * factorAt(step), 1.0f, 2.0f * kMaxRasterPixels);
    int width = static_cast<int>(std::lround(w));
    // Room for the height SDL_image derives from the width; the bound only matters when the
    // document's size differs from the one read from it.
    float h = std::clamp(static_cast<float>(width) * src.size.y / src.size.x * 1.02f + 2.0f, 1.0f,
                         2.0f * kMaxRasterPixels);
    int height = static_cast<int>(std::ceil(h));
    SDL_Texture* t = toTexture(renderer_, rasterise(src.bytes, width, height));
    if (!t) log::warning("Sprite \"" + name + "\" could not be rasterised: " + SDL_GetError());
    svgTextures_[key] = t; // a failure is remembered too, so it is reported once
    return t;
}

} // namespace host
