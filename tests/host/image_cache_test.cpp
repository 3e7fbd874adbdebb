// A sprite seen only in part is rasterised only around that part, with the pixels the whole
// image has there; opaque rasters are known as such; an SVG is read once, at its first use.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "host/draw/image_cache.hpp"
#include "host/log.hpp"
#include "support/temp_dir.hpp"

namespace {

using host::ImageCache;
using host::Vec2;
using Region = ImageCache::Region;

// Shapes at fractional positions, a curve and a gradient: anything that rasterises differently
// when the part is cut in the wrong place shows at its edges.
const std::string kPicture = R"svg(
  <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#3080ff"/><stop offset="1" stop-color="#ffd040"/>
  </linearGradient></defs>
  <rect x="0" y="0" width="400" height="100" fill="url(#g)"/>
  <circle cx="123.3" cy="47.7" r="31.1" fill="#e04030"/>
  <path d="M 210.5 90 C 250 10, 300 10, 390.2 60 L 380 95 Z" fill="#20a060" stroke="#103020"
        stroke-width="3.5"/>
</svg>)svg";

std::string picture(const std::string& rootAttributes) {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes +
           ">" + kPicture;
}

SDL_Surface* rasterise(const std::string& svg, int width, int height) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    return s;
}

Uint32 pixel(SDL_Surface* s, int x, int y) {
    return static_cast<const Uint32*>(s->pixels)[static_cast<size_t>(y) * (s->pitch / 4) + x];
}

// Largest difference of one channel between the part and the same pixels of the whole.
int largestDifference(SDL_Surface* whole, SDL_Surface* part, int x0, int y0) {
    int worst = 0;
    for (int y = 0; y < part->h && y0 + y < whole->h; ++y)
        for (int x = 0; x < part->w && x0 + x < whole->w; ++x) {
            Uint32 a = pixel(whole, x0 + x, y0 + y), b = pixel(part, x, y);
            for (int shift = 0; shift < 32; shift += 8)
                worst =
                    std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
        }
    return worst;
}

TEST(SvgCropped, APartHasThePixelsOfTheWholeImageThere) {
    struct Case {
        const char* label;
        std::string svg;
        double scale; // raster pixels per pixel of the document
    };
    const Case cases[] = {
        {"size and viewBox alike", picture(R"(width="400" height="100" viewBox="0 0 400 100")"),
         2.0},
        {"a viewBox twice the size, moved",
         // The same picture: user units at half a pixel, the origin at -40, -10.
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="50" )svg"
         R"svg(viewBox="-40 -10 400 100"><g transform="translate(-40 -10)">)svg" +
             std::string(kPicture).replace(kPicture.rfind("</svg>"), 6, "</g></svg>"),
         3.3},
        {"px units and an aspect setting that does not matter",
         picture(
             R"(width="400px" height="100px" viewBox="0 0 400 100" preserveAspectRatio="xMinYMin")"),
         1.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<Vec2> size = ImageCache::svgDeclaredSize(c.svg);
        ASSERT_TRUE(size);
        int width = static_cast<int>(size->x * c.scale);
        double height = width * double(size->y) / size->x;
        SDL_Surface* whole = rasterise(c.svg, width, static_cast<int>(height) + 4);
        ASSERT_NE(whole, nullptr);
        // Parts on the whole-pixel grid of the raster, one reaching the image's corner.
        const int parts[][4] = {{64, 0, 320, 96}, {128, 40, width, static_cast<int>(height)}};
        for (const auto& p : parts) {
            SCOPED_TRACE("part from " + std::to_string(p[0]) + ", " + std::to_string(p[1]));
            Region r{float(p[0] / double(width)), float(p[1] / height), float(p[2] / double(width)),
                     float(p[3] / height)};
            std::optional<std::string> doc =
                ImageCache::svgCropped(c.svg, r, p[2] - p[0], (r.v1 - r.v0) * height);
            ASSERT_TRUE(doc);
            std::optional<Vec2> cutSize = ImageCache::svgDeclaredSize(*doc);
            ASSERT_TRUE(cutSize);
            EXPECT_EQ(cutSize->x, float(p[2] - p[0]));
            SDL_Surface* part = rasterise(*doc, p[2] - p[0], p[3] - p[1] + 1);
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->w, p[2] - p[0]);
            EXPECT_NEAR(part->h, p[3] - p[1], 1);
            // Rounding in the rasteriser's coverage moves an edge pixel's value by a few steps;
            // a cut a pixel off would move edges by far more.
            EXPECT_LE(largestDifference(whole, part, p[0], p[1]), 8);
            SDL_FreeSurface(part);
        }
        SDL_FreeSurface(whole);
    }
}

