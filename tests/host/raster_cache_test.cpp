// Rasterised sprites kept on disk between runs: an entry is found again for the same document and
// size only, a damaged one is never used, runs without a folder keep nothing, and a sprite drawn
// from a kept entry has the pixels of a fresh rasterisation.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "host/draw/image_cache.hpp"
#include "host/draw/raster_cache.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using host::RasterCache;

const std::string kDoc = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">
  <rect x="1.5" y="2.5" width="30" height="12" fill="#3080ff"/>
  <circle cx="30" cy="10" r="7.3" fill="#e04030" fill-opacity="0.6"/>
</svg>)svg";

SDL_Surface* rasterise(const std::string& doc, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), static_cast<int>(doc.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

std::vector<Uint8> pixelsOf(SDL_Surface* s) {
    std::vector<Uint8> out;
    for (int y = 0; y < s->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        out.insert(out.end(), row, row + s->w * 4);
    }
    return out;
}

struct RasterCacheTest : testing::Test {
    testing_support::TempDir dir;
    RasterCache cache;
    void SetUp() override { cache.setDirectory(dir.str() + "/rasters"); }
    fs::path entry(const std::string& doc, int w, int h) const {
        return fs::path(dir.str()) / "rasters" / RasterCache::entryName(doc, w, h);
    }
};

TEST_F(RasterCacheTest, AKeptSurfaceComesBackForTheSameDocumentAndSizeOnly) {
    SDL_Surface* fresh = rasterise(kDoc, 80, 40);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(cache.load(kDoc, 80, 40), nullptr);
    cache.store(kDoc, 80, 40, fresh);

    SDL_Surface* kept = cache.load(kDoc, 80, 40);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->w, fresh->w);
    EXPECT_EQ(kept->h, fresh->h);
    EXPECT_EQ(kept->format->format, fresh->format->format);
    EXPECT_EQ(pixelsOf(kept), pixelsOf(fresh));
    SDL_FreeSurface(kept);

    // SDL_image can round the fitted size up by a pixel (361 x 62 for 360 x 65): such a raster
    // is used; one larger still is not.
    for (int over : {1, 2}) {
        SDL_Surface* wider =
            SDL_CreateRGBSurfaceWithFormat(0, 80 + over, 40 + over, 32, fresh->format->format);
        ASSERT_NE(wider, nullptr);
        cache.store(kDoc, 80, 40, wider);
        SDL_Surface* back = cache.load(kDoc, 80, 40);
        EXPECT_EQ(back != nullptr, over == 1) << over << " pixel(s) over";
        if (back) {
            EXPECT_EQ(back->w, 81);
        }
        SDL_FreeSurface(back);
        SDL_FreeSurface(wider);
    }

    // Another size, or the document edited by one byte, is another entry.
    EXPECT_EQ(cache.load(kDoc, 81, 40), nullptr);
    std::string edited = kDoc;
    edited[edited.find("#3080ff") + 1] = '4';
    EXPECT_EQ(cache.load(edited, 80, 40), nullptr);
    SDL_FreeSurface(fresh);
}

TEST_F(RasterCacheTest, ADamagedEntryIsNotUsed) {
    SDL_Surface* fresh = rasterise(kDoc, 80, 40);
    ASSERT_NE(fresh, nullptr);
    struct Case {
        const char* name;
        void (*damage)(const fs::path&);
    };
    const Case cases[] = {
        {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 3); }},
        {"longer", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "x"; }},
        {"other magic",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.put('X');
         }},
        {"larger than asked",
         [](const fs::path& p) {
             // The width field says 1000: a surface that large cannot come from 80 x 40.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4);
             std::uint32_t w = 1000;
             f.write(reinterpret_cast<const char*>(&w), 4);
         }},
        {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::trunc); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cache.store(kDoc, 80, 40, fresh);
        c.damage(entry(kDoc, 80, 40));
        EXPECT_EQ(cache.load(kDoc, 80, 40), nullptr);
    }
    SDL_FreeSurface(fresh);
}

TEST_F(RasterCacheTest, WithoutAFolderNothingIsKept) {
    cache.setDirectory("");
    SDL_Surface* fresh = rasterise(kDoc, 80, 40);
    cache.store(kDoc, 80, 40, fresh);
    EXPECT_EQ(cache.load(kDoc, 80, 40), nullptr);
    EXPECT_FALSE(fs::exists(dir.str() + "/rasters"));
    SDL_FreeSurface(fresh);
}

