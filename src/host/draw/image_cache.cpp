#include "host/draw/image_cache.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <SDL.h>
#include <SDL_image.h>

#include "host/log.hpp"

namespace host {

namespace {

constexpr float kMaxRasterPixels = 4096.0f; // longest side of a rasterised SVG

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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

SDL_Surface* rasterise(const std::string& svg, int width) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, width, 0); // height 0 keeps the aspect
    SDL_RWclose(rw);
    return s;
}

} // namespace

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
    if (name.find("..") != std::string::npos) {
        problem = "is not a plain sprite name";
    } else if (auto svg = readFile(base.string() + ".svg")) {
        SDL_RWops* rw = SDL_RWFromConstMem(svg->data(), static_cast<int>(svg->size()));
        SDL_Surface* s = rw ? IMG_LoadSVG_RW(rw) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (s && s->w > 0 && s->h > 0) {
            src.found = true;
            src.svg = true;
            src.bytes = std::move(*svg);
            src.size = {static_cast<float>(s->w), static_cast<float>(s->h)};
        } else {
            problem = "has an SVG that cannot be read: " + base.string() + ".svg";
        }
        if (s) SDL_FreeSurface(s);
    } else if (std::filesystem::exists(base.string() + ".png")) {
        SDL_Surface* s = IMG_Load((base.string() + ".png").c_str());
        if (s) {
            src.size = {static_cast<float>(s->w), static_cast<float>(s->h)};
            src.png = toTexture(renderer_, s);
            src.found = src.png != nullptr;
        }
        if (!src.found) problem = "has a PNG that cannot be read: " + base.string() + ".png";
    }
    if (!src.found)
        log::warning("Sprite \"" + name + "\" " + problem + "; drawing a plain rectangle instead");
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

    // Rasterise at the next step of sqrt 2 at or above the drawn size.
    float scale = std::max(std::abs(pixelWidth) / src.size.x, std::abs(pixelHeight) / src.size.y);
    scale = std::clamp(scale, 1.0f / 64.0f, 64.0f);
    int step = static_cast<int>(std::ceil(2.0f * std::log2(scale) - 1e-4f));
    auto widthAt = [&](int k) { return src.size.x * std::exp2(static_cast<float>(k) * 0.5f); };
    auto longestAt = [&](int k) { return std::max(src.size.x, src.size.y) * std::exp2(k * 0.5f); };
    while (longestAt(step) > kMaxRasterPixels && step > -12)
        --step;

    auto key = std::make_pair(name, step);
    if (auto it = svgTextures_.find(key); it != svgTextures_.end()) return it->second;
    int width = std::max(1, static_cast<int>(std::lround(widthAt(step))));
    SDL_Texture* t = toTexture(renderer_, rasterise(src.bytes, width));
    if (!t) log::warning("Sprite \"" + name + "\" could not be rasterised: " + SDL_GetError());
    svgTextures_[key] = t; // a failure is remembered too, so it is reported once
    return t;
}

} // namespace host
