// SoftObjectSoundHelper: the collision volume grows with the small body's speed (silent at or
// below 0.1, 1 from 30 up), and a collision while the last clip still sounds is silent.

#include <algorithm>

#include "sandbox_fixture.hpp"

namespace sandbox_test {
namespace {

using tossaro::SoftObjectSoundHelper;

// Drives the collision sound handler by hand instead of waiting for physics to produce a contact.
// The fixture opens a scene with one blob and a manager that lists the collision clips; the tests
// then take a helper with its source silenced, give its body a speed and deliver a collision with
// the floor. Results are read from the audio source and from the number of sounds traced under its
// name.
class SoundHelperTest : public SandboxTest {
protected:
    void SetUp() override {
        // High above the floor: no landing sound during the test.
        json blob = {{"template", "blob0"}, {"name", "Blob"}, {"position", {0, 3.5}}};
        json manager = objectAt("Manager", {0, 0},
                                json::array({{{"type", "InputManager"},
                                              {"ObjectsToMove", {"Blob"}},
                                              {"ObjectsToClone", {"blob0"}},
                                              {"CollideSounds", {"collision1", "collision2"}}}}));
        open({blob, manager});
    }
    /// The first helper, its own source stopped.
    SoftObjectSoundHelper& helper() {
        std::vector<SoftObjectSoundHelper*> all = engine().findAll<SoftObjectSoundHelper>();
        EXPECT_FALSE(all.empty());
        SoftObjectSoundHelper& h = *all.front();
        EXPECT_NE(h.audioSource.get(), nullptr);
        h.audioSource->stop();
        return h;
    }
    void collide(SoftObjectSoundHelper& h, float speed) {
        // The speed goes on the body first because the handler runs synchronously below, and the
        // collision built here is given no speed of its own.
        h.jointBody->setVelocity({0.0f, -speed});
        host::Collision c;
        c.gameObject = &object("Floor");
        c.collider = object("Floor").getComponent<host::Collider>();
        h.onCollisionEnter(c);
    }
};

TEST_F(SoundHelperTest, VolumeFollowsTheSpeedOfTheBody) {
    struct Case {
        float speed;
        bool plays;
        float volume;
    };
    const auto& clips = component<tossaro::InputManager>("Manager").CollideSounds;
    // At 15 the volume is 15 / 30 = 0.5; at 45 the ratio 1.5 is capped at 1.
    for (const Case& c :
         {Case{0.1f, false, 0.0f}, Case{15.0f, true, 0.5f}, Case{45.0f, true, 1.0f}}) {
        SCOPED_TRACE(c.speed);
        // Fetched anew for every case because this stops the source; otherwise the clip started at
        // 15 could still be sounding and mute the hit at 45.
        SoftObjectSoundHelper& h = helper();
        // The trace keeps earlier cases' sounds, so the check compares against this count.
        size_t before = sounds(h.audioSource->traceName());
        collide(h, c.speed);
        EXPECT_EQ(h.audioSource->isPlaying(), c.plays);
        EXPECT_EQ(sounds(h.audioSource->traceName()), before + (c.plays ? 1 : 0));
        if (c.plays) {
            EXPECT_NEAR(h.audioSource->volume, c.volume, 1e-5f);
            EXPECT_NE(std::find(clips.begin(), clips.end(), h.audioSource->clip), clips.end());
        }
    }
}

TEST_F(SoundHelperTest, CollisionWhileTheLastClipSoundsIsSilent) {
    SoftObjectSoundHelper& h = helper();
    collide(h, 15.0f);
    ASSERT_TRUE(h.audioSource->isPlaying());
    size_t before = sounds(h.audioSource->traceName());
    collide(h, 45.0f);
    // A replay at 45 would have raised the volume to 1, so 0.5 shows the first clip was left
    // untouched.
    EXPECT_NEAR(h.audioSource->volume, 0.5f, 1e-5f);
    EXPECT_EQ(sounds(h.audioSource->traceName()), before);
}

} // namespace
} // namespace sandbox_test
