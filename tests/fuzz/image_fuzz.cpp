// A sprite: the input is sprite "fuzz" of an image cache on a software renderer, as an SVG, or
// as a PNG when it starts with the PNG signature (SDL_image then reads whatever format the
// bytes are). The cache reads its size and draws it tiny and at the size of a level sprite.

#include <cstdint>
#include <cstring>

#include <SDL.h>

#include "fuzz_support.hpp"
#include "host/draw/image_cache.hpp"
#include "host/log.hpp"

namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kTargetPixels = 64; // the software renderer's own surface

struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Target() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kTargetPixels, kTargetPixels, 32,
                                                 SDL_PIXELFORMAT_RGBA8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer) fuzz::fail(std::string("no software renderer: ") + SDL_GetError());
    }
};

} // namespace

// SDL_image's SVG reader (Debian's 2.6.3) loses a few bytes on some malformed documents; not
// ours to fix. The suppression needs whole allocation stacks (SDL itself has no frame
// pointers), which also show a surface the cache kept under SDL_image's reader: the render
// scenarios of the sanitizer test build, which draw the levels' sprites, would report that.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:IMG_LoadSizedSVG_RW\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // SDL keeps its error text in a buffer made on the first error of a thread and never freed;
    // made here, it is not taken for a leak of the first input that fails to decode.
    SDL_SetError("%s", "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Target target;
    static const std::string sprites = fuzz::scratchDir() + "/sprites";
    host::log::setStderr(false);
    bool png =
        size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
    fuzz::writeScratch(png ? "sprites/fuzz.png" : "sprites/fuzz.svg", fuzz::asText(data, size));
    std::remove((sprites + (png ? "/fuzz.svg" : "/fuzz.png")).c_str());

    // The header readers the cache sizes a sprite with before anything is decoded.
    (void)host::ImageCache::svgDeclaredSize(fuzz::asText(data, size));
    (void)host::ImageCache::pngSize(fuzz::asText(data, size));

    host::ImageCache cache(target.renderer);
    cache.setDirectory(sprites);
    std::optional<host::Vec2> natural = cache.naturalSize("fuzz");
    if (!natural) return 0;
    if (!(natural->x > 0.0f && natural->y > 0.0f)) fuzz::fail("a readable sprite has no size");
    if (natural->x > host::ImageCache::kMaxImageSide ||
        natural->y > host::ImageCache::kMaxImageSide ||
        double(natural->x) * natural->y > host::ImageCache::kMaxImagePixels)
        fuzz::fail("a sprite larger than an image may be was accepted");
    for (float pixels : {3.0f, 160.0f})
        cache.texture("fuzz", pixels, pixels * 0.5f);
    return 0;
}
