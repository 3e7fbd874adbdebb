#pragma once
// What the player sees and hears when an attempt is reset: a puff where each thrown object was
// last, a short flash of the launch platform and a short sound. The level controller plays it at
// the start of its reset; nothing of the reset itself depends on it.

#include <vector>

#include "host/audio/sound_source.hpp"
#include "host/content/fields.hpp"
#include "host/draw/renderers.hpp"
#include "host/math.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class MissCue final : public host::Component {
public:
    host::Prefab puff;        // copied at each last position; optional
    host::SoundClipPtr sound; // played on this object's SoundSource; optional
    host::Color flashColor{1.0f, 0.45f, 0.38f, 1.0f};
    float flashSeconds = 0.5f; // the platform's way back to its own colour

    void visit(host::Fields& f) override;
    void onCreate() override;
    void update() override;

    /// World positions of the objects that were thrown. The sound plays only with the sound
    /// switch on.
    void Play(const std::vector<host::Vec3>& lastPositions, bool soundOn);

    /// The platform's colour as the cue last left it (for tests).
    bool flashing() const { return flashLeft_ > 0.0f; }

private:
    host::Ref<host::SoundSource> source_;
    host::Ref<host::SpriteRenderer> platformSprite_;
    host::Color platformColor_;
    float flashLeft_ = 0.0f;
};

/// A puff of small clouds that spread, grow and fade, then the object removes itself.
class Puff final : public host::Component {
public:
    float lifetime = 0.6f; // seconds
    float spread = 2.2f;   // how far the clouds move out, in multiples of their start offset

    void visit(host::Fields& f) override;
    void onCreate() override;
    void update() override;

private:
    struct Cloud {
        host::Ref<host::GameObject> object;
        host::Vec3 start;
        host::Color color;
    };
    std::vector<Cloud> clouds_;
    float age_ = 0.0f;
};

} // namespace tossaro
