/*
 * Tracks whether a throwable stands on the platform and holds two simpler throw controls beside
 * it. The platform's trigger callbacks write flags in GameManager that DragObject and DragLine
 * read: staying in contact allows the throw and holds back the rest count, leaving does the
 * opposite. BottleController keeps its own state and throws from the space key. The registration
 * at the end makes these types, with DragObject and AssistAim, known by name.
 */
#include "throwing/platform.hpp"

#include "game/game_manager.hpp"
#include "host/content/fields.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/camera.hpp"
#include "host/hot.hpp"
#include "host/loop/engine.hpp"
#include "throwing/assist_aim.hpp"
#include "throwing/drag_object.hpp"

namespace tossaro {

bool Platform::isPlatformTag(const std::string& tag) {
    return tag == "rope2D" || tag == "Bottle" || tag == "Knife";
}

void Platform::onFirstFrame() {
    // The left edge of the level's design area, so the throw is the same on every screen shape.
    host::Vec2 corner{};
    // Without a main camera corner stays at zero, so the platform moves to x = 0. Its y and z are
    // kept either way.
    if (const host::Camera* camera = engine().mainCamera()) {
        int w = engine().screenWidth(), h = engine().screenHeight();
        host::PixelArea area = camera->designArea(w, h);
        corner = camera->screenToWorld({area.x, area.y}, w, h);
    }
    host::Vec3 p = gameObject().position();
    gameObject().setPosition({corner.x, p.y, p.z});
}

void Platform::onTriggerEnter(host::Collider& other) {
    if (!isPlatformTag(other.gameObject().tag)) return;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    gm->CheckWin() = false;
    // Entering still forbids the throw; the stay callback is what allows it.
    gm->CanThrow() = false;
}

HOST_HOT void Platform::onTriggerStay(host::Collider& other) {
    if (!isPlatformTag(other.gameObject().tag)) return;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    gm->CheckWin() = false;
    gm->CanThrow() = true;
    gm->ShowLine() = true;
}

void Platform::onTriggerExit(host::Collider& other) {
    if (!isPlatformTag(other.gameObject().tag)) return;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    // From here on DragObject::fixedUpdate may add up rest time, which it does only while CheckWin
    // is true.
    gm->CheckWin() = true;
    gm->CanThrow() = false;
    gm->ShowLine() = false;
}

void DragLine::onCreate() {
    lineRenderer = host::Ref<host::LineRenderer>(gameObject().getComponent<host::LineRenderer>());
}

void DragLine::onFirstFrame() {
    if (host::LineRenderer* line = lineRenderer.get()) {
        line->setPosition(0, {});
        line->setPosition(1, {});
    }
}

void DragLine::update() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->CanThrow()) return;
    host::LineRenderer* line = lineRenderer.get();
    if (!line) return;
    host::Input& in = engine().input();
    if (in.pointerHeld()) {
        host::Vec2 w = engine().screenToWorld(in.pointerPosition());
        // The press puts both ends on the same point; later frames move only end 1, so the line
        // stretches from the press to the pointer.
        if (in.pointerPressed()) {
            line->setPositionCount(2);
            line->setPosition(0, {w.x, w.y, 0.0f});
        }
        line->setPosition(1, {w.x, w.y, 0.0f});
    }
    if (in.pointerReleased()) {
        line->setPosition(0, {});
        line->setPosition(1, {});
    }
}

void BottleController::visit(host::Fields& f) {
    f.field("pos", pos);
    f.require(pos >= -0.5f && pos <= 0.5f, "pos", "must lie between -0.5 and 0.5");
}

void BottleController::onCreate() {
    rb2d = host::Ref<host::Rigidbody>(gameObject().getComponent<host::Rigidbody>());
}

void BottleController::onFirstFrame() {
    defaultPos = gameObject().position();
}

void BottleController::update() {
    host::Input& in = engine().input();
    float dt = engine().clock().deltaTime();
    // canJump turns true with the first release and is not cleared here, so one hold of the key
    // charges and throws, and later ones do nothing.
    if (in.keyHeld(host::Key::Space) && !canJump) {
        power += kPowerPerSecond * dt;
        height += kHeightPerSecond * dt;
    }
    if (in.keyReleased(host::Key::Space) && !canJump) {
        Throw(power, height);
        canJump = true;
    }
    if (in.keyPressed(host::Key::R)) engine().loadScene(0);
}

void BottleController::Throw(float throwPower, float h) {
    host::Rigidbody* body = rb2d.get();
    if (!body) return;
    host::Vec3 p = gameObject().position();
    // h scales with the power: power 10 and h 2 give the force (10, 20). Where the grip lies off
    // the centre of mass, the force can also turn the body.
    body->addForceAtPosition(host::Vec2{1.0f, h} * throwPower, {p.x, p.y + pos});
}

void registerThrowingTypes() {
    static bool registered = false; // run resets must be added once
    if (registered) return;
    registered = true;
    host::TypeRegistry& t = host::types();
    t.component<DragObject>("DragObject");
    t.component<Platform>("Platform");
    t.component<DragLine>("DragLine");
    t.component<BottleController>("BottleController");
    t.component<AssistAim>("AssistAim");
    // Clearing the static event drops subscribers left over from the run before.
    host::addRunReset([] { DragObject::LevelReset.clear(); });
}

} // namespace tossaro
