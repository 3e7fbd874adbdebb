// The screenshot button: the analytics event, a 200 x 400 capture of the camera's next
// rendering saved to the gallery album under a new name each time, and the camera put back to
// the level framing afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <SDL_image.h>

#include "game/screenshot_handler.hpp"
#include "host/draw/camera.hpp"
#include "host/log.hpp"
#include "hud_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace hud;
namespace fs = std::filesystem;

// Presses the screenshot button, or calls its handler directly, and follows the capture through
// the next frame to the saved PNG, the trace and the camera. A press only gives the camera a 200 x
// 400 target; the picture exists after one more frame, so the tests check the target before that
// frame and the file after it. Each test writes into its own temporary pictures folder, which
// keeps file numbers and the check for a missing album independent of other tests.
struct Png {
    int width = 0;
    int height = 0;
    SDL_Color centre{};
};

Png readPng(const fs::path& path) {
    Png png;
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    // A file that cannot be read gives a size of 0 x 0, so the caller's size checks fail instead
    // of the test crashing.
    if (!loaded) return png;
    // This format puts the bytes in the order red, green, blue, alpha on every platform, whatever
    // the PNG was stored as.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    png.width = s->w;
    png.height = s->h;
    // Rows are stepped by pitch, since a surface may pad them beyond width times 4 bytes. For 200
    // x 400 this is the pixel at column 100, row 200.
    const uint8_t* p =
        static_cast<const uint8_t*>(s->pixels) + (s->h / 2) * s->pitch + (s->w / 2) * 4;
    png.centre = {p[0], p[1], p[2], p[3]};
    SDL_FreeSurface(s);
    return png;
}

class Screenshot : public HudTest {
protected:
    testing_support::TempDir pictures;

    void openWithGallery(int buildIndex) {
        // A test that needs special options calls makeGame first, and that game is kept.
        if (!game) makeGame();
        tossaro::SessionConfig c;
        c.contentDir = game->content.dir();
        c.picturesDir = pictures.str();
        session = std::make_unique<Session>(c);
        session->openScene(buildIndex);
        session->runFrames(1);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(session->engine().activeSceneIndex(), buildIndex)
            << session->engine().lastLoadError();
    }
    host::Camera& camera() { return *session->engine().mainCamera(); }
    fs::path album() const { return pictures.path() / "GalleryTest"; }
    // Paths in the order they were traced, so the last one belongs to the newest capture.
    std::vector<std::string> saved() {
        std::vector<std::string> paths;
        for (const json& j : lines("screenshot"))
            paths.push_back(j["path"].get<std::string>());
        return paths;
    }
};

TEST_F(Screenshot, EachPressSavesTheNextRenderingUnderANewName) {
    openWithGallery(3);
    host::Camera& cam = camera();
    // Colour parts run from 0 to 1 and are scaled by 255 for the comparison; the tolerance of 2
    // allows for rounding.
    const host::Color bg = cam.backgroundColor;

    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        // Set again on each pass, because the capture before it has put the camera back. Starting
        // from y 3.0 and size 6.25 makes the return to -0.39 and 7.96 visible.
        cam.gameObject().setPosition({0.5f, 3.0f, -10.0f}); // as the win framing would leave it
        cam.orthographicSize = 6.25f;
        ui().ScreenShot->click();
        EXPECT_TRUE(cam.hasTarget());
        EXPECT_EQ(cam.targetWidth(), 200);
        EXPECT_EQ(cam.targetHeight(), 400);
        session->runFrames(1);

        fs::path file = album() / ("My img " + std::to_string(press) + ".png");
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(saved().size(), static_cast<size_t>(press));
        EXPECT_EQ(saved().back(), file.string());
        Png png = readPng(file);
        EXPECT_EQ(png.width, 200);
        EXPECT_EQ(png.height, 400);
        // The empty level shows the camera's background in the middle.
        EXPECT_NEAR(png.centre.r, bg.r * 255.0f, 2.0f);
        EXPECT_NEAR(png.centre.g, bg.g * 255.0f, 2.0f);
        EXPECT_NEAR(png.centre.b, bg.b * 255.0f, 2.0f);

        EXPECT_FALSE(cam.hasTarget()) << "the camera renders to the screen again";
        host::Vec3 p = cam.gameObject().position();
        EXPECT_FLOAT_EQ(p.x, 0.5f);
        EXPECT_FLOAT_EQ(p.y, -0.39f);
        EXPECT_FLOAT_EQ(p.z, -10.0f);
        EXPECT_FLOAT_EQ(cam.orthographicSize, 7.96f);
    }
    // Further frames without a press must not add a file.
    session->runFrames(5);
    EXPECT_EQ(saved().size(), 2u) << "one capture per press";

    std::vector<json> events = lines("analytics");
    ASSERT_EQ(events.size(), 2u);
    for (const json& e : events) {
        EXPECT_EQ(e["name"], "fb_mobile_screenshot");
        EXPECT_EQ(e["value"], 1.0);
        // The number at the end is the level opened above.
        EXPECT_EQ(e["params"], (json{{"fb_ss", "Take ScreenShot 3"}}));
    }
}

// The event does not depend on the handler, but the camera target and the album folder do: neither
// appears without it.
TEST_F(Screenshot, WithoutAHandlerOnlyTheEventIsReported) {
    GameOptions o;
    o.screenshotHandler = false;
    makeGame(o);
    openWithGallery(2);
    ui().ScreenShot->click();
    session->runFrames(2);
    EXPECT_EQ(lines("analytics").size(), 1u);
    EXPECT_FALSE(camera().hasTarget());
    EXPECT_TRUE(saved().empty());
    EXPECT_FALSE(fs::exists(album()));
}

// Drives a bare engine instead of a Session, so the test registers the types itself before loading
// a scene.
TEST_F(Screenshot, ARunWithoutRendererSavesNothingAndStillRestoresTheCamera) {
    makeGame();
    tossaro::registerAllTypes();
    host::EngineConfig c;
    c.contentDir = game->content.dir();
    c.picturesDir = pictures.str();
    struct Quiet {
        Quiet() { host::log::setStderr(false); }
        // Runs even when an ASSERT ends the test early, so later tests get their error output
        // back.
        ~Quiet() { host::log::setStderr(true); }
    } quiet;                // outlives the engine, whose teardown logs too
    host::Engine engine(c); // no renderer and no way to make one
    host::log::Capture log;
    engine.loadScene(2);
    engine.frame(Session::kFrameSeconds);
    ASSERT_NE(GameManager::Instance.get(), nullptr);
    GameManager::Instance->TakeScreenShot();
    // The frame in which the picture would be taken. It has no pixels to save, yet must still
    // release the target and restore the framing.
    engine.frame(Session::kFrameSeconds);

    EXPECT_TRUE(
        log.contains("Screenshot: the camera rendered no pixels into its target; nothing saved"));
    EXPECT_FALSE(fs::exists(album()));
    host::Camera& cam = *engine.mainCamera();
    EXPECT_FALSE(cam.hasTarget());
    EXPECT_FLOAT_EQ(cam.gameObject().position().y, -0.39f);
    EXPECT_FLOAT_EQ(cam.orthographicSize, 7.96f);
}

} // namespace
