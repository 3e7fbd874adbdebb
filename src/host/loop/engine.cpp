#include "host/loop/engine.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/audio/sound_source.hpp"
#include "host/content/scene_builder.hpp"
#include "host/content/template_asset.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/animation.hpp"
#include "host/draw/camera.hpp"
#include "host/hot.hpp"
#include "host/log.hpp"
#include "host/physics/components.hpp"
#include "host/services/ads.hpp"
#include "host/services/analytics.hpp"
#include "host/services/gallery.hpp"
#include "host/services/trace.hpp"
#include "host/store/analytics_queue.hpp"
#include "host/store/database.hpp"
#include "host/store/settings_store.hpp"
#include "host/ui/tween.hpp"

namespace host {

namespace {
Engine* g_current = nullptr;
} // namespace

// Whether a component takes part in this frame's update phases (started) or is due its first
// frame (not started): not going, switched on and on an active object.
inline bool Engine::runsThisFrame(const Component& c, bool started) {
    return !c.dead_ && c.started_ == started && !c.destroyRequested_ &&
           !c.owner_->destroyRequested_ && c.enabled_ && c.owner_->activeInHierarchy();
}

struct Engine::RunningSequence {
    Ref<Component> owner;
    Sequence::Handle handle;
    bool stopped = false;
};

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    Engine* e = Engine::current();
    h.promise().wakeTime = e->clock().timePrecise() + seconds;
    h.promise().wakeFrame = e->clock().frameCount() + 1;
}

void NextFrame::await_suspend(Sequence::Handle h) const {
    Engine* e = Engine::current();
    h.promise().wakeTime = 0.0;
    h.promise().wakeFrame = e->clock().frameCount() + 1;
}

Engine* Engine::current() {
    return g_current;
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), content_(config_.contentDir),
      physics_(std::make_unique<physics::PhysicsWorld>()),
      tweens_(std::make_unique<TweenSystem>()) {
    g_current = this;
    runResets();
    device_.setLanguage(config_.language);
    device_.random().reseed(config_.seed);

    std::string dbPath = ":memory:";
    if (!config_.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(config_.dataDir, ec);
        dbPath = (std::filesystem::path(config_.dataDir) / "tossaro.db").string();
    }
    database_ = std::make_unique<Database>(dbPath);
    settings_ = std::make_unique<SettingsStore>(*database_);
    analyticsQueue_ = std::make_unique<AnalyticsQueue>(*database_);
    analytics_ = std::make_unique<AnalyticsService>(
        analyticsQueue_.get(), [this](std::function<void()> n) { post(std::move(n)); });
    ads_ = std::make_unique<AdService>(*this);
    gallery_ = std::make_unique<Gallery>(config_.picturesDir.empty() ? Gallery::defaultPicturesDir()
                                                                     : config_.picturesDir);
    settings_->setObserver([this](const std::string& key, int32_t value) {
        if (trace_) trace_->setting(key, value);
    });
    try {
        content_.loadSceneList();
    } catch (const ContentError& e) {
        lastLoadError_ = e.what();
        log::error(e.what());
    }
}

Engine::~Engine() {
    g_current = this;
    // Everything goes, persistent objects too, with their hooks while the subsystems live.
    for (auto& o : objects_)
        if (!o->parent_ && !o->destroyRequested_) destroy(o.get());
    flushDestroys();
    for (auto& s : sequences_)
        if (s->handle) s->handle.destroy();
    sequences_.clear();
    objects_.clear();
    if (g_current == this) g_current = nullptr;
}

void Engine::setTrace(Trace* trace) {
    trace_ = trace;
    device_.setTrace(trace);
    analytics_->setTrace(trace);
}

void Engine::setScreenSize(int w, int h) {
    config_.screenWidth = std::max(1, w);
    config_.screenHeight = std::max(1, h);
}

// ---------------------------------------------------------------------------
// The frame

