/*
 * Carries one throwable from the press to the reset. update() turns a drag into an aim line and
 * its release into launch(), which throwAimed() also uses for aiming without a swipe. Contacts
 * then decide whether the knife sticks, which disables it and raises CountCheck, or whether the
 * level is reset by the floor countdown, the rest timer or an "End" zone. CanThrow and DoubleCheck
 * live in the game manager and are shared: a throw clears both, and the drag code reads them.
 */
#include "knife/knife.hpp"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.hpp"
#include "game/game_manager.hpp"
#include "host/content/fields.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "props/woolen_ball.hpp"

namespace tossaro {

host::Event Knife::KnifeLevelReset;

namespace {

// A missing manager or missing commonData counts as sound off.
bool soundOn(const GameManager* gm) {
    return gm && gm->commonData && gm->commonData->soundOn;
}

} // namespace

// With these bounds the strongest throw is 1e6 × 1e4 + 100, about 1e10, well within a float. A NaN
// fails the comparisons as well.
void Knife::visit(host::Fields& f) {
    f.field("swipeForce", swipeForce);
    f.require(std::abs(swipeForce) <= 1e6f, "swipeForce", "must lie between -1000000 and 1000000");
    f.field("pos", pos);
    f.require(pos >= -0.5f && pos <= 0.5f, "pos", "must lie between -0.5 and 0.5");
    f.field("lineLength", lineLength);
    f.require(lineLength >= 0.0f && lineLength <= 1e4f, "lineLength",
              "must lie between 0 and 10000");
}

// Either component may be absent; the code below tests both handles before using them.
void Knife::onCreate() {
    rb = host::Ref<host::Rigidbody>(gameObject().getComponent<host::Rigidbody>());
    lineRenderer = host::Ref<host::LineRenderer>(gameObject().getComponent<host::LineRenderer>());
}

host::Vec3 Knife::gripPoint() const {
    host::Vec3 p = gameObject().position();
    return {p.x, p.y + pos, p.z};
}

void Knife::setLine(int index, host::Vec3 p) {
    if (host::LineRenderer* line = lineRenderer.get()) line->setPosition(index, p);
}

// Both ends at the grip give a line of no length until a press starts the aim.
void Knife::onFirstFrame() {
    host::Vec3 a = gripPoint();
    setLine(0, a);
    setLine(1, a);
}

void Knife::update() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->IsStarted()) return;
    host::Engine& e = engine();
    host::Input& in = e.input();
    host::Vec3 a = gripPoint();

    // A modal (option menu, quit question, win card) takes the pointer: no throw under it. With
    // tap aiming on, the pointer aims through AssistAim instead of swiping.
    const bool modal = gm->ModalOpen();
    const bool swipe = !modal && !gm->AssistMode();
    if (in.pointerHeld() && gm->CanThrow() && swipe) {
        if (in.pointerPressed()) {
            // Two starting points are kept: the screen position gives the throw's direction in
            // Swipe(), the world position gives the length of the drag.
            startSwipe = in.pointerPosition();
            if (host::LineRenderer* line = lineRenderer.get()) line->setPositionCount(2);
            mouseDownPos = e.screenToWorld(in.pointerPosition());
            setLine(0, a);
            // With a rope cutter in the level, a press away from the throwable is a cut.
            gm->DoubleCheck() = gm->PressStartsThrow(mouseDownPos);
        }
        mouseHoldPos = e.screenToWorld(in.pointerPosition());
        host::Vec2 d = mouseHoldPos - mouseDownPos;
        direction = d.normalized();
        // With lineLength 500, a drag of 620 world units counts as 500 and one of 120 stays 120.
        limitLine = std::clamp(d.length(), 0.0f, lineLength);
        // Point 0 stays where the press put it; only the far end follows the drag.
        if (gm->CanThrow() && gm->DoubleCheck())
            setLine(1, a + host::Vec3(direction * limitLine));
        else
            setLine(1, a);
    }

    // The length is the limitLine of the last frame that handled the drag, while the direction is
    // taken from the release position.
    if (in.pointerReleased() && gm->CanThrow() && gm->DoubleCheck() && swipe) {
        endSwipe = in.pointerPosition();
        Swipe();
        afterThrow();
    }

    if (in.keyPressed(host::Key::R)) e.loadScene(e.activeSceneName());

    // While no throw is allowed the line is collapsed onto the grip each frame, so it does not
    // trail behind a flying knife.
    if (!gm->CanThrow()) {
        setLine(0, a);
        setLine(1, a);
    }

    // The countdown runs only after onCollisionEnter() has seen the knife floor.
    if (!isGrounded) return;
    timeRecord += e.clock().deltaTime();
    if (timeRecord >= kGroundedDelay) {
        timeRecord = 0.0f;
        isGrounded = false;
        // This knife holds the handles to the props it hid, so it has to give them back before it
        // goes.
        bringBalloonBack();
        bringHeartsBack();
        resetLevel();
    }
}

