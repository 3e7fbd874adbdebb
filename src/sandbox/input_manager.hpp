#pragma once
// Soft-body objects in a sandbox scene: a tap on empty space spawns the next template (up to
// MaxObjectsCount objects), a press on an object picks it up and carries it under the pointer
// (every collider a trigger meanwhile), the release drops it, back where it was picked up if it
// would overlap something. Shows a one-line help text; Escape quits.

#include <cstdint>
#include <utility>
#include <vector>

#include "host/audio/sound_source.hpp"
#include "host/content/fields.hpp"
#include "host/draw/camera.hpp"
#include "host/math.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"
#include "host/scene/handle.hpp"

namespace host {
class SoftBody;
class Text;
} // namespace host

namespace tossaro {

class InputManager final : public host::Component {
public:
    // Level data.
    std::vector<host::Ref<host::GameObject>> ObjectsToMove; // pickable; spawned ones appended
    std::vector<host::Prefab> ObjectsToClone;               // templates spawned in turn
    host::Ref<host::SoundSource> CreateSource;              // played at every spawn
    std::vector<host::SoundClipPtr> CollideSounds;          // for the SoftObjectSoundHelpers
    int32_t MaxObjectsCount = 0; // no spawn while ObjectsToMove holds this many

    // Run-time state.
    host::Ref<host::Camera> thisCamera;         // the scene's first camera
    host::Ref<host::GameObject> firstTransform; // ObjectsToMove's first entry: depth and parent
    host::Ref<host::GameObject> capturedObject; // the object being carried
    host::Vec3 startTapPosition;                // world point of the last press
    int32_t currentObjectToInstantiateId = 0;   // index of the template last spawned

    static constexpr int kTargetFrameRate = 60;
    static constexpr float kDropProbeRadius = 0.05f; // world units, without a carried object
    static constexpr float kLabelFontShare = 0.04f;  // of the screen height
    static constexpr const char* kHelpText = "Click to add new objects, drag'n'drop to move";

    /// Advances to the next template (wrapping) and returns its index.
    int32_t CurrentObjectToInstantiate();
    /// Sets the soft-body object's end-of-build handler (replacing any earlier one): each build
    /// gives every small body a SoftObjectSoundHelper. A build that already finished is not heard.
    void AddSoundsForCollisions(host::SoftBody& softObject);

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    /// The help label's text widget (made on creation).
    host::Text* helpLabel() const;

private:
    bool pointerWorld(host::Vec2& out) const;
    void press(host::Vec2 w);
    void spawn(host::Vec2 w);
    void drop(host::Vec2 w);
    void placeHelpLabel();
    void holdShape(host::GameObject& carried);
    // Where each body of the carried object sits from it, as picked up: carried, the object
    // keeps that shape instead of its bodies falling away through everything (all triggers).
    std::vector<std::pair<host::Ref<host::Rigidbody>, host::Vec2>> carryShape_;
    host::Ref<host::GameObject> labelCanvas_;
    host::Ref<host::Text> label_;
    bool warnedNoSound_ = false;
};

} // namespace tossaro
