#pragma once
// A second way to aim, for players who cannot swipe precisely, and keyboard play.
//
// Tap aiming (the option menu's switch, Common's assistOn): tap the waiting throwable to take
// it, then tap or drag anywhere: the aim runs from the throwable to that point, shown by its
// aim line and clamped to its drag reach; the throw button (shown while an aim is ready)
// throws. Tapping the throwable again lets it go, so that a swipe can cut a rope again.
// Keyboard, with or without the switch: Up and Down turn the aim, Left and Right shorten and
// lengthen it (an arrow takes the throwable), Enter takes it or throws.
//
// Either way the throw is the throwable's own swipe formula for the same direction and
// length, so a level plays the same as with a swipe. The last aim thrown stays for the next
// throwable of the level: after a miss the player corrects it rather than starting over.

#include "host/math.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"
#include "host/ui/widgets.hpp"

namespace tossaro {

class Aimable;
class GameManager;

class AssistAim final : public host::Component {
public:
    host::Ref<host::Button> throwButton; // shown in tap aiming while an aim is ready

    static constexpr float kTurnStepDegrees = 1.0f;       // one press of Up or Down
    static constexpr float kTurnDegreesPerSecond = 30.0f; // while held
    static constexpr float kLengthStep = 0.05f;           // world units, one press of Left or Right
    static constexpr float kLengthPerSecond = 1.0f;       // world units a second, while held
    static constexpr float kRepeatDelay = 0.3f;           // seconds held before a key repeats
    /// The first keyboard aim of a level: this angle (degrees above the right) and this share
    /// of the reach, at most kFirstAimMaxLength world units.
    static constexpr float kFirstAimDegrees = 45.0f;
    static constexpr float kFirstAimShare = 0.5f;
    static constexpr float kFirstAimMaxLength = 2.0f;

    /// The waiting throwable is taken: the pointer and the arrow keys aim it.
    bool aiming() const { return aiming_; }
    /// An aim is set (tapped, keyed or kept from the last throw): the throw button can throw.
    bool aimReady() const { return aiming_ && aimSet_; }
    host::Vec2 aimDirection() const { return direction_; } // unit vector
    float aimLength() const { return length_; }            // world units, within the reach

    /// The throw button's handler: throws the taken throwable with the aim, if one is ready.
    void Throw();

    void visit(host::Fields& f) override;
    void onFirstFrame() override;
    void update() override;
    void onDisable() override;

private:
    /// The throwable spawned last, if it waits on the platform for its throw.
    Aimable* waiting(GameManager* gm, host::GameObject** root) const;
    void take(host::GameObject& root, Aimable& throwable, bool withAim);
    void letGo(Aimable* throwable);
    void aimAt(const Aimable& throwable, host::Vec2 world);
    void handlePointer(GameManager& gm, host::GameObject& root, Aimable& throwable);
    void handleKeys(host::GameObject& root, Aimable& throwable);
    void showButton(bool shown);

    host::Ref<host::GameObject> target_; // root of the taken throwable
    bool aiming_ = false;
    bool aimSet_ = false;
    bool pressAims_ = false; // the pointer gesture under way sets the aim
    host::Vec2 direction_{1.0f, 0.0f};
    float length_ = 0.0f;
    bool hasLastAim_ = false;
    host::Vec2 lastDirection_{1.0f, 0.0f};
    float lastLength_ = 0.0f;
    float heldSeconds_[4] = {}; // Up, Down, Left, Right
    // What waiting() found last: the walk over the throwable's objects runs a few times every
    // frame otherwise. The pointer is good while the component lives.
    mutable host::Ref<host::GameObject> foundRoot_;
    mutable host::Ref<host::Component> foundComponent_;
    mutable Aimable* found_ = nullptr;
};

} // namespace tossaro
