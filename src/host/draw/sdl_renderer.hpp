#pragma once
// The renderer on SDL2's 2D API: everything is drawn as triangles with
// SDL_RenderGeometry. In a window it draws into the window's renderer; headless
// it draws with SDL's software renderer into a surface of the screen size, so
// screenshots and pixel checks work without a display.
//
// A frame: cameras with an off-screen target first (each into a texture of the
// target's size, world only; the pixels go to Camera::storeTargetPixels), then
// the screen: the world through the main camera on its background colour, the
// canvases' widgets back to front (a widget's Image before its Text), then the
// advert overlay when one is shown.
//
// The screen's draw calls can go through a FrameCache, which draws again only what changed
// since the frame before (a window's renderer does; an off-screen one on request).

#include <memory>
#include <string>

#include "host/loop/engine.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace host {

class Camera;
class ImageCache;
class FrameCache;
class TextCache;
struct Rect;

class SdlRenderer final : public Renderer {
public:
    /// Draws into a window's renderer, which the caller owns, keeps alive and presents after
    /// each frame. Every render() draws the screen.
    explicit SdlRenderer(SDL_Renderer* windowRenderer);
    /// Off-screen, software rendered at the engine's screen size. render() serves only camera
    /// targets; the screen is drawn when renderScreen() is called (headless runs do not pay
    /// for frames nobody looks at).
    static std::unique_ptr<SdlRenderer> offscreen();
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void render(Engine& engine) override;
    /// The last screen drawn (in a window: the back buffer, valid until it is presented).
    bool readPixels(RgbImage& out) override;

    /// Draws the screen of the engine's current state now.
    void renderScreen(Engine& engine);
    /// Draws the screen and saves it as PNG; false after logging why not.
    bool saveScreenshot(Engine& engine, const std::string& path);

    /// Replaces the font (tests); by default TextCache::defaultFontPath().
    void setFontPath(const std::string& path);

    /// Whether the screen goes through a frame cache: on in a window, off off-screen.
    void setFrameCache(bool on);
    /// The cache, while it is on; nullptr otherwise.
    const FrameCache* frameCache() const { return frames_.get(); }

private:
    struct Offscreen {};
    explicit SdlRenderer(Offscreen);

    void renderTargets(Engine& engine);
    void ensureSurface(int width, int height);
    void resetRenderer(SDL_Renderer* renderer);
    void drawWorld(Engine& engine, const Camera* camera, int width, int height);
    void drawCanvas(Engine& engine, int width, int height);
    void drawAdOverlay(Engine& engine, int width, int height);

    SDL_Renderer* renderer_ = nullptr;
    bool ownsRenderer_ = false;
    SDL_Surface* surface_ = nullptr; // off-screen only
    SDL_Texture* target_ = nullptr;  // camera target texture, reused while its size holds
    int targetWidth_ = 0, targetHeight_ = 0;
    bool drawsScreenEachFrame_ = true;
    bool drawnScreen_ = false;
    std::string fontPath_;
    std::unique_ptr<ImageCache> images_;
    std::unique_ptr<TextCache> texts_;
    std::unique_ptr<FrameCache> frames_;
};

} // namespace host
