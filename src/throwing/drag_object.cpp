#include "throwing/drag_object.hpp"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.hpp"
#include "game/game_manager.hpp"
#include "host/content/fields.hpp"
#include "host/hot.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"

namespace tossaro {

host::Event DragObject::LevelReset;

void DragObject::visit(host::Fields& f) {
    // The throw is throwForce × drag length + baseForce for one physics step: kept well inside
    // what a float (and Box2D's velocity update) can hold.
    f.field("throwForce", throwForce);
    f.require(std::abs(throwForce) <= 1e6f, "throwForce", "must lie between -1000000 and 1000000");
    f.field("baseForce", baseForce);
    f.require(std::abs(baseForce) <= 1e6f, "baseForce", "must lie between -1000000 and 1000000");
    f.field("rb", rb);
    f.field("checkRb", checkRb);
    f.field("pos", pos);
    f.require(pos >= -0.5f && pos <= 0.5f, "pos", "must lie between -0.5 and 0.5");
    f.field("lineLength", lineLength);
    f.require(lineLength >= 0.0f && lineLength <= 1e4f, "lineLength",
              "must lie between 0 and 10000");
    f.field("soundType", soundType, {{"BOTTLE", SoundType::BOTTLE}, {"BACON", SoundType::BACON}});
}

void DragObject::onCreate() {
    lineRenderer = host::Ref<host::LineRenderer>(gameObject().getComponent<host::LineRenderer>());
}

HOST_HOT host::Vec3 DragObject::gripPoint() const {
    host::Vec3 p = gameObject().position();
    return {p.x, p.y + pos, p.z};
}

void DragObject::setLine(int index, host::Vec3 p) {
    if (host::LineRenderer* line = lineRenderer.get()) line->setPosition(index, p);
}

void DragObject::onFirstFrame() {
    host::Vec3 a = gripPoint();
    setLine(0, a);
    setLine(1, a);
}

HOST_HOT void DragObject::update() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->IsStarted()) return;
    host::Engine& e = engine();
    host::Input& in = e.input();
    host::Vec3 a = gripPoint();

    // A modal (option menu, quit question, win card) takes the pointer: no throw under it. With
    // tap aiming on, the pointer aims through AssistAim instead of swiping. Asked only while the
    // pointer is in play.
    auto swipe = [gm] { return !gm->ModalOpen() && !gm->AssistMode(); };
    if (in.pointerHeld() && gm->CanThrow() && swipe()) {
        if (in.pointerPressed()) {
            touchTimeStart = e.clock().time();
            startPos = in.pointerPosition();
            if (host::LineRenderer* line = lineRenderer.get()) line->setPositionCount(2);
            mouseDownPos = e.screenToWorld(in.pointerPosition());
            isShow = true;
            // With a rope cutter in the level, a press away from the throwable is a cut.
            gm->DoubleCheck() = gm->PressStartsThrow(mouseDownPos);
        }
        mouseHoldPos = e.screenToWorld(in.pointerPosition());
        host::Vec2 d = mouseHoldPos - mouseDownPos;
        lineDirection = d.normalized();
        limitLine = std::clamp(d.length(), 0.0f, lineLength);
        if (gm->CanThrow() && gm->DoubleCheck())
            setLine(1, a + host::Vec3(lineDirection * limitLine));
        else
            setLine(1, a);
    }

    if (in.pointerReleased() && gm->CanThrow() && gm->DoubleCheck() && swipe()) {
        touchTimeFinish = e.clock().time();
        timeInterval = touchTimeFinish - touchTimeStart;
        endPos = in.pointerPosition();
        direction = (endPos - startPos).normalized();
        // The size ignores how long the swipe took; the direction is the screen-space swipe
        // (normalised once, in forceFor, so that the force is bit for bit the recorded one).
        launch(forceFor(endPos - startPos, limitLine));
    }

    // An aim held by AssistAim stays drawn across releases; it redraws the line every frame.
    if (in.pointerReleased() && !gm->assistAiming) {
        setLine(0, a);
        setLine(1, a);
    }
    if (!gm->CanThrow()) {
        setLine(0, a);
        setLine(1, a);
    }
    if (isShow) setLine(0, a);

    if (in.keyPressed(host::Key::R)) e.loadScene(e.activeSceneName());

    if (!gm->IsGrounded()) return;
    timeRecord += e.clock().deltaTime();
    if (timeRecord >= kGroundedDelay) {
        timeRecord = 0.0f;
        LevelReset.raise();
        if (GameManager* g = GameManager::Instance.get()) {
            g->LevelReset();
            g->IsGrounded() = false;
        }
        removeThrowable();
    }
}

host::Vec2 DragObject::forceFor(host::Vec2 aim, float length) const {
    return aim.normalized() * (throwForce * std::clamp(length, 0.0f, lineLength) + baseForce);
}

void DragObject::launch(host::Vec2 force) {
    GameManager* gm = GameManager::Instance.get();
    if (host::Rigidbody* body = rb.get())
        body->addForceAtPosition(force, gripPoint().xy());
    else
        host::log::warning("DragObject on \"" + gameObject().path() + "\" has no rb to throw");
    isThrowed = true;
    isShow = false;
    if (!gm) return;
    gm->CanThrow() = false;
    if (gm->commonData && gm->commonData->soundOn)
        if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(audio->swipeSound);
    gm->DoubleCheck() = false;
}

void DragObject::showAim(host::Vec2 aim, float length) {
    host::Vec3 a = gripPoint();
    if (host::LineRenderer* line = lineRenderer.get()) line->setPositionCount(2);
    setLine(0, a);
    setLine(1, a + host::Vec3(aim.normalized() * std::clamp(length, 0.0f, lineLength)));
}

void DragObject::throwAimed(host::Vec2 aim, float length) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->CanThrow() || !enabled()) return;
    touchTimeFinish = touchTimeStart = engine().clock().time();
    timeInterval = 0.0f;
    direction = lineDirection = aim.normalized();
    limitLine = std::clamp(length, 0.0f, lineLength);
    launch(forceFor(direction, limitLine));
    host::Vec3 a = gripPoint();
    setLine(0, a);
    setLine(1, a);
}

HOST_HOT void DragObject::fixedUpdate() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->IsStarted() || gm->IsGrounded()) return;
    host::Rigidbody* body = checkRb.get();
    if (!body) return;
    // The angular test is signed: spinning clockwise at any speed passes, as the rule says.
    if (body->velocity().length() < kRestSpeed && body->angularVelocity() < kRestSpeed &&
        gm->CheckWin())
        stayTime += engine().clock().fixedDeltaTime();
    // A small tolerance so that 125 steps of 0.02 s count as 2.5 s despite float rounding.
    if (stayTime >= kRestSeconds - 1e-4f) {
        setEnabled(false);
        gm->CountCheck() += 1;
        isStaticed = true;
    }
}

void DragObject::onTriggerEnter(host::Collider& other) {
    if (other.gameObject().tag != "End") return;
    LevelReset.raise();
    host::log::info("Reset 2");
    if (GameManager* gm = GameManager::Instance.get()) gm->LevelReset();
    if (gameObject().parent())
        host::log::info("Destory Bacon");
    else
        host::log::info("Destory Bottle");
    removeThrowable();
}

void DragObject::removeThrowable() {
    host::GameObject* parent = gameObject().parent();
    engine().destroy(parent ? parent : &gameObject());
}

} // namespace tossaro