HOST_HOT void Engine::frame(double realSeconds) {
    g_current = this;
    if (trace_) trace_->setFrame(clock_.frameCount());

    // 1. Scene change requested during the previous frame.
    if (pendingScene_) applySceneChange();
    flushDestroys();

    // 2. Input.
    input_.beginFrame();
    if (inputSource_) inputSource_->poll(*this, clock_.frameCount(), input_);

    // 3. Clock.
    int steps = clock_.advance(realSeconds);

    // 4. Button handlers.
    if (uiDispatch_) uiDispatch_();
    flushDestroys();

    // 5. First frame.
    runFirstFrames();
    flushDestroys();

    // 6. Fixed steps.
    runFixedSteps(steps);

    // 7. Updates.
    runUpdates();
    flushDestroys();

    // 8. Sequences, tweens, animations, timers, notifications.
    runLateFrame();

    // 9. Render and post-render callbacks.
    Camera* cam = mainCamera();
    if (!renderer_ && cam && cam->hasTarget() && rendererFactory_) {
        ownedRenderer_ = rendererFactory_();
        renderer_ = ownedRenderer_.get();
    }
    if (renderer_) renderer_->render(*this);
    // The camera's components that have a hook for it hear that the frame was drawn.
    if (cam) {
        std::vector<Ref<Component>>& comps = postRenderScratch_;
        comps.clear();
        for (auto& c : cam->gameObject().components())
            if (!c->lacksPostRender_) comps.emplace_back(c.get());
        for (size_t i = 0; i < comps.size(); ++i)
            if (Component* c = comps[i].get(); c && c->started_ && c->isActiveAndEnabled())
                c->onPostRender();
        comps.clear();
    }
    flushDestroys();
    compactSequences();
    clock_.endFrame();
}

HOST_HOT void Engine::runFirstFrames() {
    // Components created by a first-frame hook get theirs in the same pass.
    // Nothing can have become ready since the last pass unless a component was registered or
    // switched on, or an object moved under another parent.
    if (!firstFramesPending_) return;
    firstFramesPending_ = false;
    bool startedAny = false;
    for (size_t i = 0; i < unstarted_.size(); ++i) {
        Component* c = unstarted_[i];
        if (!c->created_ || !runsThisFrame(*c, false)) continue;
        c->started_ = true;
        startedAny = true;
        c->onFirstFrame();
    }
    if (startedAny) std::erase_if(unstarted_, [](Component* c) { return c->started_; });
}

void Engine::UpdateList::append(Component& c) {
    items.push_back(&c);
    c.*listed = true;
}

void Engine::UpdateList::rejoin(Component& c) {
    if (c.*listed) return;
    auto at = std::upper_bound(
        items.begin(), items.end(), c.creationOrder_,
        [](uint64_t order, const Component* o) { return order < o->creationOrder_; });
    size_t index = static_cast<size_t>(at - items.begin());
    items.insert(at, &c);
    c.*listed = true;
    if (index < cursor) ++cursor;
}

template <class Pred> void Engine::UpdateList::eraseIf(Pred pred) {
    std::erase_if(items, [&](Component* c) {
        if (!pred(c)) return false;
        c->*listed = false;
        return true;
    });
}

// Calls `hook` on every component of `list` that runs this frame, in creation order; then drops
// those whose class lacks the hook (`lacks`) and those switched off.
template <class Hook>
HOST_HOT void Engine::runPhase(UpdateList& list, bool Component::*lacks, Hook hook) {
    bool shed = false;
    // The pass visits the components that existed when it began; later ones start next frame.
    const uint64_t bound = nextCreationOrder_;
    for (list.cursor = 0; list.cursor < list.items.size();) {
        Component* c = list.items[list.cursor++];
        if (c->creationOrder_ >= bound) break;
        if (!runsThisFrame(*c, true)) {
            shed = shed || !c->liveEnabled_;
            continue;
        }
        // A component that runs is switched on: one that is not would have left the list.
        assert(c->liveEnabled_);
        hook(*c);
        shed = shed || c->*lacks;
    }
    list.cursor = 0;
    if (shed) list.eraseIf([lacks](Component* c) { return c->*lacks || !c->liveEnabled_; });
}

HOST_HOT void Engine::runFixedSteps(int steps) {
    for (int s = 0; s < steps; ++s) {
        clock_.beginFixedStep();
        runPhase(fixedUpdaters_, &Component::lacksFixedUpdate_,
                 [](Component& c) { c.fixedUpdate(); });
        flushDestroys();
        physics_->step(static_cast<float>(Clock::kFixedStep));
        // A copy: a pose handed to an object can run code that adds or removes bodies.
        sweepBodies();
        bodyScratch_.assign(bodies_.begin(), bodies_.end());
        for (Rigidbody* rb : bodyScratch_)
            rb->syncFromBody();
        deliverContacts();
        clock_.setInFixedStep(false);
        flushDestroys();
    }
}

