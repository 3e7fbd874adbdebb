// The game on screen as tools and players get it: screenshots from the command line (headless
// and through the window loop on SDL's dummy video driver), camera targets in a headless
// session, and the flags that configure drawing-side services.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <SDL.h>
#include <SDL_image.h>

#include "app/command_line.hpp"
#include "app/session.hpp"
#include "host/draw/camera.hpp"
#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace {

using Result = testing_support::RunResult;
using testing_support::slurp;

Result run(const std::string& args) {
    return testing_support::runCommand(TOSSARO_BINARY, args);
}

/// The image as 24-bit RGB rows from the top.
host::RgbImage toRgb(SDL_Surface* image) {
    // An image file may decode to another pixel layout; RGB24 gives three bytes per pixel in the
    // order red, green, blue.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGB24, 0);
    host::RgbImage out;
    out.width = rgb->w;
    out.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        // Rows start pitch bytes apart, and pitch may include padding. Copying only w * 3 bytes,
        // 900 for a width of 300, leaves the rows packed, so the result can be compared byte for
        // byte with pixels read from a session.
        const Uint8* row = static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch;
        out.rgb.insert(out.rgb.end(), row, row + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return out;
}

// Packs each pixel into one 24-bit key and lets the set drop repeats; an empty image gives 0 and a
// plain one 1.
size_t distinctColours(const host::RgbImage& img) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < img.rgb.size(); i += 3)
        colours.insert(uint32_t{img.rgb[i]} << 16 | uint32_t{img.rgb[i + 1]} << 8 | img.rgb[i + 2]);
    return colours.size();
}

// Runs the game as a separate process and reads back the PNG it wrote. Scene, size and language
// are fixed here, and the data directory lies inside the caller's folder, so runs share no saved
// state. A missing PNG is recorded as a failure and an empty image returned, so the caller's size
// checks fail as well.
host::RgbImage screenshot(const std::string& flags, const std::string& dir) {
    std::string shot = dir + "/shot.png";
    Result r = run(flags + " --scene level01 --size 300x500 --lang en --data-dir " + dir +
                   "/data --screenshot " + shot);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    SDL_Surface* image = IMG_Load(shot.c_str());
    if (!image) {
        ADD_FAILURE() << "no PNG at " << shot << ": " << IMG_GetError();
        return {};
    }
    host::RgbImage out = toRgb(image);
    SDL_FreeSurface(image);
    return out;
}

TEST(ScreenshotFlag, HeadlessSavesTheLastFrameAtTheRequestedSize) {
    testing_support::TempDir dir;
    host::RgbImage shot = screenshot("--headless --frames 20", dir.str());
    EXPECT_EQ(shot.width, 300);
    EXPECT_EQ(shot.height, 500);

    // Headless frames are deterministic: the same run in this process draws the same pixels.
    tossaro::SessionConfig sc;
    // Size, scene and frame count must match the command line above, or the byte comparison below
    // means nothing.
    sc.width = 300;
    sc.height = 500;
    tossaro::Session session(sc);
    ASSERT_TRUE(session.openScene("level01"));
    session.runFrames(20);
    host::RgbImage same;
    ASSERT_TRUE(session.renderPixels(same));
    ASSERT_EQ(same.width, 300);
    ASSERT_EQ(same.height, 500);
    EXPECT_TRUE(same.rgb == shot.rgb) << "the saved PNG is not the frame the run ended on";
    EXPECT_GT(distinctColours(shot), 16u) << "the level is drawn, not just a background";
}

// Checks only the size and that something was drawn; unlike the headless test, it does not compare
// the pixels with a second run.
TEST(ScreenshotFlag, TheWindowLoopSavesItsLastFrameToo) {
    testing_support::TempDir dir;
    host::RgbImage shot = screenshot("--frames 5", dir.str()); // SDL's dummy video driver
    EXPECT_EQ(shot.width, 300);
    EXPECT_EQ(shot.height, 500);
    EXPECT_GT(distinctColours(shot), 16u);
}

TEST(RenderFlags, BadAdvertSettingsFailBeforeTheFirstFrame) {
    // Each setting gets its own run and folder, so the trace searched below can only come from
    // that run.
    for (const char* bad : {"fill=2", "latency=soon", "colour=1"}) {
        testing_support::TempDir dir;
        std::string trace = dir.str() + "/t.jsonl";
        Result r = run(std::string("--headless --ads ") + bad + " --data-dir " + dir.str() +
                       "/data --trace " + trace);
        EXPECT_NE(r.exitCode, 0) << bad;
        EXPECT_NE(r.output.find("--ads"), std::string::npos) << r.output;
        // A scene record in the trace would mean that the run got as far as opening a scene before
        // it gave up.
        EXPECT_EQ(slurp(trace).find("\"kind\":\"scene\""), std::string::npos) << bad;
    }
}

TEST(RenderFlags, TheGalleryFolderReachesTheEngine) {
    std::string error;
    // Only parses, starting no game; the advert settings are still one unsplit string at this
    // point.
    auto o = tossaro::parseCommandLine(
        {"--headless", "--gallery", "/tmp/tossaro-pictures", "--ads", "fill=0.5,countdown=3"},
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->picturesDir, "/tmp/tossaro-pictures");
    EXPECT_EQ(o->ads, "fill=0.5,countdown=3");

    tossaro::SessionConfig sc;
    // The test carries the folder from the parsed options to the session itself, so it covers the
    // parser and the session, not the code that joins them in the program.
    sc.picturesDir = o->picturesDir;
    tossaro::Session session(sc);
    EXPECT_EQ(session.engine().gallery().picturesDir(), "/tmp/tossaro-pictures");
}

TEST(RenderSession, ACameraTargetIsRenderedOnDemandAndTheScreenOnRequest) {
    testing_support::TempDir dir;
    tossaro::SessionConfig sc;
    sc.width = 360;
    sc.height = 640;
    tossaro::Session session(sc);
    ASSERT_TRUE(session.openScene("level01"));
    session.runFrames(2);
    host::Camera* cam = session.engine().mainCamera();
    ASSERT_NE(cam, nullptr);
    // Checked before a target is set, while nothing has yet asked this session for a picture.
    EXPECT_EQ(session.engine().renderer(), nullptr) << "plain headless frames draw nothing";

    // The target's 200 by 400 differs from the session's 360 by 640, so mixing up the two sizes
    // would show. A frame has to run before the pixels are read.
    cam->setTarget(200, 400);
    session.runFrames(1);
    const host::RgbImage& t = cam->targetPixels();
    EXPECT_EQ(t.width, 200);
    EXPECT_EQ(t.height, 400);
    // Three bytes per pixel without row padding: 200 * 400 * 3 = 240000.
    EXPECT_EQ(t.rgb.size(), 200u * 400u * 3u);

    std::string shot = dir.str() + "/screen.png";
    ASSERT_TRUE(session.renderTo(shot));
    SDL_Surface* image = IMG_Load(shot.c_str());
    ASSERT_NE(image, nullptr);
    // The screen keeps the session's own size although the camera still has its smaller target.
    EXPECT_EQ(image->w, 360);
    EXPECT_EQ(image->h, 640);
    SDL_FreeSurface(image);
    // A folder that does not exist is reported through the return value, not created on the way.
    EXPECT_FALSE(session.renderTo(dir.str() + "/no/such/folder/screen.png"));
}

} // namespace