void Knife::Swipe() {
    // The size ignores how long the swipe took; the direction is the screen-space swipe.
    launch(forceFor(endSwipe - startSwipe, limitLine));
}

// CanThrow is cleared even without a body, so a knife that cannot fly still uses up the throw. The
// force acts at the grip, so when its line misses the centre of mass it also turns the knife.
void Knife::launch(host::Vec2 force) {
    if (host::Rigidbody* body = rb.get())
        body->addForceAtPosition(force, gripPoint().xy());
    else
        host::log::warning("Knife on \"" + gameObject().path() + "\" has no body to throw");
    if (GameManager* gm = GameManager::Instance.get()) gm->CanThrow() = false;
}

// With swipeForce 20 and length 3 the force is 20 × 3 + 100 = 160 along the aim. The base is added
// after the clamp, so with a positive swipeForce even a tiny drag gives at least 100.
host::Vec2 Knife::forceFor(host::Vec2 aim, float length) const {
    return aim.normalized() * (swipeForce * std::clamp(length, 0.0f, lineLength) + kBaseForce);
}

void Knife::afterThrow() {
    host::Vec3 a = gripPoint();
    setLine(0, a);
    setLine(1, a);
    GameManager* gm = GameManager::Instance.get();
    if (soundOn(gm))
        if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(audio->swipeSound);
    // The next swipe needs a new press that PressStartsThrow() accepts.
    if (gm) gm->DoubleCheck() = false;
}

// Draws only: direction and limitLine stay as they are. The clamp matches the one in forceFor(),
// so the line shows the length that will count.
void Knife::showAim(host::Vec2 aim, float length) {
    host::Vec3 a = gripPoint();
    if (host::LineRenderer* line = lineRenderer.get()) line->setPositionCount(2);
    setLine(0, a);
    setLine(1, a + host::Vec3(aim.normalized() * std::clamp(length, 0.0f, lineLength)));
}

void Knife::throwAimed(host::Vec2 aim, float length) {
    GameManager* gm = GameManager::Instance.get();
    // The caller is outside update(), so the knife must check for itself that it is neither
    // disabled nor stuck.
    if (!gm || !gm->CanThrow() || !awaitingThrow()) return;
    direction = aim.normalized();
    limitLine = std::clamp(length, 0.0f, lineLength);
    launch(forceFor(direction, limitLine));
    afterThrow();
}

void Knife::fixedUpdate() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->IsStarted()) return;
    host::Rigidbody* body = rb.get();
    if (!body) return;
    // The spin test is signed: spinning clockwise at any speed passes.
    if (body->velocity().length() < kRestSpeed && body->angularVelocity() < kRestSpeed &&
        !gm->CanThrow())
        stayTime += engine().clock().fixedDeltaTime();
    // A small tolerance so that 125 steps of 0.02 s count as 2.5 s despite float rounding.
    if (stayTime >= kRestSeconds - 1e-4f) {
        // This path leaves hidden hearts hidden.
        resetLevel();
        // Works after resetLevel() because the removal is queued, so the knife and its balloon
        // handle still exist here.
        bringBalloonBack();
    }
}

bool Knife::fastEnough(float speed, float spin) const {
    const host::Rigidbody* body = rb.get();
    if (!body) return false;
    // Either value is enough. With limits 3 and 1, speed 2 with spin 40 passes, but speed 2 with
    // spin -40 does not.
    return body->velocity().length() > speed || body->angularVelocity() > spin;
}