namespace {

// The collider's object, and its rigidbody's when that is another.
struct ContactTargets {
    Ref<GameObject> objects[2];
    int count = 0;
};

ContactTargets contactTargets(Collider& c) {
    ContactTargets out;
    out.objects[out.count++] = Ref<GameObject>(&c.gameObject());
    if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != &c.gameObject())
        out.objects[out.count++] = Ref<GameObject>(&rb->gameObject());
    return out;
}

} // namespace

HOST_HOT void Engine::deliverContacts() {
    // A copy (kept between steps for its storage): delivering can end pairs of the list.
    std::vector<physics::ContactEvent>& events = stepEventScratch_;
    events.assign(physics_->events().begin(), physics_->events().end());
    stepEvents_ = &events;
    // The list can shrink while it is delivered (deliverRemovalExits), so it is indexed afresh.
    for (nextStepEvent_ = 0; nextStepEvent_ < events.size();) {
        const physics::ContactEvent ev = events[nextStepEvent_++];
        deliverContact(ev);
        flushDestroys();
    }
    stepEvents_ = nullptr;
}

void Engine::deliverRemovalExits() {
    using Kind = physics::ContactEvent::Kind;
    for (const physics::ContactEvent& ev : physics_->takeRemovalEvents()) {
        if (stepEvents_) {
            // The pair ended while this step's contacts are being delivered: its stay events
            // still ahead are void, and if its enter is still ahead too, it was never announced
            // and gets no exit either.
            auto samePair = [&](const physics::ContactEvent& e) {
                return (e.shapeA == ev.shapeA && e.shapeB == ev.shapeB) ||
                       (e.shapeA == ev.shapeB && e.shapeB == ev.shapeA);
            };
            auto ahead = stepEvents_->begin() + static_cast<long>(nextStepEvent_);
            bool announced = std::none_of(ahead, stepEvents_->end(), [&](const auto& e) {
                return e.kind == Kind::TriggerEnter && samePair(e);
            });
            stepEvents_->erase(std::remove_if(ahead, stepEvents_->end(),
                                              [&](const auto& e) {
                                                  return (e.kind == Kind::TriggerEnter ||
                                                          e.kind == Kind::TriggerStay) &&
                                                         samePair(e);
                                              }),
                               stepEvents_->end());
            if (!announced) continue;
        }
        deliverContact(ev);
    }
}

HOST_HOT bool Engine::hearsTriggerStay(const Collider& c) {
    auto hears = [](const GameObject& o) {
        return !o.destroyRequested_ && o.activeInHierarchy() &&
               std::any_of(o.components().begin(), o.components().end(),
                           [](const auto& comp) { return !comp->lacksTriggerStay_; });
    };
    if (hears(c.gameObject())) return true;
    const Rigidbody* rb = c.attachedRigidbody();
    return rb && &rb->gameObject() != &c.gameObject() && hears(rb->gameObject());
}

