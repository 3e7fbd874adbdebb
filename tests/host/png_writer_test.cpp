// Screenshots are encoded by the game's own PNG writer: what SDL_image reads back is the image,
// pixel for pixel, at any size.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#ifdef TOSSARO_HAVE_ZLIB
#include <zlib.h>
#endif

#include "host/services/png_writer.hpp"

#ifdef TOSSARO_HAVE_ZLIB

namespace {

// The data of the first chunk of `type` (the writer puts all pixels in one IDAT).
std::string chunkData(const std::string& png, const char* type) {
    for (size_t at = 8; at + 12 <= png.size();) {
        auto byte = [&](size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i]));
        };
        std::uint32_t length =
            byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (png.compare(at + 4, 4, type) == 0) return png.substr(at + 8, length);
        at += 12 + length;
    }
    return {};
}

TEST(PngWriter, SdlImageReadsBackThePixels) {
    // Rows deflated in bands on threads join into one stream: more bands than rows, bands of
    // one row and of uneven lengths, and the automatic count on a screen-sized image.
    struct Case {
        int width, height, bands;
    };
    const Case cases[] = {{1, 1, 1},   {3, 2, 1},     {64, 33, 1},  {257, 5, 1},
                          {1, 1, 4},   {3, 2, 5},     {64, 33, 2},  {64, 33, 7},
                          {257, 5, 5}, {540, 960, 0}, {540, 960, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                     std::to_string(c.bands) + " bands");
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
        std::string png = host::encodePng(rgb, c.width, c.height, c.bands);
        ASSERT_FALSE(png.empty());
        // zlib checks the stream's checksum, which a reader may skip: the bands' combined one.
        std::string idat = chunkData(png, "IDAT");
        std::vector<Bytef> rows((static_cast<size_t>(c.width) * 3 + 1) * c.height);
        uLongf rowsLength = static_cast<uLongf>(rows.size());
        EXPECT_EQ(uncompress(rows.data(), &rowsLength, reinterpret_cast<const Bytef*>(idat.data()),
                             static_cast<uLong>(idat.size())),
                  Z_OK);
        EXPECT_EQ(rowsLength, rows.size());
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