TEST(SvgCropped, DocumentsItCannotCutAreLeftWhole) {
    const Region half{0, 0, 0.5f, 1};
    struct Case {
        const char* label;
        std::string svg;
    };
    const Case cases[] = {
        {"no viewBox", picture(R"(width="400" height="100")")},
        {"no size", picture(R"(viewBox="0 0 400 100")")},
        {"a size in millimetres", picture(R"(width="40mm" height="10mm" viewBox="0 0 400 100")")},
        {"a viewBox of another aspect",
         picture(R"(width="400" height="400" viewBox="0 0 400 100")")},
        {"a nested svg",
         R"(<svg width="400" height="100" viewBox="0 0 400 100"><svg width="10" height="10">)"
         R"(<rect width="10" height="10"/></svg></svg>)"},
        {"not an svg", "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(ImageCache::svgCropped(c.svg, half, 200, 100));
    }
    std::string fine = picture(R"(width="400" height="100" viewBox="0 0 400 100")");
    EXPECT_FALSE(ImageCache::svgCropped(fine, {0.5f, 0, 0.5f, 1}, 200, 100)) << "an empty part";
    EXPECT_FALSE(ImageCache::svgCropped(fine, half, 0, 100)) << "no pixels";
    EXPECT_TRUE(ImageCache::svgCropped(fine, half, 200, 100));
}

class ImageCacheParts : public ::testing::Test {
protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        std::filesystem::create_directories(dir.path() / "sprite");
        cache = std::make_unique<ImageCache>(renderer);
        cache->setDirectory((dir.path() / "sprite").string());
    }
    void TearDown() override {
        cache.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    void write(const std::string& file, const std::string& bytes) {
        std::ofstream(dir.path() / "sprite" / file, std::ios::binary) << bytes;
    }
    static Vec2 sizeOf(SDL_Texture* t) {
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        return {float(w), float(h)};
    }

    testing_support::TempDir dir;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<ImageCache> cache;
};

TEST_F(ImageCacheParts, ALargeSpriteSeenInPartIsRasterisedAroundThatPart) {
    write("wide.svg", picture(R"(width="400" height="100" viewBox="0 0 400 100")"));
    // Drawn 2400 x 600 pixels, about a tenth of it seen.
    const Region seen{0.43f, 0.31f, 0.57f, 0.79f};
    ImageCache::Part part = cache->texturePart("wide", 2400, 600, seen);
    ASSERT_NE(part.texture, nullptr);
    const Region& c = part.covers;
    EXPECT_LE(c.u0, seen.u0);
    EXPECT_LE(c.v0, seen.v0);
    EXPECT_GE(c.u1, seen.u1);
    EXPECT_GE(c.v1, seen.v1);
    EXPECT_LT((c.u1 - c.u0) * (c.v1 - c.v0), 0.6f);
    // Its pixels at the density of the whole raster (the step at or above 2400 wide).
    Vec2 px = sizeOf(part.texture);
    float wholeWidth = px.x / (c.u1 - c.u0);
    EXPECT_GE(wholeWidth, 2400.0f - 1.0f);
    EXPECT_LE(wholeWidth, 2400.0f * 1.4143f);
    EXPECT_NEAR(px.y / (c.v1 - c.v0), wholeWidth / 4.0f, 2.0f);

    // The same view again, and one a few pixels along, share the part.
    ImageCache::Part again = cache->texturePart(
        "wide", 2400, 600, {seen.u0 + 0.001f, seen.v0, seen.u1 + 0.001f, seen.v1});
    EXPECT_EQ(again.texture, part.texture);
}

// The first raster is at the size drawn; one up to sqrt 2 larger serves a smaller size; a sprite
// drawn at more sizes goes on in steps of sqrt 2 above them.
TEST_F(ImageCacheParts, ASpriteIsRasterisedAtTheSizeItIsDrawn) {
    write("wide.svg", picture(R"(width="400" height="100" viewBox="0 0 400 100")"));
    struct Case {
        float drawnWidth;
        float rasterWidth;
        int sameAs; // index of the earlier case whose texture serves, or -1
    };
    const Case cases[] = {
        {500.4f, 501, -1}, {450, 501, 0},  {501, 501, 0},  {700, 800, -1},
        {780, 800, 3},     {300, 400, -1}, {230, 283, -1},
    };
    std::vector<SDL_Texture*> got;
    for (const Case& c : cases) {
        SCOPED_TRACE("drawn " + std::to_string(c.drawnWidth) + " wide");
        SDL_Texture* t = cache->texture("wide", c.drawnWidth, c.drawnWidth / 4);
        ASSERT_NE(t, nullptr);
        // SDL_image rounds the width it is given up, now and then by a pixel.
        EXPECT_NEAR(sizeOf(t).x, c.rasterWidth, 1.0f);
        if (c.sameAs >= 0) {
            EXPECT_EQ(t, got[static_cast<size_t>(c.sameAs)]);
        }
        got.push_back(t);
    }
}

TEST_F(ImageCacheParts, SmallMostlySeenOrUncuttableSpritesAreWhole) {
    write("wide.svg", picture(R"(width="400" height="100" viewBox="0 0 400 100")"));
    write("loose.svg", picture(R"(width="400" height="100")")); // cannot be cut
    struct Case {
        const char* name;
        float width, height;
        Region seen;
    };
    const Case cases[] = {
        {"wide", 400, 100, {0.4f, 0.4f, 0.5f, 0.5f}},   // small enough to rasterise whole
        {"wide", 4000, 1000, {0.1f, 0.0f, 0.9f, 1.0f}}, // most of it in view
        {"loose", 4000, 1000, {0.4f, 0.4f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.width));
        ImageCache::Part part = cache->texturePart(c.name, c.width, c.height, c.seen);
        EXPECT_EQ(part.texture, cache->texture(c.name, c.width, c.height));
        EXPECT_NE(part.texture, nullptr);
        EXPECT_EQ(part.covers.u0, 0.0f);
        EXPECT_EQ(part.covers.v0, 0.0f);
        EXPECT_EQ(part.covers.u1, 1.0f);
        EXPECT_EQ(part.covers.v1, 1.0f);
    }
}

TEST_F(ImageCacheParts, OpaqueRastersAreKnown) {
    write("solid.svg", picture(R"(width="400" height="100" viewBox="0 0 400 100")"));
    write("holes.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="10">
        <rect width="20" height="10" fill="#fff"/></svg>)");
    write("faint.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="10">
        <rect width="40" height="10" fill="#fff" fill-opacity="0.99"/></svg>)");
    EXPECT_TRUE(cache->opaque(cache->texture("solid", 400, 100)));
    EXPECT_TRUE(
        cache->opaque(cache->texturePart("solid", 4000, 1000, {0.4f, 0.4f, 0.5f, 0.5f}).texture));
    EXPECT_FALSE(cache->opaque(cache->texture("holes", 40, 10)));
    EXPECT_FALSE(cache->opaque(cache->texture("faint", 40, 10)));
    EXPECT_FALSE(cache->opaque(nullptr));
}

// Nothing is rasterised just to learn whether SDL_image reads a document; a size it would not
// see (inside a declaration, which it skips to its first '>') is no size.
TEST_F(ImageCacheParts, ASizeOnlyInADeclarationIsNone) {
    write("odd.svg", R"(<!DOCTYPE svg [ <svg width="10" height="10"> ]><svg></svg>)");
    host::log::Capture log;
    EXPECT_EQ(cache->texture("odd", 40, 40), nullptr);
    EXPECT_FALSE(cache->naturalSize("odd"));
    EXPECT_EQ(cache->texturePart("odd", 40, 40, {}).texture, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("declares no size"), std::string::npos)
        << log.lines()[0].text;
}

} // namespace
