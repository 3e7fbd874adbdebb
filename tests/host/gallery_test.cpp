// The photo gallery: numbered PNG files in an album folder, and names it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "host/log.hpp"
#include "host/services/gallery.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using host::Gallery;
using host::RgbImage;

// 5 x 3 pixels, each one different, so a flipped or shifted image does not compare equal.
RgbImage testImage() {
    RgbImage image;
    image.width = 5;
    image.height = 3;
    for (int i = 0; i < image.width * image.height; ++i)
        for (int c = 0; c < 3; ++c)
            image.rgb.push_back(static_cast<uint8_t>(i * 16 + c * 80));
    return image;
}

RgbImage decode(const std::string& path) {
    RgbImage out;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return out;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) return out;
    out.width = rgb->w;
    out.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        out.rgb.insert(out.rgb.end(), row, row + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return out;
}

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override { host::log::setStderr(false); }
    void TearDown() override { host::log::setStderr(true); }

    std::string expected(int n) const {
        return (dir.path() / "GalleryTest" / ("My img " + std::to_string(n) + ".png")).string();
    }

    testing_support::TempDir dir;
    Gallery gallery{dir.str()};
};

TEST_F(GalleryTest, SavesNumberedPngsThatDecodeToTheSamePixels) {
    RgbImage image = testImage();
    for (int n = 1; n <= 3; ++n) {
        std::optional<std::string> path = gallery.save(image, "GalleryTest", "My img {0}.png");
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, expected(n));
    }
    RgbImage back = decode(expected(3));
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.rgb, image.rgb);
}

TEST_F(GalleryTest, TakesTheFirstUnusedNumber) {
    RgbImage image = testImage();
    for (int n = 1; n <= 3; ++n)
        gallery.save(image, "GalleryTest", "My img {0}.png");
    fs::remove(expected(2));
    EXPECT_EQ(gallery.save(image, "GalleryTest", "My img {0}.png"), expected(2));
    EXPECT_EQ(gallery.save(image, "GalleryTest", "My img {0}.png"), expected(4));
}

TEST_F(GalleryTest, RefusesNamesOutsideTheAlbumAndOtherFormats) {
    struct Case {
        const char* album;
        const char* pattern;
    };
    const Case refused[] = {
        {"Gallery/Test", "My img {0}.png"},
        {"..", "My img {0}.png"},
        {"../up", "{0}.png"},
        {"", "{0}.png"},
        {"GalleryTest", "a/{0}.png"},
        {"GalleryTest", "..{0}.png"},
        {"GalleryTest", "a\\{0}.png"},
        {"GalleryTest", "My img.png"},
        {"GalleryTest", "img {0}.jpg"},
        {"GalleryTest", "img {0}"},
        {"GalleryTest", "{0}.png.txt"},
    };
    RgbImage image = testImage();
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.album) + " | " + c.pattern);
        host::log::Capture log;
        EXPECT_EQ(gallery.save(image, c.album, c.pattern), std::nullopt);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, host::LogLevel::Error);
    }
    EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing was written anywhere";
}

TEST_F(GalleryTest, RefusesAnImageWithoutPixels) {
    RgbImage empty;
    RgbImage wrongSize = testImage();
    wrongSize.rgb.pop_back();
    host::log::Capture log;
    EXPECT_EQ(gallery.save(empty, "GalleryTest", "{0}.png"), std::nullopt);
    EXPECT_EQ(gallery.save(wrongSize, "GalleryTest", "{0}.png"), std::nullopt);
    EXPECT_EQ(log.lines().size(), 2u);
}

} // namespace
