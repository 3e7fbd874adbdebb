#pragma once
// The engine: owns the scene objects, the clock, input, physics, services and
// content, and runs the frame. One frame, always in this order:
//
//  1. Apply a scene change requested during the previous frame (old scene:
//     onDisable, onDestroy for each object; new scene: create all objects, then
//     onCreate and onEnable in file order).
//  2. Poll input into this frame's pointer, touch and key state.
//  3. Advance the clock (dt = min(real, 1/3 s) x time scale; headless: 1/60 s).
//  4. UI dispatch: button handlers for clicks completed this frame.
//  5. onFirstFrame for every enabled component that has not had it yet.
//  6. Fixed steps of 0.02 s: fixedUpdate of all enabled components, one physics
//     step, body poses copied to objects, then the step's contacts delivered.
//  7. update of all enabled components, in creation order.
//  8. Timed sequences whose wait has passed, tweens, animations, destroy
//     timers, then service notifications (analytics, adverts).
//  9. Render, then onPostRender of the main camera's components.
//
// Destroy requests are queued and carried out after the current callback
// phase (after each phase and after each contact dispatch); a destroyed
// object gets no further callbacks and its Refs turn null at the flush.
// Removing a single component (destroyComponent) is queued the same way.
// A trigger pair that ends because a collider or body is destroyed, its object
// deactivated or the component switched off gets its onTriggerExit at that
// same flush (to the sides still active; the leaving collider still exists).

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/content/content_library.hpp"
#include "host/loop/clock.hpp"
#include "host/loop/input.hpp"
#include "host/loop/sequence.hpp"
#include "host/physics/physics_world.hpp"
#include "host/scene/game_object.hpp"
#include "host/services/device.hpp"
#include "host/services/gallery.hpp"

namespace host {

class AdService;
class AnalyticsQueue;
class Gallery;
class AnalyticsService;
class Animation;
class Camera;
class Collider;
class Database;
class Rigidbody;
class SettingsStore;
class SoundSource;
class Trace;
class TweenSystem;
class Button;
struct Staging;

/// Screen margins (pixels) that a notch, rounded corners or system bars cover: the HUD lays out
/// inside them, the world and full-screen backdrops still fill the whole screen.
struct SafeInsets {
    float left = 0, bottom = 0, right = 0, top = 0;
};

struct EngineConfig {
    std::string contentDir = TOSSARO_CONTENT_DIR;
    /// Folder of the settings database; empty keeps the settings in memory (tests).
    std::string dataDir;
    int screenWidth = 540;  // pixels
    int screenHeight = 960; // pixels
    uint64_t seed = 1;
    std::string language = "en";
    /// Pictures folder of the photo gallery; empty: the user's pictures folder.
    std::string picturesDir;
    SafeInsets safeInsets;
};

/// Feeds input events into a frame (scripted files, the window's event queue).
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Called in phase 2 with the frame number that is starting.
    virtual void poll(Engine& engine, uint64_t frame, Input& input) = 0;
};

/// Draws a frame (window or off-screen); absent in plain headless runs.
class Renderer {
public:
    virtual ~Renderer() = default;
    /// Draws the frame: the world through the main camera, the canvases, then service overlays.
    /// A camera with an off-screen target renders into it instead (Camera::setTarget).
    virtual void render(Engine& engine) = 0;
    /// The last frame drawn, as 24-bit RGB; false before the first frame.
    virtual bool readPixels(RgbImage& out) = 0;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine whose frame is running (or the last one created). Used by awaitables and the
    /// few services that have no other way in.
    static Engine* current();

    /// Runs one frame of the given real length in seconds.
    void frame(double realSeconds);