HOST_HOT void Engine::deliverContact(const physics::ContactEvent& ev) {
    using Kind = physics::ContactEvent::Kind;
    Collider* rawA = colliderOfUserData(ev.userA);
    Collider* rawB = colliderOfUserData(ev.userB);
    if (!rawA || !rawB) return;
    // Most stay events go to objects with no stay handler: they end here, before any bookkeeping,
    // and a side without one is passed over.
    const bool stay = ev.kind == Kind::TriggerStay;
    const bool aHears = !stay || hearsTriggerStay(*rawA);
    if (stay && !aHears && !hearsTriggerStay(*rawB)) return;
    Ref<Collider> a(rawA);
    Ref<Collider> b(rawB);
    if (!a || !b) return;
    auto deliver = [&](Ref<Collider> self, Ref<Collider> other, Vec2 normal) {
        if (!self || !other) return;
        ContactTargets targets = contactTargets(*self);
        for (int t = 0; t < targets.count; ++t) {
            GameObject* obj = targets.objects[t].get();
            if (!obj || obj->destroyRequested_ || !obj->activeInHierarchy()) continue;
            // A handler can end other pairs and so deliver contacts inside this one: each depth
            // has a list of its own (a deque keeps the outer ones in place). A stay goes only to
            // the components that have a handler for it.
            if (contactScratch_.size() <= contactDepth_) contactScratch_.emplace_back();
            std::vector<Ref<Component>>& comps = contactScratch_[contactDepth_];
            comps.clear();
            for (auto& c : obj->components())
                if (!stay || !c->lacksTriggerStay_) comps.emplace_back(c.get());
            if (comps.empty()) continue;
            ++contactDepth_;
            struct Leave {
                size_t& depth;
                ~Leave() { --depth; }
            } leave{contactDepth_};
            for (Ref<Component>& r : comps) {
                Component* c = r.get();
                Collider* o = other.get();
                if (!c || !o || !c->created_ || c->destroyRequested_ || obj->destroyRequested_)
                    continue;
                switch (ev.kind) {
                case Kind::TriggerEnter:
                    c->onTriggerEnter(*o);
                    break;
                case Kind::TriggerStay:
                    if (!c->lacksTriggerStay_) c->onTriggerStay(*o);
                    break;
                case Kind::TriggerExit:
                    c->onTriggerExit(*o);
                    break;
                case Kind::CollisionEnter: {
                    Collision col;
                    col.collider = o;
                    col.rigidbody = o->attachedRigidbody();
                    col.gameObject =
                        col.rigidbody ? &col.rigidbody->gameObject() : &o->gameObject();
                    col.point = ev.point;
                    col.normal = normal;
                    col.relativeVelocity = ev.relativeVelocity;
                    c->onCollisionEnter(col);
                    break;
                }
                }
            }
        }
    };
    if (aHears) deliver(a, b, ev.normal);
    // Asked again: the first side's handler may have changed what the second side hears.
    if (!stay || (b && hearsTriggerStay(*b.get()))) deliver(b, a, -ev.normal);
}

HOST_HOT void Engine::runUpdates() {
    runPhase(updaters_, &Component::lacksUpdate_, [](Component& c) { c.update(); });
}

// Most frames of play have no sequence, animation, timer or notification waiting: each part is
// skipped on an empty list, which keeps the frame's own code small beside Box2D's step.
HOST_HOT void Engine::runLateFrame() {
    if (!sequences_.empty()) {
        resumeSequences();
        flushDestroys();
    }
    tweens_->advance(clock_.deltaTime());
    flushDestroys();
    if (!animations_.empty()) advanceAnimations();
    if (!delayedDestroys_.empty()) runDelayedDestroys();
    ads_->update(clock_.unscaledDeltaTime()); // an advert's countdown runs while the game is paused
    if (!notifications_.empty()) runNotifications();
}

void Engine::advanceAnimations() {
    std::vector<Ref<Animation>>& anims = animationScratch_;
    anims.assign(animations_.begin(), animations_.end());
    for (size_t i = 0; i < anims.size(); ++i)
        if (Animation* anim = anims[i].get(); anim && !anim->gameObject().destroyRequested())
            anim->advance(clock_.deltaTime());
    anims.clear();
    flushDestroys();
}

void Engine::runDelayedDestroys() {
    double now = clock_.timePrecise();
    for (size_t i = 0; i < delayedDestroys_.size();) {
        if (delayedDestroys_[i].dueTime <= now + 1e-6) {
            Ref<GameObject> target = delayedDestroys_[i].object;
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
            if (GameObject* o = target.get()) destroy(o);
        } else {
            ++i;
        }
    }
    flushDestroys();
}

void Engine::runNotifications() {
    std::vector<std::function<void()>> due;
    due.swap(notifications_);
    for (auto& n : due) {
        n();
        flushDestroys();
    }
}

void Engine::post(std::function<void()> notification) {
    notifications_.push_back(std::move(notification));
}

// ---------------------------------------------------------------------------
// Sequences

void Engine::startSequence(Component& owner, Sequence&& sequence) {
    Sequence::Handle h = sequence.release();
    if (!h) return;
    if (!owner.owner_ || !owner.owner_->activeInHierarchy() || owner.owner_->destroyRequested_) {
        log::warning("A sequence was started on the inactive object \"" +
                     owner.gameObject().path() + "\" and does not run");
        h.destroy();
        return;
    }
    auto rs = std::make_unique<RunningSequence>();
    rs->owner = Ref<Component>(&owner);
    rs->handle = h;
    RunningSequence* raw = rs.get();
    sequences_.push_back(std::move(rs));
    ++resumeDepth_;
    h.resume(); // runs up to its first wait, inside the call
    --resumeDepth_;
    if (h.done()) raw->stopped = true;
}

