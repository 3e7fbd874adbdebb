/*
 * Runs one aim as a small state machine, driven once a frame. A pass looks up the throwable that
 * waits for its throw, ends an aim whose target changed, feeds pointer and keys into the shared
 * direction and length, then draws the line and sets the button. The throw can come from the
 * button or from Enter and stores the aim for the next take. GameManager holds assistAiming, which
 * DragObject reads before it collapses its line on a pointer release.
 */
#include "throwing/assist_aim.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/game_manager.hpp"
#include "host/content/fields.hpp"
#include "host/hot.hpp"
#include "host/loop/engine.hpp"
#include "host/ui/canvas.hpp"
#include "throwing/aimable.hpp"

namespace tossaro {

namespace {

constexpr host::Key kAimKeys[] = {host::Key::Up, host::Key::Down, host::Key::Left, host::Key::Right,
                                  host::Key::Enter};

// A key of the keyboard aim is down, or went down or up, this frame.
bool aimKeyActive(const host::Input& in) {
    if (!in.anyKeyActive()) return false;
    for (host::Key k : kAimKeys)
        if (in.keyPressed(k) || in.keyHeld(k) || in.keyReleased(k)) return true;
    return false;
}

// Positive degrees turn counter-clockwise with y up: (1, 0) by 90 gives (0, 1).
host::Vec2 rotated(host::Vec2 v, float degrees) {
    float r = degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

} // namespace

void AssistAim::visit(host::Fields& f) {
    f.field("throwButton", throwButton);
}

void AssistAim::onFirstFrame() {
    if (host::Button* button = throwButton.get()) {
        // Through a handle: a click never reaches an aim that is gone.
        host::Ref<AssistAim> self(this);
        button->addHandler([self] {
            if (AssistAim* aim = self.get()) aim->Throw();
        });
    }
    showButton(false);
}

// DragObject leaves its line standing on a release while assistAiming is set, so a disabled aim
// must clear the flag here; update no longer runs to do it.
void AssistAim::onDisable() {
    if (GameManager* gm = GameManager::Instance.get()) gm->assistAiming = false;
    aiming_ = pressAims_ = false;
}

// Only the last entry of GOHolder counts. The search is repeated when the root changed, the found
// component is gone or its object is inactive. A cached throwable still has to pass awaitingThrow
// on each call, since that answer changes with the throw.
Aimable* AssistAim::waiting(GameManager* gm, host::GameObject** root) const {
    *root = nullptr;
    if (!gm || gm->GOHolder.empty()) return nullptr;
    host::GameObject* last = gm->GOHolder.back().get();
    if (!last || last->destroyRequested()) return nullptr;
    Aimable* throwable = nullptr;
    if (foundRoot_.get() == last && foundComponent_ &&
        foundComponent_->gameObject().activeInHierarchy()) {
        throwable = found_;
    } else {
        throwable = last->getComponentInChildren<Aimable>();
        foundRoot_ = host::Ref<host::GameObject>(last);
        // Aimable is not a Component, so a handle needs this cross-cast; the raw pointer in found_
        // is used only while that handle resolves. An Aimable that is no Component is returned but
        // not cached.
        auto* component = dynamic_cast<host::Component*>(throwable);
        foundComponent_ = host::Ref<host::Component>(component);
        found_ = component ? throwable : nullptr;
    }
    if (!throwable || !throwable->awaitingThrow()) return nullptr;
    *root = last;
    return throwable;
}

// An aim kept from the last throw wins over withAim and is ready at once, cut to the new reach: a
// kept length of 5 becomes 3 on a reach of 3. Without one, a tap passes false and must still set
// an aim.
void AssistAim::take(host::GameObject& root, Aimable& throwable, bool withAim) {
    target_ = host::Ref<host::GameObject>(&root);
    aiming_ = true;
    pressAims_ = false;
    if (hasLastAim_) {
        direction_ = lastDirection_;
        length_ = std::min(lastLength_, throwable.aimReach());
        aimSet_ = true;
        return;
    }
    direction_ = rotated({1.0f, 0.0f}, kFirstAimDegrees);
    // With a reach of 5 the share gives 2.5, which the cap cuts to 2; a reach of 3 gives 1.5.
    length_ = std::min(throwable.aimReach() * kFirstAimShare, kFirstAimMaxLength);
    aimSet_ = withAim;
}

void AssistAim::letGo(Aimable* throwable) {
    if (throwable) throwable->showAim(direction_, 0.0f);
    target_.reset();
    aiming_ = aimSet_ = pressAims_ = false;
}

void AssistAim::aimAt(const Aimable& throwable, host::Vec2 world) {
    host::Vec2 d = world - throwable.aimOrigin().xy();
    // A point on the grip itself gives no direction: the aim keeps the one it had.
    if (d.normalized() == host::Vec2{}) return;
    direction_ = d.normalized();
    length_ = std::clamp(d.length(), 0.0f, throwable.aimReach());
    aimSet_ = true;
}

HOST_HOT void AssistAim::update() {
    host::Engine& e = engine();
    GameManager* gm = GameManager::Instance.get();
    // Most frames: no aim taken, the pointer up and no aiming key touched. What the full pass
    // would do then is keep the throw button hidden.
    if (!aiming_ && !pressAims_ && !e.input().pointerHeld() && !e.input().pointerReleased() &&
        !aimKeyActive(e.input())) {
        showButton(false);
        if (gm) gm->assistAiming = false;
        return;
    }
    host::GameObject* root = nullptr;
    Aimable* throwable = waiting(gm, &root);
    // The taken throwable was thrown, counted or reset: its aim ends (the last aim is kept).
    if (aiming_ && (!throwable || root != target_.get())) letGo(nullptr);

    // A non-null throwable implies a non-null gm, because waiting returns null without one.
    bool ready = throwable && gm->IsStarted() && gm->CanThrow() && !gm->ModalOpen();
    if (ready) {
        handlePointer(*gm, *root, *throwable);
        if (throwable == waiting(gm, &root)) handleKeys(*root, *throwable);
    } else if (!e.input().pointerHeld()) {
        pressAims_ = false;
    }
    // Throwing may have ended the aim above; otherwise the line follows the throwable.
    throwable = waiting(gm, &root);
    if (aiming_ && throwable && ready && root == target_.get())
        throwable->showAim(direction_, aimSet_ ? length_ : 0.0f);
    showButton(aiming_ && aimSet_ && ready && gm->AssistMode());
    if (gm) gm->assistAiming = aiming_;
}

void AssistAim::handlePointer(GameManager& gm, host::GameObject& root, Aimable& throwable) {
    host::Engine& e = engine();
    host::Input& in = e.input();
    if (in.pointerPressed()) {
        pressAims_ = false;
        host::Vec2 screen = in.pointerPosition();
        // A HUD button (the throw button among them) takes its own press.
        if (host::ui::buttonAt(e,
                               host::ui::screenToCanvas(screen, e.screenWidth(), e.screenHeight())))
            return;
        host::Vec2 world = e.screenToWorld(screen);
        if (!gm.AssistMode()) {
            // A swipe takes over from a keyboard aim.
            if (aiming_) letGo(&throwable);
            return;
        }
        // The press that takes or drops the throwable leaves pressAims_ false, so dragging on from
        // it sets no aim; only a press elsewhere does.
        if (gm.PointerOnThrowable(world)) {
            if (aiming_)
                letGo(&throwable);
            else
                take(root, throwable, false);
            return;
        }
        pressAims_ = aiming_;
    }
    if (pressAims_ && (in.pointerHeld() || in.pointerReleased()))
        aimAt(throwable, e.screenToWorld(in.pointerPosition()));
    if (in.pointerReleased()) pressAims_ = false;
}

void AssistAim::handleKeys(host::GameObject& root, Aimable& throwable) {
    host::Engine& e = engine();
    host::Input& in = e.input();
    const host::Key keys[4] = {host::Key::Up, host::Key::Down, host::Key::Left, host::Key::Right};
    float dt = e.clock().deltaTime();
    for (int k = 0; k < 4; ++k) {
        bool pressed = in.keyPressed(keys[k]);
        if (!pressed && !in.keyHeld(keys[k])) {
            heldSeconds_[k] = 0.0f;
            continue;
        }
        if (!aiming_) take(root, throwable, true);
        aimSet_ = true;
        // One step a press; held past the delay, a steady rate.
        if (!pressed) heldSeconds_[k] += dt;
        // Held time starts at zero on the press and must pass 0.3 s before the steady rate begins,
        // so a short tap gives exactly one step.
        bool repeating = !pressed && heldSeconds_[k] > kRepeatDelay;
        if (pressed) heldSeconds_[k] = 0.0f;
        if (!pressed && !repeating) continue;
        float sign = (k == 0 || k == 3) ? 1.0f : -1.0f;
        if (k < 2) {
            float degrees = pressed ? kTurnStepDegrees : kTurnDegreesPerSecond * dt;
            // Up raises the aim whichever side it points to.
            float towardsUp = direction_.x >= 0.0f ? 1.0f : -1.0f;
            // A counter-clockwise turn raises an aim to the right but lowers one to the left, so
            // the sign flips: Up takes 30 degrees to 31 and 150 to 149. Held Up therefore hovers
            // around the vertical.
            direction_ = rotated(direction_, sign * towardsUp * degrees).normalized();
        } else {
            float units = pressed ? kLengthStep : kLengthPerSecond * dt;
            length_ = std::clamp(length_ + sign * units, 0.0f, throwable.aimReach());
        }
    }
    if (in.keyPressed(host::Key::Enter)) {
        // The Enter that takes the throwable does not also throw it: that needs another press.
        if (!aiming_)
            take(root, throwable, true);
        else if (aimSet_)
            Throw();
    }
}

// Runs from the button's click as well as from handleKeys, so it repeats the checks that update
// makes before it throws.
void AssistAim::Throw() {
    GameManager* gm = GameManager::Instance.get();
    host::GameObject* root = nullptr;
    Aimable* throwable = waiting(gm, &root);
    if (!aiming_ || !aimSet_ || !throwable || root != target_.get()) return;
    if (!gm->IsStarted() || !gm->CanThrow() || gm->ModalOpen()) return;
    lastDirection_ = direction_;
    lastLength_ = length_;
    hasLastAim_ = true;
    throwable->throwAimed(direction_, length_);
    target_.reset();
    aiming_ = aimSet_ = pressAims_ = false;
    gm->assistAiming = false;
    showButton(false);
}

HOST_HOT void AssistAim::showButton(bool shown) {
    if (host::Button* button = throwButton.get())
        if (button->gameObject().activeSelf() != shown) button->gameObject().setActive(shown);
}

} // namespace tossaro
