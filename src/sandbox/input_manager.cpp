/*
 * Turns a pointer press, hold and release into spawning, carrying and dropping soft-body objects,
 * and keeps a help label laid out on the screen. Each frame update converts the pointer to a world
 * point and hands it on: press either picks an object up or spawns one, holdShape keeps the
 * carried object together, and drop settles it. These steps share capturedObject and carryShape_,
 * which press fills and drop clears. Spawned objects join ObjectsToMove, so they can be picked up
 * by a later press and count toward the limit.
 */
#include "sandbox/input_manager.hpp"

#include <algorithm>
#include <cmath>

#include "host/content/template_asset.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"
#include "host/softbody/soft_body.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"
#include "sandbox/soft_object_sound_helper.hpp"

namespace tossaro {

namespace {

// Every collider of `root` and its descendants.
void forEachCollider(host::GameObject& root, const auto& fn) {
    // The cast also finds types derived from Collider. fn runs while the lists are being walked,
    // so it must not add or remove components or children.
    for (auto& c : root.components())
        if (auto* col = dynamic_cast<host::Collider*>(c.get())) fn(*col);
    for (host::GameObject* child : root.children())
        forEachCollider(*child, fn);
}

void forEachBody(host::GameObject& root, const auto& fn) {
    for (auto& c : root.components())
        if (auto* body = dynamic_cast<host::Rigidbody*>(c.get())) fn(*body);
    for (host::GameObject* child : root.children())
        forEachBody(*child, fn);
}

// The object itself counts as well as its descendants; a null object gives false. drop uses this
// to ignore the carried object's own parts.
bool isSelfOrBelow(const host::GameObject* o, const host::GameObject& top) {
    for (; o; o = o->parent())
        if (o == &top) return true;
    return false;
}

constexpr int kLabelSortingOrder = 1000; // over every canvas of the scene, like a debug overlay

} // namespace

void InputManager::visit(host::Fields& f) {
    f.field("ObjectsToMove", ObjectsToMove);
    f.require(!ObjectsToMove.empty(), "ObjectsToMove",
              "must hold at least one object (the first gives spawns their depth and parent)");
    f.field("ObjectsToClone", ObjectsToClone);
    f.require(!ObjectsToClone.empty(), "ObjectsToClone", "must hold at least one template");
    f.field("CreateSource", CreateSource);
    f.field("CollideSounds", CollideSounds);
    // Zero or a negative number turns spawning off, since press asks for a list size below it.
    f.field("MaxObjectsCount", MaxObjectsCount);
}

// Advances before it returns: from the initial index 0, three templates are used in the order 1,
// 2, 0. A single template gives 0 each time.
int32_t InputManager::CurrentObjectToInstantiate() {
    auto count = static_cast<int32_t>(ObjectsToClone.size());
    // Avoids a remainder by zero. The 0 returned is no valid index then, so spawn tests for an
    // empty list before calling.
    if (count == 0) return 0;
    currentObjectToInstantiateId = (currentObjectToInstantiateId + 1) % count;
    return currentObjectToInstantiateId;
}

void InputManager::AddSoundsForCollisions(host::SoftBody& softObject) {
    // The handler runs later, when a build ends, and by then either object may be gone. Handles
    // let it notice that where plain pointers would dangle.
    host::Ref<host::SoftBody> soft(&softObject);
    host::Ref<InputManager> self(this);
    softObject.setOnBuilt([soft, self] {
        if (!soft || !self) return;
        for (const host::Ref<host::Rigidbody>& body : soft->bodies()) {
            if (!body) continue;
            auto* helper = body->gameObject().addComponent<SoftObjectSoundHelper>();
            helper->InputManager = self;
            helper->jointBody = body;
        }
    });
}

void InputManager::onCreate() {
    engine().clock().setTargetFrameRate(kTargetFrameRate);
    if (!ObjectsToMove.empty()) firstTransform = ObjectsToMove.front();
    thisCamera = host::Ref<host::Camera>(engine().findFirst<host::Camera>());
    if (!thisCamera)
        host::log::warning("InputManager on \"" + gameObject().path() +
                           "\": the scene has no camera; the pointer is ignored");
    for (const host::Ref<host::GameObject>& o : ObjectsToMove) {
        host::SoftBody* soft = o ? o->getComponent<host::SoftBody>() : nullptr;
        if (soft)
            AddSoundsForCollisions(*soft);
        else
            host::log::warning("InputManager on \"" + gameObject().path() + "\": \"" +
                               (o ? o->path() : std::string("(gone)")) +
                               "\" is not a soft-body object; it gets no collision sounds");
    }

    // The help label: a text on a canvas of its own, laid out in screen pixels every frame.
    host::GameObject* canvas = engine().createObject(gameObject().name + " help");
    // The canvas is an object of its own, not a child of this one, so onEnable and onDisable have
    // to switch it along with the component.
    canvas->addComponent<host::Canvas>()->sortingOrder = kLabelSortingOrder;
    host::GameObject* text = engine().createObject("label");
    text->setParent(canvas);
    host::RectWidget* rect = text->addComponent<host::RectWidget>();
    // With anchors and pivot in the lower-left corner, anchoredPosition is the box's lower-left
    // corner, counted upward from the bottom. placeHelpLabel relies on this.
    rect->anchorMin = rect->anchorMax = rect->pivot = {0.0f, 0.0f};
    host::Text* t = text->addComponent<host::Text>();
    t->text = kHelpText;
    t->alignment = "left";
    t->color = {1.0f, 1.0f, 1.0f, 1.0f};
    labelCanvas_ = host::Ref<host::GameObject>(canvas);
    label_ = host::Ref<host::Text>(t);
    placeHelpLabel();
}

void InputManager::onEnable() {
    if (labelCanvas_) labelCanvas_->setActive(true);
}

void InputManager::onDisable() {
    if (labelCanvas_) labelCanvas_->setActive(false);
}

host::Text* InputManager::helpLabel() const {
    return label_.get();
}

// Worked out anew on every call, so the label follows changes of screen size and safe area.
void InputManager::placeHelpLabel() {
    host::Text* t = label_.get();
    if (!t) return;
    auto* rect = t->gameObject().getComponent<host::RectWidget>();
    const auto w = static_cast<float>(engine().screenWidth());
    const auto h = static_cast<float>(engine().screenHeight());
    // Pixels from the top-left: x from a quarter of the width, the whole width wide and a
    // quarter of the width high. Widgets under a canvas lay out inside the safe area and in
    // canvas units, so the pixel rectangle is converted into both.
    const float scale = host::ui::scaleFactor(engine().screenWidth(), engine().screenHeight());
    const host::SafeInsets& in = engine().safeInsets();
    const float boxHeight = w * 0.25f;
    // On a 1600 by 910 screen with no insets and a scale of 2, the box is 400 pixels high and its
    // corner lies at (400, 510), which gives (200, 255) in canvas units.
    rect->anchoredPosition =
        host::Vec2{w * 0.25f - std::max(0.0f, in.left), h - boxHeight - std::max(0.0f, in.bottom)} /
        scale;
    rect->size = host::Vec2{w, boxHeight} / scale;
    // Rounded down in pixels before the scaling: a height of 910 gives 36.4, then 36, and at scale
    // 2 a font size of 18.
    t->fontSize = std::floor(h * kLabelFontShare) / scale;
}

// Without a camera it returns false and leaves out unset, so the caller must not use the point.
bool InputManager::pointerWorld(host::Vec2& out) const {
    host::Camera* cam = thisCamera.get();
    if (!cam) return false;
    out = cam->screenToWorld(engine().input().pointerPosition(), engine().screenWidth(),
                             engine().screenHeight());
    return true;
}

void InputManager::update() {
    placeHelpLabel();
    const host::Input& in = engine().input();
    if (in.keyPressed(host::Key::Escape)) {
        engine().requestQuit();
        return;
    }
    host::Vec2 w;
    if (!pointerWorld(w)) return;
    // The order lets one frame do it all: an object just pressed is carried at once, and a press
    // and release in the same frame still end in a drop.
    if (in.pointerPressed()) press(w);
    if (in.pointerHeld())
        if (host::GameObject* carried = capturedObject.get()) {
            // The object's origin goes to the pointer itself; only the depth is kept. holdShape
            // must follow, as it places the bodies relative to this new position.
            carried->setPosition({w.x, w.y, carried->position().z});
            holdShape(*carried);
        }
    if (in.pointerReleased()) drop(w);
}

void InputManager::press(host::Vec2 w) {
    startTapPosition = {w.x, w.y, 0.0f};
    bool hitSomething = false;
    for (host::Collider* hit : host::overlapPointAll(engine(), w)) {
        host::GameObject& o = hit->gameObject();
        // Compares the collider's own object, not its parents. A hit on a part that is not listed
        // picks nothing up, but it does block a spawn.
        bool pickable =
            std::any_of(ObjectsToMove.begin(), ObjectsToMove.end(),
                        [&](const host::Ref<host::GameObject>& m) { return m.get() == &o; });
        if (pickable) {
            capturedObject = host::Ref<host::GameObject>(&o);
            // As triggers the colliders push nothing while the object is carried through the
            // scene.
            forEachCollider(o, [](host::Collider& c) { c.setTrigger(true); });
            carryShape_.clear();
            // Offsets are taken before the first move. A body at (2.5, 1) in an object at (2, 1)
            // is stored as (0.5, 0).
            const host::Vec2 at = o.position().xy();
            forEachBody(o, [&](host::Rigidbody& b) {
                carryShape_.emplace_back(host::Ref<host::Rigidbody>(&b),
                                         b.gameObject().position().xy() - at);
            });
            break;
        }
        hitSomething = true;
    }
    // The size is cast to a signed type so that a negative limit compares as negative instead of
    // as a huge unsigned number.
    if (!capturedObject && static_cast<int64_t>(ObjectsToMove.size()) < MaxObjectsCount &&
        !hitSomething)
        spawn(w);
}

void InputManager::spawn(host::Vec2 w) {
    if (ObjectsToClone.empty()) {
        host::log::error("InputManager on \"" + gameObject().path() +
                         "\" has no template to spawn");
        return;
    }
    const host::Prefab& templ = ObjectsToClone[static_cast<size_t>(CurrentObjectToInstantiate())];
    host::GameObject* copy = templ ? engine().instantiate(templ) : nullptr;
    if (host::SoundSource* source = CreateSource.get()) {
        source->play();
    } else if (!warnedNoSound_) {
        host::log::warning("InputManager on \"" + gameObject().path() +
                           "\" has no CreateSource; spawns are silent");
        warnedNoSound_ = true;
    }
    if (!copy) return;
    host::GameObject* first = firstTransform.get();
    // Without the first object the copy gets depth 0 and no parent.
    copy->setPosition({w.x, w.y, first ? first->position().z : 0.0f});
    copy->setParent(first ? first->parent() : nullptr);
    ObjectsToMove.emplace_back(copy);
    if (auto* soft = copy->getComponent<host::SoftBody>())
        AddSoundsForCollisions(*soft);
    else
        host::log::warning("InputManager on \"" + gameObject().path() + "\": template \"" +
                           templ->name + "\" is not a soft-body object; it gets no sounds");
}

// Puts each body back at its stored offset: with (0.5, 0) and the object at (4, 3), the body goes
// to (4.5, 3). Bodies that are gone are skipped.
void InputManager::holdShape(host::GameObject& carried) {
    const host::Vec2 at = carried.position().xy();
    for (auto& [ref, offset] : carryShape_)
        if (host::Rigidbody* b = ref.get()) {
            host::Vec3 p = b->gameObject().position();
            b->gameObject().setPosition({at.x + offset.x, at.y + offset.y, p.z});
            // Cleared on every held frame, or the bodies would build up speed from gravity while
            // being carried.
            b->setVelocity({});
            b->setAngularVelocity(0.0f);
        }
}

void InputManager::drop(host::Vec2 w) {
    host::GameObject* carried = capturedObject.get();
    // Also reached when the press spawned something or hit nothing to carry, or when the carried
    // object has since gone.
    if (!carried) {
        capturedObject = {};
        return;
    }
    float r = kDropProbeRadius;
    if (auto* soft = carried->getComponent<host::SoftBody>()) {
        host::Vec2 size = soft->boundsSize();
        // The larger half extent is the radius: bounds of 2 by 1.2 give 1.0.
        r = std::max(size.x * 0.5f, size.y * 0.5f);
    } else {
        host::log::warning("InputManager: \"" + carried->path() +
                           "\" has no soft-body drawing to measure; its drop is tested at a point");
    }
    bool overlap = false;
    for (host::Collider* hit : host::overlapCircle(engine(), w, r))
        if (!isSelfOrBelow(&hit->gameObject(), *carried)) {
            overlap = true;
            break;
        }
    // Moved back while the colliders are still triggers, so they do not turn solid inside the
    // thing they overlapped.
    if (overlap)
        carried->setPosition({startTapPosition.x, startTapPosition.y, carried->position().z});
    forEachBody(*carried, [](host::Rigidbody& b) {
        b.setVelocity({});
        b.setAngularVelocity(0.0f);
    });
    forEachCollider(*carried, [](host::Collider& c) { c.setTrigger(false); });
    // Must come after the walk above, which has just made this collider solid too. The object's
    // own collider stays a trigger, and those of its parts do the colliding.
    if (auto* own = carried->getComponent<host::Collider>()) own->setTrigger(true);
    capturedObject = {};
    carryShape_.clear();
}

} // namespace tossaro