void Engine::stopSequences(const Component& owner) {
    for (auto& s : sequences_)
        if (s->owner.get() == &owner) s->stopped = true;
}

HOST_HOT void Engine::resumeSequences() {
    size_t n = sequences_.size();
    double now = clock_.timePrecise();
    uint64_t frame = clock_.frameCount();
    for (size_t i = 0; i < n; ++i) {
        RunningSequence* rs = sequences_[i].get();
        if (rs->stopped) continue;
        Component* owner = rs->owner.get();
        if (!owner || owner->dead_ || owner->owner_->destroyRequested_ ||
            !owner->owner_->activeInHierarchy()) {
            rs->stopped = true;
            continue;
        }
        auto& p = rs->handle.promise();
        // Waits are given in float seconds: allow for their rounding (0.1f is 0.1 + 1.5e-9).
        if (frame < p.wakeFrame || now + 1e-6 < p.wakeTime) continue;
        ++resumeDepth_;
        rs->handle.resume();
        --resumeDepth_;
        if (rs->handle.done()) rs->stopped = true;
    }
}

HOST_HOT void Engine::compactSequences() {
    if (resumeDepth_ > 0) return;
    std::erase_if(sequences_, [](const std::unique_ptr<RunningSequence>& s) {
        if (!s->stopped) return false;
        s->handle.destroy();
        return true;
    });
}

// ---------------------------------------------------------------------------
// Scenes

int Engine::sceneCount() const {
    return static_cast<int>(content_.scenes().size());
}

std::string Engine::activeSceneName() const {
    if (activeScene_ < 0 || activeScene_ >= sceneCount()) return {};
    return content_.scenes()[static_cast<size_t>(activeScene_)].name;
}

std::string Engine::activeScenePath() const {
    if (activeScene_ < 0 || activeScene_ >= sceneCount()) return {};
    return content_.scenes()[static_cast<size_t>(activeScene_)].storedPath;
}

void Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        log::error("Scene build index " + std::to_string(buildIndex) +
                   " is outside the scene list (" + std::to_string(sceneCount()) + " scenes)");
        return;
    }
    pendingScene_ = buildIndex;
}

bool Engine::loadScene(const std::string& name) {
    int index = content_.sceneIndex(name);
    if (index < 0) return false;
    loadScene(index);
    return true;
}

std::string Engine::validateScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount())
        return "no scene at build index " + std::to_string(buildIndex);
    const SceneEntry& e = content_.scenes()[static_cast<size_t>(buildIndex)];
    try {
        Staging staging;
        nlohmann::json doc = readContentJson(content_.resolveStored(e.storedPath), e.storedPath);
        SceneBuilder(*this, content_).buildScene(e.storedPath, doc, staging);
    } catch (const ContentError& err) {
        return err.what();
    }
    return {};
}

void Engine::applySceneChange() {
    if (!pendingScene_) return;
    int index = *pendingScene_;
    pendingScene_.reset();
    const SceneEntry& e = content_.scenes()[static_cast<size_t>(index)];
    Staging staging;
    try {
        nlohmann::json doc = readContentJson(content_.resolveStored(e.storedPath), e.storedPath);
        SceneBuilder(*this, content_).buildScene(e.storedPath, doc, staging);
    } catch (const ContentError& err) {
        lastLoadError_ = e.storedPath + " was not started: " + err.what();
        lastFailedScene_ = index;
        log::error(lastLoadError_);
        return;
    }
    lastLoadError_.clear();
    lastFailedScene_ = -1;
    unloadScene();
    // A fresh physics world for each scene, unless something that survived still uses it: a
    // level then plays the same however the player got there.
    bool physicsInUse = !bodyIndex_.empty();
    for (auto& o : objects_)
        if (o->staticBody) physicsInUse = true;
    if (!physicsInUse) physics_ = std::make_unique<physics::PhysicsWorld>();
    clock_.resetStepPhase();
    activeScene_ = index;
    if (trace_) trace_->scene(index, e.name);
    goLive(staging, true);
}

