// Sprite images are sized from their files before anything is decoded, and refused past the
// limits with one error; what is drawn from the rest stays within the raster cap.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include <SDL.h>

#include "host/draw/image_cache.hpp"
#include "host/log.hpp"
#include "support/temp_dir.hpp"

namespace {

using host::ImageCache;
using host::Vec2;

// Checks ImageCache from its two size readers up to finished textures. The first two tests call
// the readers directly on text and hand-made bytes, so they need neither files nor a renderer. The
// others use a fixture that gives the cache a sprite directory and an off-screen renderer: a test
// writes its files first, then asks for them by name without the extension. A refused image shows
// up in three places that must agree: no natural size, a null texture and a line in the captured
// log.
TEST(ImageLimits, AnSvgsSizeIsReadAsSdlImageReadsIt) {
    struct Case {
        const char* label;
        const char* svg;
        std::optional<Vec2> size;
    };
    // Numbers worth tracing: 72pt is one inch, so 96 pixels, and 25.4mm is one inch too, while
    // 10.2px rounds up to 11. The two directions are settled separately: with only a height given,
    // the width 300 comes from the viewBox and the height stays 20.
    const Case cases[] = {
        {"width and height", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">)",
         Vec2{100, 50}},
        {"units at 96 per inch", R"(<svg width="1in" height="72pt">)", Vec2{96, 96}},
        {"millimetres and whole pixels up", R"(<svg width="25.4mm" height="10.2px">)",
         Vec2{96, 11}},
        {"the viewBox when there is no width", R"(<svg viewBox="0 0 300, 200" height="20">)",
         Vec2{300, 20}},
        {"a width of 0 is none", R"(<svg width="0" height="0" viewBox="5 5 30 40">)", Vec2{30, 40}},
        {"percent of nothing at the root", R"(<svg width="100%" height="100%" viewBox="0 0 8 9">)",
         Vec2{8, 9}},
        {"single quotes and line breaks", "<?xml version='1.0'?>\n<svg\n width='12'\n height='7'>",
         Vec2{12, 7}},
        {"a comment is not the image",
         R"(<!-- <svg width="99999" height="99999"> --><svg width="4" height="3">)", Vec2{4, 3}},
        {"a nested svg sets the size again",
         R"(<svg width="10" height="10"><svg width="60000" height="60000"></svg></svg>)",
         Vec2{60000, 60000}},
        {"an <svgx> element is not an svg",
         R"(<svgx width="9" height="9"/><svg width="2" height="2">)", Vec2{2, 2}},
        {"sizes in em depend on the font", R"(<svg width="10em" height="10em">)", std::nullopt},
        {"no size at all", R"(<svg><rect width="10" height="10"/></svg>)", std::nullopt},
        {"a negative width", R"(<svg width="-10" height="10">)", std::nullopt},
        {"not an svg", "hello", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<Vec2> got = ImageCache::svgDeclaredSize(c.svg);
        // Stops the test on a mismatch, so c.size below is read only when it holds a value.
        ASSERT_EQ(got.has_value(), c.size.has_value());
        if (got) {
            EXPECT_EQ(got->x, c.size->x);
            EXPECT_EQ(got->y, c.size->y);
        }
    }
}

// The start of a PNG: signature, then the IHDR chunk with the size (big-endian).
std::string pngHeader(uint32_t width, uint32_t height) {
    // The length 16 is given because the text contains zero bytes, at which a plain C string would
    // end. It covers 8 bytes of signature, the 4-byte chunk length 13 and the 4 letters IHDR. The
    // loop then adds each number from its highest byte down: 70000 becomes 00 01 11 70.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            s += static_cast<char>((v >> shift) & 0xff);
    // Bit depth 8, colour type 6 (RGBA) and three zero bytes complete the 13 bytes of IHDR. No
    // checksum or pixel data follows, so a size can come from the header alone.
    return s + std::string("\x08\x06\0\0\0", 5);
}

TEST(ImageLimits, APngsSizeIsReadFromItsHeader) {
    std::optional<Vec2> size = ImageCache::pngSize(pngHeader(70000, 3));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->x, 70000.0f);
    EXPECT_EQ(size->y, 3.0f);
    // Long enough to hold a size, so it is the signature that rules it out. The next check is the
    // reverse: the signature is right, but 20 bytes end after the width, before the height.
    EXPECT_FALSE(ImageCache::pngSize("GIF89a and more than twenty-four bytes"));
    EXPECT_FALSE(ImageCache::pngSize(pngHeader(1, 1).substr(0, 20)));
}

// Draws into a memory surface with SDL's software renderer, so no window is needed.
class ImageCacheLimits : public ::testing::Test {
protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        // A missing surface also leaves the renderer null, so this one check covers both. When it
        // fails, the test body is skipped but TearDown still runs, hence the null checks there.
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        // Must exist before write() is used, since opening a stream creates no directories.
        std::filesystem::create_directories(dir.path() / "sprite");
        cache = std::make_unique<ImageCache>(renderer);
        cache->setDirectory((dir.path() / "sprite").string());
    }
    void TearDown() override {
        // The cache goes before the renderer: SDL_DestroyRenderer frees the renderer's textures,
        // and a cache that outlived it would be left with dangling pointers.
        cache.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    void write(const std::string& file, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // write() returns.
        std::ofstream(dir.path() / "sprite" / file, std::ios::binary) << bytes;
    }

    testing_support::TempDir dir;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<ImageCache> cache;
};

TEST_F(ImageCacheLimits, ImagesPastTheLimitsAreRefusedWithOneError) {
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        const char* why;
    };
    const std::string rect = R"(<rect width="10" height="10" fill="red"/></svg>)";
    // Each case breaks one limit where it can. 8193 x 1 has few pixels but too long a side; 4097 x
    // 4096 has allowed sides but 16781312 pixels. The heavy file declares a mere 10 x 10, and its
    // padding alone is as long as the file limit, so the markup around it takes it past.
    const Case cases[] = {
        {"wide", "wide.svg", R"(<svg width="60000" height="60000">)" + rect,
         "is 60000 x 60000 pixels, larger than an image may be (8192 a side, 16777216 pixels in "
         "all)"},
        {"long", "long.svg", R"(<svg width="8193" height="1">)" + rect, "is 8193 x 1 pixels"},
        {"many", "many.svg", R"(<svg viewBox="0 0 4097 4096">)" + rect, "is 4097 x 4096 pixels"},
        {"banner", "banner.png", pngHeader(100000, 1), "is 100000 x 1 pixels"},
        {"heavy", "heavy.svg",
         R"(<svg width="10" height="10">)" + std::string(ImageCache::kMaxImageFileBytes, ' ') +
             rect,
         "is larger than 33554432 bytes"},
    };
    for (const Case& c : cases)
        write(c.file, c.bytes);
    // One capture spans all cases, so the loop below picks out the lines that name its own sprite.
    host::log::Capture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cache->naturalSize(c.name));
        EXPECT_EQ(cache->texture(c.name, 100, 100), nullptr);
        // A second drawn size, so a refusal has to be remembered for the image and not for one
        // size of it.
        EXPECT_EQ(cache->texture(c.name, 5, 5), nullptr);
        int errors = 0;
        for (const host::LogLine& line : log.lines())
            if (line.text.find("Sprite \"" + std::string(c.name) + "\"") != std::string::npos) {
                ++errors;
                EXPECT_EQ(line.level, host::LogLevel::Error);
                EXPECT_NE(line.text.find(c.why), std::string::npos) << line.text;
                EXPECT_NE(line.text.find("drawing a plain rectangle instead"), std::string::npos);
            }
        // Three requests were made for this name, and together they may log one line.
        EXPECT_EQ(errors, 1);
    }
}