// The tag picks the outcome. A knife already riding on a prop has an empty rb, so a further
// contact can play the sound but cannot stick it a second time.
void Knife::onTriggerEnter(host::Collider& other) {
    host::GameObject& o = other.gameObject();
    const std::string& tag = o.tag;
    GameManager* gm = GameManager::Instance.get();

    // A prop that holds its last knife already lets this one glance off.
    const bool sticksHere = tag == "Circle" || tag == "rope2D" || tag == "seesaw" ||
                            tag == "Wind" || tag == "MailBox" || tag == "woolenBall";
    KnifeLimit* limit = sticksHere && !isStuck ? KnifeLimit::of(o) : nullptr;
    if (limit && limit->full()) {
        playKnifeSound();
        return;
    }
    // Overwritten on every contact that gets this far, also with null, so that stick() never
    // counts against a prop touched earlier.
    limit_ = host::Ref<KnifeLimit>(limit);

    if (tag == "Circle" || tag == "rope2D") {
        playKnifeSound();
        if (rb && fastEnough(kTargetSpeed, kTargetSpin)) {
            // Unlike the carrier cases below, the body is kept; being static, it holds the knife
            // where it hit.
            rb->setBodyType(host::BodyType::Static);
            stick();
        }
    } else if (tag == "seesaw" || tag == "Wind") {
        playKnifeSound();
        if (rb && fastEnough(kCarrierSpeed, kCarrierSpin)) {
            // The parent must be set before the queued body removal is carried out, since the
            // colliders then go to the carrier's body. The speed test comes earlier still, as it
            // needs rb.
            rideOn(o);
            removeOwnBody();
            stick();
        }
    } else if (tag == "MailBox") {
        playKnifeSound();
        if (rb && fastEnough(kCarrierSpeed, kCarrierSpin)) {
            rideOn(o);
            if (host::Rigidbody* box = o.getComponent<host::Rigidbody>())
                box->setBodyType(host::BodyType::Dynamic);
            else
                host::log::warning("MailBox \"" + o.path() + "\" has no body to knock over");
            removeOwnBody();
            stick();
        }
    } else if (tag == "woolenBall") {
        playKnifeSound();
        if (rb && fastEnough(kCarrierSpeed, kCarrierSpin)) {
            rideOn(o);
            removeOwnBody();
            if (host::Rigidbody* ball = o.getComponent<host::Rigidbody>())
                ball->setBodyType(host::BodyType::Dynamic);
            if (WoolenBall* wool = o.getComponent<WoolenBall>())
                wool->IsTriggered() = true;
            else
                host::log::warning("woolenBall \"" + o.path() + "\" has no WoolenBall");
            stick();
        }
    } else if (tag == "fireBalloon") {
        playKnifeSound();
        balloon = host::Ref<host::GameObject>(&o);
        // The balloon is hidden and not destroyed, so that bringBalloonBack() can undo both
        // changes.
        if (host::CircleCollider* c = o.getComponent<host::CircleCollider>()) c->setTrigger(true);
        if (host::SpriteRenderer* s = o.getComponent<host::SpriteRenderer>()) s->show(false);
        onBalloon = true;
    } else if (tag == "heart") {
        playKnifeSound();
        hearts.emplace_back(&o);
        for (host::Ref<host::GameObject>& h : hearts)
            if (host::GameObject* heart = h.get()) heart->setActive(false);
        onHeart = true;
    }

    if (tag == "End") {
        bringBalloonBack();
        bringHeartsBack();
        if (gm) gm->LevelReset();
        engine().destroy(&gameObject());
        host::log::info("Destory Bottle");
    }
}

void Knife::onCollisionEnter(host::Collision& collision) {
    // A stuck knife is done with the attempt: riding a knocked-over prop onto the knife floor it
    // must not take the floor contact from the throwable that comes after it.
    if (isStuck) return;
    if (!collision.gameObject || collision.gameObject->tag != "WTF") return;
    GameManager* gm = GameManager::Instance.get();
    // The flag is shared through the manager, so while it is set a bounce or another knife's
    // contact starts no new countdown.
    if (!gm || gm->FloorCheckOnce()) return;
    host::log::info("Knife...");
    gm->FloorCheckOnce() = true;
    isGrounded = true;
}

// Disabling ends the rest and floor timers, so a knife that hit its target does not reset the
// level. isStuck is needed besides, because onCollisionEnter() tests it.
void Knife::stick() {
    isStuck = true;
    setEnabled(false);
    if (KnifeLimit* limit = limit_.get()) limit->took();
    if (GameManager* gm = GameManager::Instance.get()) gm->CountCheck() += 1;
}

void Knife::rideOn(host::GameObject& carrier) {
    gameObject().setParent(&carrier);
}

void Knife::removeOwnBody() {
    // Queued; from here on the knife counts as having no body, and its colliders move to the
    // carrier's body when the removal is carried out.
    if (host::Rigidbody* body = rb.get()) engine().destroyComponent(body);
    rb = {};
}

void Knife::bringBalloonBack() {
    // The flag makes repeated calls harmless to the props: only the first after a pop changes
    // anything.
    if (!onBalloon) return;
    if (host::GameObject* b = balloon.get()) {
        if (host::CircleCollider* c = b->getComponent<host::CircleCollider>()) c->setTrigger(false);
        if (host::SpriteRenderer* s = b->getComponent<host::SpriteRenderer>()) s->show(true);
    }
    onBalloon = false;
}

void Knife::bringHeartsBack() {
    if (!onHeart) return;
    for (host::Ref<host::GameObject>& h : hearts)
        if (host::GameObject* heart = h.get()) heart->setActive(true);
    onHeart = false;
}

// The floor countdown and the rest timer both end here, and stayTime stays over its limit once
// reached, so repeated calls are expected.
void Knife::resetLevel() {
    // Several fixed steps may run before the removal is carried out: one reset per knife.
    if (gameObject().destroyRequested()) return;
    if (GameManager* gm = GameManager::Instance.get()) gm->LevelReset();
    engine().destroy(&gameObject());
}

void Knife::playKnifeSound() const {
    if (!soundOn(GameManager::Instance.get())) return;
    if (AudioManager* audio = AudioManager::Instance()) audio->KnifeSound();
}

} // namespace tossaro