void Engine::unloadScene() {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->parent_ && !o->persistent_ && !o->destroyRequested_) roots.push_back(o.get());
    // When nothing that stays uses physics, the scene's world goes with the scene: dropping it
    // first spares switching each body off on the way out, whose contacts Box2D would walk one
    // body at a time (an unload's cost grew faster than its bodies). Nothing that stays could
    // hear those pairs end, and the bodies' handles are void in the empty world that follows.
    auto stays = [](const GameObject& o) {
        const GameObject* top = &o;
        while (top->parent_)
            top = top->parent_;
        return top->persistent_ && !top->destroyRequested_;
    };
    bool physicsStays = false;
    for (const Rigidbody* b : bodies_)
        if (b && stays(b->gameObject())) physicsStays = true;
    for (auto& o : objects_)
        if (o->staticBody && stays(*o)) physicsStays = true;
    if (!physicsStays) physics_ = std::make_unique<physics::PhysicsWorld>();
    for (GameObject* r : roots)
        destroy(r);
    delayedDestroys_.clear();
    flushDestroys();
}

// ---------------------------------------------------------------------------
// Objects

void Engine::registerComponent(Component& c) {
    c.creationOrder_ = nextCreationOrder_++;
    components_.push_back(&c);
    if (!c.lacksUpdate_) updaters_.append(c);
    if (!c.lacksFixedUpdate_) fixedUpdaters_.append(c);
    if (!c.started_) unstarted_.push_back(&c);
    firstFramesPending_ = true;
}

void Engine::goLive(Staging& staging, bool /*sceneLoad*/) {
    std::vector<GameObject*> created;
    for (auto& o : staging.objects) {
        o->live_ = true;
        o->id_ = nextObjectId_++;
        created.push_back(o.get());
        objects_.push_back(std::move(o));
    }
    staging.objects.clear();
    for (GameObject* o : created)
        o->activeInHierarchy_ = o->activeByWalk();
    for (GameObject* o : created)
        for (auto& c : o->components_)
            registerComponent(*c);
    activateObjects(created);
}

void Engine::activateObjects(const std::vector<GameObject*>& created) {
    // Bodies before colliders before joints, so that each finds what it attaches to.
    for (int pass = 0; pass < 3; ++pass)
        for (GameObject* o : created)
            for (auto& c : o->components_)
                c->attach(pass);
    std::vector<Ref<GameObject>> refs(created.begin(), created.end());
    for (Ref<GameObject>& r : refs) {
        GameObject* o = r.get();
        if (!o || o->destroyRequested_) continue;
        std::vector<Ref<Component>> comps;
        for (auto& c : o->components_)
            comps.emplace_back(c.get());
        for (Ref<Component>& cr : comps) {
            Component* c = cr.get();
            if (!c || !o->activeInHierarchy() || o->destroyRequested_) continue;
            if (!c->created_) createComponent(*c);
            if (c->enabled_ && o->activeInHierarchy()) enableComponent(*c);
        }
    }
}

void Engine::createComponent(Component& c) {
    if (c.created_) return;
    c.created_ = true;
    c.onCreate();
}

void Engine::enableComponent(Component& c) {
    if (c.liveEnabled_ || c.dead_) return;
    c.liveEnabled_ = true;
    firstFramesPending_ = true;
    if (!c.lacksUpdate_) updaters_.rejoin(c);
    if (!c.lacksFixedUpdate_) fixedUpdaters_.rejoin(c);
    c.onEnable();
}

void Engine::disableComponent(Component& c) {
    if (!c.liveEnabled_) return;
    c.liveEnabled_ = false;
    c.onDisable();
}

GameObject* Engine::createObject(const std::string& name) {
    Staging staging;
    staging.objects.push_back(std::make_unique<GameObject>(*this, name));
    GameObject* o = staging.objects.back().get();
    goLive(staging, false);
    return o;
}

GameObject* Engine::instantiate(const Prefab& prefab, Vec3 position, float rotationDeg) {
    if (!prefab) {
        log::error("Instantiate was given no template");
        return nullptr;
    }
    Staging staging;
    GameObject* root = nullptr;
    try {
        root = SceneBuilder(*this, content_).buildTemplate(*prefab, staging);
    } catch (const ContentError& e) {
        log::error(e.what());
        return nullptr;
    }
    root->localPosition_ = position;
    root->localRotation_ = rotationDeg;
    goLive(staging, false);
    return root;
}