TEST_F(ImageCacheLimits, APngFileThatIsNoPngIsNotDecoded) {
    write("fake.png", "BM and the rest of a bitmap that SDL_image would read");
    host::log::Capture log;
    EXPECT_FALSE(cache->naturalSize("fake"));
    // Fatal, because the next check indexes the first line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("has a PNG that cannot be read (not a PNG file)"),
              std::string::npos)
        << log.lines()[0].text;
}

// At the limit an image is read; however large or odd the size it is drawn at, the raster stays
// within kMaxRasterPixels a side.
TEST_F(ImageCacheLimits, DrawnSizesNeverRasterisePastTheCap) {
    // Exactly at the limit: 8192 is the longest side allowed, and 8192 x 2048 is 16777216 pixels.
    write("big.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8192" height="2048">
        <rect width="8192" height="2048" fill="red"/></svg>)");
    std::optional<Vec2> natural = cache->naturalSize("big");
    ASSERT_TRUE(natural);
    EXPECT_EQ(natural->x, 8192.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // NaN compares false with everything, so a plain "larger than the cap" test would let it
    // through, and converting NaN or infinity to an int is undefined in C++.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Vec2 drawn :
         {Vec2{1e30f, 1e30f}, Vec2{inf, 1}, Vec2{nan, nan}, Vec2{-1e9f, 3}, Vec2{0, 0}}) {
        SCOPED_TRACE(std::to_string(drawn.x) + " x " + std::to_string(drawn.y));
        SDL_Texture* t = cache->texture("big", drawn.x, drawn.y);
        ASSERT_NE(t, nullptr);
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        // Even a drawn size of 0 x 0 or a negative one must give a texture with some width.
        EXPECT_GT(w, 0);
        EXPECT_LE(w, ImageCache::kMaxRasterPixels);
        EXPECT_LE(h, ImageCache::kMaxRasterPixels);
    }
}

} // namespace