    // --- subsystems ---
    Clock& clock() { return clock_; }
    Input& input() { return input_; }
    physics::PhysicsWorld& physics() { return *physics_; }
    ContentLibrary& content() { return content_; }
    Device& device() { return device_; }
    SettingsStore& settings() { return *settings_; }
    AnalyticsService& analytics() { return *analytics_; }
    AnalyticsQueue& analyticsQueue() { return *analyticsQueue_; }
    TweenSystem& tweens() { return *tweens_; }
    Trace* trace() { return trace_; }
    void setTrace(Trace* trace);
    void setInputSource(InputSource* source) { inputSource_ = source; }
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* renderer() { return renderer_; }
    /// Makes an off-screen renderer on demand (a camera target in a headless run).
    void setRendererFactory(std::function<std::unique_ptr<Renderer>()> factory) {
        rendererFactory_ = std::move(factory);
    }
    AdService& ads() { return *ads_; }
    Gallery& gallery() { return *gallery_; }
    const EngineConfig& config() const { return config_; }
    int screenWidth() const { return config_.screenWidth; }
    int screenHeight() const { return config_.screenHeight; }
    void setScreenSize(int w, int h);
    const SafeInsets& safeInsets() const { return config_.safeInsets; }
    void setSafeInsets(SafeInsets insets) { config_.safeInsets = insets; }
    /// Asks the platform to end the run after this frame (the game's quit confirmation).
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // --- scenes ---
    /// Requests the scene with this build index; it replaces the current one at the start of the
    /// next frame. An index outside the list logs an error and changes nothing.
    void loadScene(int buildIndex);
    /// By name (the file name without folder and extension); false when not in the list.
    bool loadScene(const std::string& name);
    int sceneCount() const;
    int activeSceneIndex() const { return activeScene_; }
    std::string activeSceneName() const;
    std::string activeScenePath() const;
    /// The last scene load that failed on content, for the runner ("" when none).
    const std::string& lastLoadError() const { return lastLoadError_; }
    /// The build index of that scene (-1 when none).
    int lastFailedScene() const { return lastFailedScene_; }
    /// Builds a scene file without starting it; returns the content error or "".
    std::string validateScene(int buildIndex);

    // --- objects ---
    /// A new active root object in the active scene (its components are added afterwards).
    GameObject* createObject(const std::string& name);
    /// Copies a template at a world position and rotation (degrees); runs onCreate/onEnable at
    /// once.
    GameObject* instantiate(const Prefab& prefab, Vec3 position, float rotationDeg);
    GameObject* instantiate(const Prefab& prefab);
    /// Queues a destroy of the object and its children; with a delay, after that many game seconds.
    void destroy(GameObject* object, float delaySeconds = 0.0f);
    /// Queues the removal of one component: after the current callback phase it gets onDisable
    /// and onDestroy and leaves its object. A Rigidbody's colliders then join the next body up
    /// (or static bodies of their own). Removing it twice, or with its object, is harmless.
    void destroyComponent(Component* component);
    /// Moves a root object (its whole tree) out of the scene so it survives scene changes.
    void dontDestroyOnLoad(GameObject* object);
    /// Active objects in creation order (scene and persistent).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    template <class T> T* findFirst() const {
        for (auto& o : objects_)
            if (!o->destroyRequested() && o->activeInHierarchy())
                if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> findAll() const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (!o->destroyRequested() && o->activeInHierarchy())
                for (auto& c : o->components())
                    if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// The first switched-on component registered under this content type name, on an active
    /// object (for a partner that lives in a library this one cannot see).
    Component* findFirstOfType(const std::string& typeName) const;
    GameObject* findObject(const std::string& path) const;

    /// The camera tagged "MainCamera", else the first camera; nullptr when the scene has none.
    Camera* mainCamera() const;
    /// Screen pixels (bottom-left origin) to world through the main camera; identity without one.
    Vec2 screenToWorld(Vec2 pixels) const;
    Vec2 worldToScreen(Vec2 world) const;

    // --- frame-loop services ---
    /// Runs a notification in the next notification phase (phase 8).
    void post(std::function<void()> notification);
    /// Button handler dispatch registers here (phase 4).
    void addUiDispatch(std::function<void()> dispatch) { uiDispatch_ = std::move(dispatch); }

    // Used by components of the host layer.
    void startSequence(Component& owner, Sequence&& sequence);
    void stopSequences(const Component& owner);
    void registerAnimation(Animation* a);
    void unregisterAnimation(Animation* a);
    void registerBody(Rigidbody* body);
    void unregisterBody(Rigidbody* body);
    void registerCamera(Camera* c);
    void unregisterCamera(Camera* c);
    void registerSound(SoundSource* s);
    void unregisterSound(SoundSource* s);
    const std::vector<SoundSource*>& soundSources() const { return sounds_; }
    /// Moves the built colliders of `top` and of the objects below it that have no body of their
    /// own onto the bodies they now belong to (`leaving`, a body being removed, excluded).
    void reattachColliders(GameObject& top, const Rigidbody* leaving);
    /// Called by GameObject when code moves an object: teleports the bodies below it.
    void objectMoved(GameObject& object);

    /// Content errors are logged and the scene is not started; builds go through here.
    void goLive(Staging& staging, bool sceneLoad);

private:
    friend class GameObject;
    friend class Component;
    struct RunningSequence;
    struct DelayedDestroy {
        Ref<GameObject> object;
        double dueTime;
    };

