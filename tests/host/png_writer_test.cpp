// Screenshots are encoded by the game's own PNG writer: what SDL_image reads back is the image,
// pixel for pixel, at any size.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "host/services/png_writer.hpp"

#ifdef TOSSARO_HAVE_ZLIB

namespace {

TEST(PngWriter, SdlImageReadsBackThePixels) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1, 1}, {3, 2}, {64, 33}, {257, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // A gradient, flat runs and noise: every filter and match case of the encoder.
        std::vector<std::uint8_t> rgb(static_cast<size_t>(c.width) * c.height * 3);
        std::uint32_t noise = 12345;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::uint8_t* p = &rgb[(static_cast<size_t>(y) * c.width + x) * 3];
                noise = noise * 1103515245u + 12345u;
                p[0] = static_cast<std::uint8_t>(x * 7 + y);
                p[1] = x < c.width / 2 ? 200 : static_cast<std::uint8_t>(noise >> 24);
                p[2] = static_cast<std::uint8_t>(y * 3);
            }
        std::string png = host::encodePng(rgb, c.width, c.height);
        ASSERT_FALSE(png.empty());
        SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
        SDL_Surface* read = IMG_LoadTyped_RW(rw, 1, "PNG");
        ASSERT_NE(read, nullptr) << IMG_GetError();
        SDL_Surface* asRgb = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(read);
        ASSERT_EQ(asRgb->w, c.width);
        ASSERT_EQ(asRgb->h, c.height);
        std::vector<std::uint8_t> back;
        for (int y = 0; y < asRgb->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(asRgb->pixels) + y * asRgb->pitch;
            back.insert(back.end(), row, row + c.width * 3);
        }
        SDL_FreeSurface(asRgb);
        EXPECT_EQ(back, rgb);
    }
}

TEST(PngWriter, PixelsThatDoNotMatchTheSizeEncodeNothing) {
    EXPECT_TRUE(host::encodePng(std::vector<std::uint8_t>(11), 2, 2).empty());
    EXPECT_TRUE(host::encodePng({}, 0, 0).empty());
    EXPECT_TRUE(host::encodePng(std::vector<std::uint8_t>(12), -2, -2).empty());
}

} // namespace

#endif