GameObject* Engine::instantiate(const Prefab& prefab) {
    if (!prefab) return instantiate(prefab, {}, 0.0f);
    Vec3 pos;
    if (prefab->root.is_object() && prefab->root.contains("position") &&
        prefab->root["position"].is_array()) {
        const auto& p = prefab->root["position"];
        pos = {p[0].get<float>(), p[1].get<float>(), p.size() > 2 ? p[2].get<float>() : 0.0f};
    }
    return instantiate(prefab, pos, prefab->rotation);
}

void Engine::destroy(GameObject* object, float delaySeconds) {
    if (!object || !object->live_ || object->destroyRequested_) return;
    if (delaySeconds > 0.0f) {
        delayedDestroys_.push_back(
            DelayedDestroy{Ref<GameObject>(object), clock_.timePrecise() + delaySeconds});
        return;
    }
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->destroyRequested_ = true;
        for (GameObject* c : o->children_)
            stack.push_back(c);
    }
    destroyQueue_.emplace_back(object);
}

void Engine::destroyComponent(Component* c) {
    if (!c || c->dead_ || c->destroyRequested_ || !c->owner_ || !c->owner_->live_ ||
        c->owner_->destroyRequested_)
        return;
    c->destroyRequested_ = true;
    componentDestroyQueue_.emplace_back(c);
}

void Engine::dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object->root();
    root->persistent_ = true;
}

void Engine::flushPending() {
    flushing_ = true;
    std::vector<GameObject*> dead;
    // Components removed on their own; freed at the end, like the objects.
    std::vector<std::unique_ptr<Component>> removed;
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty() ||
           physics_->hasRemovalEvents()) {
        std::vector<Ref<Component>> doomed;
        doomed.swap(componentDestroyQueue_);
        for (Ref<Component>& r : doomed) {
            Component* c = r.get();
            // One going with its object is left to the object's removal.
            if (!c || c->dead_ || c->owner_->dead_ || c->owner_->destroyRequested_) continue;
            stopSequences(*c);
            // The physics side goes first: a body hands its colliders over before switching it
            // off could end their pairs.
            c->detach();
            if (c->liveEnabled_) {
                c->liveEnabled_ = false;
                c->onDisable();
            }
            if (c->created_) c->onDestroy();
            c->dead_ = true;
            std::erase(components_, c);
            auto& owned = c->owner_->components_;
            auto at =
                std::find_if(owned.begin(), owned.end(),
                             [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
            if (at != owned.end()) {
                removed.push_back(std::move(*at));
                owned.erase(at);
            }
        }
        std::vector<Ref<GameObject>> batch;
        batch.swap(destroyQueue_);
        for (Ref<GameObject>& r : batch) {
            GameObject* root = r.get();
            if (!root || root->dead_) continue;
            // Parents before children: onDisable then onDestroy for each component.
            std::vector<GameObject*> order;
            std::vector<GameObject*> stack{root};
            while (!stack.empty()) {
                GameObject* o = stack.back();
                stack.pop_back();
                if (o->dead_) continue;
                order.push_back(o);
                for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
                    stack.push_back(*it);
            }
            for (GameObject* o : order) {
                o->dead_ = true;
                dead.push_back(o);
                for (auto& c : o->components_) {
                    stopSequences(*c);
                    if (c->liveEnabled_) {
                        c->liveEnabled_ = false;
                        c->onDisable();
                    }
                    if (c->created_) c->onDestroy();
                }
            }
            for (GameObject* o : order) {
                for (auto& c : o->components_) {
                    c->detach();
                    c->dead_ = true;
                }
                if (o->staticBody) physics_->destroyBody(o->staticBody);
            }
        }
        // The trigger pairs this batch ended, and those a switch-off ended since the last flush:
        // the sides still active hear the exit while the colliders that left still exist.
        deliverRemovalExits();
    }
    auto isDead = [](Component* c) { return c->dead_; };
    std::erase_if(components_, isDead);
    updaters_.eraseIf(isDead);
    fixedUpdaters_.eraseIf(isDead);
    std::erase_if(unstarted_, isDead);
    for (GameObject* o : dead)
        if (o->parent_ && !o->parent_->dead_) std::erase(o->parent_->children_, o);
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->dead_; });
    flushing_ = false;
}

Component* Engine::findFirstOfType(const std::string& typeName) const {
    for (auto& o : objects_)
        if (!o->destroyRequested_ && o->activeInHierarchy())
            for (auto& c : o->components())
                if (c->typeName() == typeName) return c.get();
    return nullptr;
}