TEST_F(RasterCacheTest, TheFolderIsPrunedToHalfOnceItIsOverItsLimit) {
    fs::create_directories(dir.str() + "/rasters");
    // Three old entries of 100 MiB in all (sparse files), and a new one.
    for (int i = 0; i < 3; ++i) {
        fs::path old = fs::path(dir.str()) / "rasters" / ("old" + std::to_string(i) + ".px");
        std::ofstream(old).put('x');
        fs::resize_file(old, 100ull << 20);
        fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(10 - i));
    }
    SDL_Surface* fresh = rasterise(kDoc, 80, 40);
    cache.store(kDoc, 80, 40, fresh);
    SDL_FreeSurface(fresh);
    // 300 MiB was over the limit: the oldest went until at most half of it was left.
    EXPECT_FALSE(fs::exists(fs::path(dir.str()) / "rasters" / "old0.px"));
    EXPECT_FALSE(fs::exists(fs::path(dir.str()) / "rasters" / "old1.px"));
    EXPECT_TRUE(fs::exists(fs::path(dir.str()) / "rasters" / "old2.px"));
    EXPECT_TRUE(fs::exists(entry(kDoc, 80, 40)));
}

TEST(RasterCacheDefault, FollowsTheEnvironment) {
    struct Case {
        const char *own, *xdg, *home;
        std::string expected;
    };
    const Case cases[] = {
        {"/tmp/r", "/x", "/h", "/tmp/r"},
        {"", "/x", "/h", ""}, // set and empty: off
        {nullptr, "/x", "/h", "/x/tossaro/rasters"},
        {nullptr, nullptr, "/h", "/h/.cache/tossaro/rasters"},
        {nullptr, nullptr, nullptr, ""},
    };
    auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    std::string saved[3];
    const char* names[3] = {"TOSSARO_RASTER_CACHE", "XDG_CACHE_HOME", "HOME"};
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
    }
    for (const Case& c : cases) {
        put(names[0], c.own);
        put(names[1], c.xdg);
        put(names[2], c.home);
        EXPECT_EQ(RasterCache::defaultDirectory(), c.expected);
    }
    for (int i = 0; i < 3; ++i)
        put(names[i], had[i] ? saved[i].c_str() : nullptr);
}

// The image cache draws from kept entries: after one cache has drawn a sprite, another (a later
// run) takes its pixels from the folder. The entry is painted over to show where they came from.
TEST_F(RasterCacheTest, TheImageCacheDrawsFromAKeptEntry) {
    fs::create_directories(dir.str() + "/sprite");
    std::ofstream(dir.str() + "/sprite/pic.svg") << kDoc;
    RasterCache& shared = RasterCache::shared();
    std::string was = shared.directory();
    shared.setDirectory(dir.str() + "/shared");
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 80, 40, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
    ASSERT_NE(r, nullptr);
    auto firstPixel = [&](SDL_Texture* t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_RenderFlush(r);
        return *static_cast<const std::uint32_t*>(screen->pixels);
    };
    {
        host::ImageCache images(r);
        images.setDirectory(dir.str() + "/sprite");
        ASSERT_NE(images.texture("pic", 80, 40), nullptr);
    }
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(dir.str() + "/shared"))
        if (e.path().extension() == ".px") entries.push_back(e.path());
    ASSERT_FALSE(entries.empty());
    for (const fs::path& p : entries) {
        // Every pixel opaque green, in the entry's own pixel format (the header's fourth word),
        // behind the header (20 bytes).
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        std::uint32_t format = 0;
        f.seekg(12);
        f.read(reinterpret_cast<char*>(&format), 4);
        f.seekp(20);
        size_t bytes = fs::file_size(p) - 20;
        SDL_Surface* probe = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, format);
        ASSERT_NE(probe, nullptr);
        std::uint32_t green = SDL_MapRGBA(probe->format, 0, 255, 0, 255);
        SDL_FreeSurface(probe);
        for (size_t i = 0; i < bytes / 4; ++i)
            f.write(reinterpret_cast<const char*>(&green), 4);
    }
    // The corner pixel of the picture as a fresh image cache draws it (red, green, blue, alpha).
    auto drawnCorner = [&] {
        host::ImageCache images(r);
        images.setDirectory(dir.str() + "/sprite");
        SDL_Texture* t = images.texture("pic", 80, 40);
        SDL_Color c{};
        if (t) SDL_GetRGBA(firstPixel(t), screen->format, &c.r, &c.g, &c.b, &c.a);
        return std::make_pair(t != nullptr, c);
    };
    auto [drawn, kept] = drawnCorner();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(kept.g, 255);
    EXPECT_EQ(kept.r, 0);
    // Cut short, the entries are found wanting only once their pixels are read: the picture is
    // rasterised again (its corner is clear, not the kept green).
    for (const fs::path& p : entries)
        fs::resize_file(p, fs::file_size(p) - 4);
    auto [redrawn, fresh] = drawnCorner();
    ASSERT_TRUE(redrawn);
    EXPECT_EQ(fresh.a, 0);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(screen);
    shared.setDirectory(was);
}

} // namespace