    static bool runsThisFrame(const Component& c, bool started);
    struct UpdateList;
    template <class Hook> void runPhase(UpdateList& list, bool Component::*lacks, Hook hook);
    void applySceneChange();
    void unloadScene();
    void runFirstFrames();
    void runFixedSteps(int steps);
    void advanceAnimations();
    void runDelayedDestroys();
    void runNotifications();
    void deliverContacts();
    // Whether a stay event of this collider would reach a handler: a component of its object,
    // or of its rigidbody's, has its own onTriggerStay (or has not been asked yet).
    static bool hearsTriggerStay(const Collider& c);
    void deliverContact(const physics::ContactEvent& ev);
    void deliverRemovalExits();
    void runUpdates();
    void runLateFrame();
    void resumeSequences();
    void compactSequences();
    // Runs after every hook that may destroy something, so the nothing-to-do case is inline.
    void flushDestroys() {
        if (!flushing_ && (!destroyQueue_.empty() || !componentDestroyQueue_.empty() ||
                           physics_->hasRemovalEvents()))
            flushPending();
    }
    void flushPending();
    void destroyNow(GameObject* object);
    void createComponent(Component& c);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void activateObjects(const std::vector<GameObject*>& created);
    void registerComponent(Component& c);

    EngineConfig config_;
    Clock clock_;
    Input input_;
    ContentLibrary content_;
    Device device_;
    std::unique_ptr<physics::PhysicsWorld> physics_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<AnalyticsQueue> analyticsQueue_;
    std::unique_ptr<AnalyticsService> analytics_;
    std::unique_ptr<TweenSystem> tweens_;
    Trace* trace_ = nullptr;
    InputSource* inputSource_ = nullptr;
    Renderer* renderer_ = nullptr;
    std::function<std::unique_ptr<Renderer>()> rendererFactory_;
    std::unique_ptr<Renderer> ownedRenderer_;
    std::unique_ptr<AdService> ads_;
    std::unique_ptr<Gallery> gallery_;

    std::vector<std::unique_ptr<GameObject>> objects_; // creation order
    std::vector<Component*> components_;               // creation order
    // The components an update phase calls, a subset of components_ in the same order. A class
    // without the phase's hook drops out the first time it is called; a component that is
    // switched off (or on an inactive object) drops out at the end of a pass that meets it and
    // comes back at its place when it is switched on again, so that hidden HUD panels cost
    // nothing a frame. Dead ones leave at each flush.
    struct UpdateList {
        std::vector<Component*> items;
        bool Component::*listed; // the component's flag that it is in `items`
        // While a pass runs: the next index, moved by an insertion before it so that the pass
        // neither repeats nor skips a component.
        size_t cursor = 0;
        explicit UpdateList(bool Component::*flag) : listed(flag) {}
        void append(Component& c);
        void rejoin(Component& c);
        template <class Pred> void eraseIf(Pred pred);
    };
    UpdateList updaters_{&Component::inUpdaters_};
    UpdateList fixedUpdaters_{&Component::inFixedUpdaters_};
    // Those that have not had onFirstFrame yet. Dead ones leave at each flush.
    std::vector<Component*> unstarted_;
    // Reused each frame so that an idle frame allocates nothing.
    std::vector<Rigidbody*> bodyScratch_;
    std::vector<Ref<Animation>> animationScratch_;
    std::vector<Ref<Component>> postRenderScratch_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    // Rigidbodies in the order they registered; one that leaves leaves a null (found through
    // bodyIndex_, so that unloading many bodies is not quadratic), swept out at the next step.
    std::vector<Rigidbody*> bodies_;
    std::unordered_map<const Rigidbody*, size_t> bodyIndex_;
    size_t bodyHoles_ = 0;
    void sweepBodies();
    std::vector<Animation*> animations_;
    std::vector<SoundSource*> sounds_;
    std::vector<Camera*> cameras_; // switched on, in creation order
    std::vector<std::unique_ptr<RunningSequence>> sequences_;
    int resumeDepth_ = 0;
    std::vector<std::function<void()>> notifications_;
    std::function<void()> uiDispatch_;

    int activeScene_ = -1;
    std::optional<int> pendingScene_;
    std::string lastLoadError_;
    int lastFailedScene_ = -1;
    uint64_t nextCreationOrder_ = 1;
    uint64_t nextObjectId_ = 1;
    bool flushing_ = false;
    // Set by whatever can make a component ready for onFirstFrame (see runFirstFrames).
    bool firstFramesPending_ = false;
    bool quitRequested_ = false;
    // While a step's contacts are delivered: that list (a copy) and the next one to deliver.
    std::vector<physics::ContactEvent>* stepEvents_ = nullptr;
    std::vector<physics::ContactEvent> stepEventScratch_;
    std::deque<std::vector<Ref<Component>>> contactScratch_; // one list a delivery depth
    size_t contactDepth_ = 0;
    size_t nextStepEvent_ = 0;
};

} // namespace host