GameObject* Engine::findObject(const std::string& path) const {
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/'))
        parts.push_back(part);
    if (parts.empty()) return nullptr;
    for (auto& o : objects_) {
        if (o->parent_ || o->destroyRequested_ || o->name != parts[0]) continue;
        GameObject* cur = o.get();
        for (size_t i = 1; cur && i < parts.size(); ++i)
            cur = cur->findChild(parts[i]);
        if (cur) return cur;
    }
    return nullptr;
}

HOST_HOT Camera* Engine::mainCamera() const {
    // Cameras register while switched on; "first" is the earliest created.
    // Asked at least once a frame: the tag is compared as a fixed-size block, without a call.
    static constexpr std::string_view kTag = "MainCamera";
    Camera* first = nullptr;
    for (Camera* c : cameras_) {
        const GameObject& o = c->gameObject();
        if (o.destroyRequested_) continue;
        if (o.tag.size() == kTag.size() && std::memcmp(o.tag.data(), kTag.data(), kTag.size()) == 0)
            return c;
        if (!first || c->creationOrder_ < first->creationOrder_) first = c;
    }
    return first;
}

void Engine::registerCamera(Camera* c) {
    auto at = std::find_if(cameras_.begin(), cameras_.end(),
                           [c](Camera* o) { return o->creationOrder_ > c->creationOrder_; });
    cameras_.insert(at, c);
}
void Engine::unregisterCamera(Camera* c) {
    std::erase(cameras_, c);
}

Vec2 Engine::screenToWorld(Vec2 px) const {
    Camera* cam = mainCamera();
    if (!cam) return px;
    return cam->screenToWorld(px, config_.screenWidth, config_.screenHeight);
}

Vec2 Engine::worldToScreen(Vec2 world) const {
    Camera* cam = mainCamera();
    if (!cam) return world;
    return cam->worldToScreen(world, config_.screenWidth, config_.screenHeight);
}

void Engine::registerAnimation(Animation* a) {
    if (std::find(animations_.begin(), animations_.end(), a) == animations_.end())
        animations_.push_back(a);
}
void Engine::unregisterAnimation(Animation* a) {
    std::erase(animations_, a);
}
void Engine::registerBody(Rigidbody* b) {
    if (bodyIndex_.count(b)) return;
    bodyIndex_[b] = bodies_.size();
    bodies_.push_back(b);
}
void Engine::unregisterBody(Rigidbody* b) {
    auto it = bodyIndex_.find(b);
    if (it == bodyIndex_.end()) return;
    bodies_[it->second] = nullptr;
    bodyIndex_.erase(it);
    ++bodyHoles_;
}
HOST_HOT void Engine::sweepBodies() {
    if (bodyHoles_ == 0) return;
    std::erase(bodies_, nullptr);
    for (size_t i = 0; i < bodies_.size(); ++i)
        bodyIndex_[bodies_[i]] = i;
    bodyHoles_ = 0;
}
void Engine::registerSound(SoundSource* s) {
    sounds_.push_back(s);
}
void Engine::unregisterSound(SoundSource* s) {
    std::erase(sounds_, s);
}

void Engine::reattachColliders(GameObject& top, const Rigidbody* leaving) {
    // While an object is built or destroyed its colliders are not (or no longer) ours to move.
    if (!top.live_ || top.dead_) return;
    std::vector<GameObject*> stack{&top};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->dead_) continue;
        for (auto& c : o->components_)
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && !col->dead_)
                col->reattach(leaving);
        for (GameObject* child : o->children_) {
            Rigidbody* own = child->getComponent<Rigidbody>();
            if (!own || own == leaving) stack.push_back(child);
        }
    }
}

// Called for every move of an object by code (a bob, a slide), so it neither allocates nor asks
// every component for its type: a Rigidbody says so itself.
HOST_HOT void Engine::objectMoved(GameObject& object) {
    Rigidbody* rb = nullptr;
    for (auto& c : object.components_)
        if (c->isRigidbody_) {
            rb = static_cast<Rigidbody*>(c.get());
            break;
        }
    if (rb)
        rb->teleportToObject();
    else if (object.staticBody)
        physics_->setTransform(object.staticBody, object.position().xy(), object.rotation());
    for (GameObject* c : object.children_)
        objectMoved(*c);
}

} // namespace host
