/*
 * Runs the engine without a window loop of its own: the constructor wires an engine to a trace, a
 * renderer factory, ad settings and a scripted input, then callers open a scene, queue input at
 * frame numbers and step frames. Queued input acts only once runFrames() reaches its frame, so a
 * swipe is queued first and stepped through afterwards. Results come out as pixels, drawn on
 * demand, or as a JSON state of the scene, the game manager and the throwables, which writeState()
 * puts into the trace. The engine is handed plain pointers to the session's trace and input, which
 * sets the order of teardown.
 */
#include "app/session.hpp"

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ads/advert_controllers.hpp"
#include "audio/audio_manager.hpp"
#include "game/game_manager.hpp"
#include "game/register.hpp"
#include "host/draw/sdl_renderer.hpp"
#include "host/hot.hpp"
#include "host/log.hpp"
#include "host/register.hpp"
#include "host/ui/canvas.hpp"
#include "knife/knife.hpp"
#include "knife/register.hpp"
#include "layout/register.hpp"
#include "props/animated_register.hpp"
#include "props/register.hpp"
#include "rope/register.hpp"
#include "sandbox/register.hpp"
#include "throwing/drag_object.hpp"
#include "throwing/platform.hpp"

namespace tossaro {

void registerAllTypes() {
    host::registerHostTypes();
    registerAudioTypes();
    registerAdTypes();
    registerGameTypes();
    registerThrowingTypes();
    registerLayoutTypes();
    registerPropTypes();
    registerKnifeTypes();
    registerAnimatedPropTypes();
    registerRopeTypes();
    registerSandboxTypes();
}

// Joins the lines of ads.cfg with commas into one text for the parser: "a", "#b", "c" becomes
// "a,c". Only a # in the first column drops a line; an indented one is passed on.
bool loadAdSettings(const std::string& contentDir, host::AdSettings& out, std::string& error) {
    std::ifstream in(contentDir + "/ads.cfg");
    // Having no settings file is not an error: `out` keeps the values the caller gave it.
    if (!in) return true;
    std::string text, line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') text += (text.empty() ? "" : ",") + line;
    if (!out.parse(text, error)) {
        error = "content/ads.cfg: " + error;
        return false;
    }
    return true;
}

Session::Session(SessionConfig config) : config_(std::move(config)) {
    // Comes before the engine is built, so the types are registered by the time openScene() loads
    // a scene.
    registerAllTypes();
    host::log::setStderr(config_.echoLog);
    host::log::setStderrLevel(config_.verboseLog ? host::LogLevel::Info : host::LogLevel::Warning);
    trace_ = std::make_unique<host::Trace>(config_.traceFile);
    // Every member given, so that the build's source content folder (the default for tests and
    // tools) is not compiled into the game binary, which may be installed anywhere.
    host::EngineConfig ec{.contentDir = config_.contentDir,
                          .dataDir = config_.dataDir,
                          .screenWidth = config_.width,
                          .screenHeight = config_.height,
                          .seed = config_.seed,
                          .language = config_.language,
                          .picturesDir = config_.picturesDir,
                          .safeInsets = {}};
    engine_ = std::make_unique<host::Engine>(ec);
    engine_->setTrace(trace_.get());
    // A camera that asks for an off-screen target gets a software renderer on demand.
    engine_->setRendererFactory([] { return host::SdlRenderer::offscreen(); });
    host::ui::installDispatch(*engine_);
    host::AdSettings ads;
    std::string adError;
    // Settings that fail to parse are logged and left unapplied; the session still starts.
    if (loadAdSettings(config_.contentDir, ads, adError))
        engine_->ads().configure(ads);
    else
        host::log::error(adError);
    // Starts with no events; press(), move(), release() and key() append to this same object. The
    // engine holds its raw pointer, so it must not be replaced while the engine lives.
    input_ = std::make_unique<ScriptedInput>(std::vector<ScriptedEvent>{});
    engine_->setInputSource(input_.get());
}

Session::~Session() {
    // The trace ends with the state line: what the teardown logs is not part of the run.
    engine_->setTrace(nullptr);
    trace_.reset();
    screenRenderer_.reset();
    // input_ is still alive here, since members are destroyed only after this body, so the
    // engine's pointer to it stays valid throughout its teardown.
    engine_.reset();
    // The log settings are shared by the process, so they are put back for whatever runs after
    // this session.
    host::log::setStderr(true);
    host::log::setStderrLevel(host::LogLevel::Warning);
}

bool Session::openScene(const std::string& name) {
    return engine_->loadScene(name);
}

namespace {
// Null when the engine has no renderer or one of another kind.
host::SdlRenderer* sdlRendererOf(host::Engine& e) {
    return dynamic_cast<host::SdlRenderer*>(e.renderer());
}
} // namespace

bool Session::renderPixels(host::RgbImage& out) {
    host::SdlRenderer* r = sdlRendererOf(*engine_);
    if (!r) {
        // Created at the first picture and kept for later ones, so sessions that never draw need
        // no renderer.
        if (!screenRenderer_) screenRenderer_ = host::SdlRenderer::offscreen();
        r = screenRenderer_.get();
    }
    r->renderScreen(*engine_);
    return r->readPixels(out);
}

bool Session::renderTo(const std::string& path) {
    host::RgbImage image;
    // Stays as the reason when drawing fails, because savePng() is then not called.
    std::string error = "nothing could be drawn";
    if (!renderPixels(image) || !host::savePng(image, path, error)) {
        host::log::error("The screenshot " + path + " was not saved: " + error);
        return false;
    }
    return true;
}

// Each frame advances by the same fixed step, not by measured time, which keeps runs repeatable.
HOST_HOT void Session::runFrames(int n) {
    for (int i = 0; i < n; ++i)
        engine_->frame(kFrameSeconds);
}

namespace {
// Four decimals keep the state line readable; the values are deterministic anyway.
double round4(double v) {
    return std::round(v * 10000.0) / 10000.0;
}
} // namespace

std::string Session::stateJson() {
    using nlohmann::ordered_json;
    ordered_json s;
    host::Engine& e = *engine_;
    s["scene"] = {{"index", e.activeSceneIndex()}, {"name", e.activeSceneName()}};
    // Without a game manager the state holds only the scene entry.
    if (GameManager* gm = GameManager::Instance.get()) {
        ordered_json g;
        g["CountCheck"] = gm->countCheck;
        g["checkCount"] = gm->checkCount;
        g["CanThrow"] = gm->canThrow;
        g["CheckWin"] = gm->checkWin;
        g["IsStarted"] = gm->isStarted;
        g["IsGrounded"] = gm->isGrounded;
        g["FloorCheckOnce"] = gm->floorCheckOnce;
        g["DoubleCheck"] = gm->doubleCheck;
        g["ShowLine"] = gm->showLine;
        g["IsTutShowed"] = gm->isTutShowed;
        g["isSpawned"] = gm->isSpawned;
        g["DoOnce"] = gm->DoOnce;
        g["OnceShot"] = gm->OnceShot;
        g["canVibrate"] = gm->canVibrate;
        g["levelNum"] = gm->levelNum;
        g["timeRecord"] = round4(gm->timeRecord);
        s["GameManager"] = g;
        ordered_json list = ordered_json::array();
        for (auto& ref : gm->GOHolder) {
            host::GameObject* o = ref.get();
            // Empty references are skipped, so a position in "throwables" may differ from the one
            // in GOHolder.
            if (!o) continue;
            // For a composite, the part that carries the throw tells where it is.
            host::GameObject* part = o;
            if (DragObject* d = o->getComponentInChildren<DragObject>(true))
                part = &d->gameObject();
            host::Vec3 p = part->position();
            ordered_json t;
            t["name"] = o->name;
            t["x"] = round4(p.x);
            t["y"] = round4(p.y);
            t["rotation"] = round4(part->rotation());
            if (DragObject* d = part->getComponent<DragObject>()) {
                t["stayTime"] = round4(d->stayTime);
                t["counted"] = d->isStaticed;
            }
            if (Knife* k = part->getComponent<Knife>()) {
                // On a part with both components this replaces the drag object's stayTime, as the
                // key is the same.
                t["stayTime"] = round4(k->stayTime);
                t["stuck"] = k->isStuck;
            }
            list.push_back(t);
        }
        s["throwables"] = list;
    }
    return s.dump();
}

void Session::writeState() {
    // Stamps the state line with the engine's current frame.
    trace_->setFrame(engine_->clock().frameCount());
    trace_->raw("state", stateJson());
}

void Session::press(uint64_t f, host::Vec2 w) {
    input_->add(pointerAt(f, host::InputEvent::Type::Press, w));
}
void Session::move(uint64_t f, host::Vec2 w) {
    input_->add(pointerAt(f, host::InputEvent::Type::Move, w));
}
void Session::release(uint64_t f, host::Vec2 w) {
    input_->add(pointerAt(f, host::InputEvent::Type::Release, w));
}
void Session::key(uint64_t f, host::Key k) {
    input_->add(keyAt(f, host::InputEvent::Type::KeyDown, k));
    input_->add(keyAt(f + 1, host::InputEvent::Type::KeyUp, k));
}

// Takes frames + 2 frames in all. With f = 10 and frames = 4, the press is at 10, moves at 11 to
// 14 cover 1/4, 2/4, 3/4 and all of the way, and the release is at 15. With frames = 0 there are
// no moves: the release at `to` follows one frame after the press.
void Session::swipe(uint64_t f, host::Vec2 from, host::Vec2 to, int frames) {
    press(f, from);
    for (int i = 1; i <= frames; ++i)
        move(f + static_cast<uint64_t>(i), host::lerp(from, to, static_cast<float>(i) / frames));
    release(f + static_cast<uint64_t>(frames) + 1, to);
}

} // namespace tossaro
