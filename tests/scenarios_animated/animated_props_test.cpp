// The animated props touched by chain links with real physics: the chameleon's fades, the
// rotor's slow-down and the umbrella, and what a reset does to each while their timed sequences
// run. Several sequences of one prop all act on the same colour or speed.

#include <cmath>

#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::Chameleon;
using tossaro::Rotation;

// Degrees turned from `before` to `after`, in (-180, 180].
float turned(float before, float after) {
    float d = std::fmod(after - before, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

TEST_F(Props, EveryEnteringLinkStartsOneMoreFadeIn) {
    for (int links : {1, 3}) {
        SCOPED_TRACE(links);
        open();
        touch("Chameleon", links);
        EXPECT_EQ(alpha(), 0.0f); // the first step, at progress 0, changes nothing
        // Each fade-in moves the colour by the step's progress from where the others left it.
        session->runFrames(kStepFrames);
        EXPECT_NEAR(alpha(), 1.0f - std::pow(0.9f, links), 1e-5f);
        session->runFrames(kStepFrames);
        EXPECT_NEAR(alpha(), 1.0f - std::pow(0.9f * 0.8f, links), 1e-5f);
        session->runFrames(10 * kStepFrames);
        host::Color c = get<host::SpriteRenderer>("Chameleon").color;
        EXPECT_GT(c.a, 0.999f);
        EXPECT_EQ(c.r, 1.0f);
        EXPECT_EQ(c.g, 1.0f);
        EXPECT_EQ(c.b, 1.0f);
    }
}

TEST_F(Props, AResetStopsTheFadeInAndFadesOutInFiveSteps) {
    open();
    touch("Chameleon", 1);
    session->runFrames(2 * kStepFrames);
    float a = alpha();
    ASSERT_NEAR(a, 0.28f, 1e-5f);

    raise();
    EXPECT_EQ(log.count("Called"), 1);
    EXPECT_EQ(alpha(), a); // first fade-out step at progress 0
    for (float progress : {0.2f, 0.4f, 0.6f, 0.8f}) {
        session->runFrames(kStepFrames);
        a *= 1.0f - progress;
        EXPECT_NEAR(alpha(), a, 1e-6f) << progress;
    }
    EXPECT_GT(alpha(), 0.0f);
    session->runFrames(kStepFrames);
    EXPECT_EQ(get<host::SpriteRenderer>("Chameleon").color, Chameleon::kHidden);
    // Had the fade-in survived the reset, it would be raising the colour again by now.
    session->runFrames(20 * kStepFrames);
    EXPECT_EQ(get<host::SpriteRenderer>("Chameleon").color, Chameleon::kHidden);
}

TEST_F(Props, ALinkEnteringDuringTheFadeOutFadesInAlongsideIt) {
    open();
    touch("Chameleon", 1);
    session->runFrames(2 * kStepFrames);
    uint64_t fadeOutEnd = session->frame() + 5 * kStepFrames; // first frame after its last step
    raise();
    session->runFrames(kStepFrames);
    touch("Chameleon", 1);
    session->runFrames(static_cast<int>(fadeOutEnd - session->frame()));
    // The fade-out's last step still sets transparent white, although a fade-in runs.
    EXPECT_EQ(get<host::SpriteRenderer>("Chameleon").color, Chameleon::kHidden);
    session->runFrames(10 * kStepFrames);
    EXPECT_GT(alpha(), 0.99f);
}

TEST_F(Props, EveryEnteringLinkSlowsTheRotorFurther) {
    struct Case {
        const char* name;
        int links;
        float duration;               // seconds
        float afterStep1, afterStep2; // degrees per second
    };
    const Case cases[] = {
        {"one link", 1, 0.5f, 9.0f, 7.2f},
        {"two links", 2, 0.5f, 8.1f, 5.184f},
        {"zero duration: one unchanged step", 1, 0.0f, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        Rotation& r = rotor();
        r.duration = c.duration;
        host::GameObject& o = object("Rotor");
        float before = o.rotation();
        session->runFrames(60);
        EXPECT_NEAR(turned(before, o.rotation()), 10.0f, 1e-3f); // one second at 10 degrees/s

        touch("Rotor", c.links);
        EXPECT_EQ(r.rotateSpeed, 10.0f);
        session->runFrames(kStepFrames);
        EXPECT_NEAR(r.rotateSpeed, c.afterStep1, 1e-4f);
        session->runFrames(kStepFrames);
        EXPECT_NEAR(r.rotateSpeed, c.afterStep2, 1e-4f);
        session->runFrames(10 * kStepFrames);
        if (c.duration > 0.0f) {
            EXPECT_LT(r.rotateSpeed, 0.01f);
            before = o.rotation();
            session->runFrames(60);
            EXPECT_NEAR(turned(before, o.rotation()), 0.0f, 0.01f); // practically at rest
        } else {
            EXPECT_EQ(r.rotateSpeed, 10.0f);
        }
    }
}

TEST_F(Props, AfterAResetTheRotorTurnsAtThirtyWhateverItsSpeed) {
    for (float configured : {10.0f, 45.0f, -20.0f}) {
        SCOPED_TRACE(configured);
        open();
        Rotation& r = rotor();
        r.rotateSpeed = configured;
        touch("Rotor", 1);
        session->runFrames(2 * kStepFrames);
        ASSERT_NEAR(r.rotateSpeed, configured * 0.72f, 1e-4f); // slowing down

        raise();
        EXPECT_EQ(r.rotateSpeed, Rotation::kResetSpeed);
        host::GameObject& o = object("Rotor");
        float before = o.rotation();
        session->runFrames(60);
        // The slow-down was stopped: a full second at 30 degrees per second.
        EXPECT_EQ(r.rotateSpeed, Rotation::kResetSpeed);
        EXPECT_NEAR(turned(before, o.rotation()), 30.0f, 1e-3f);
    }
}

TEST_F(Props, TheUmbrellaOpensOnALinkUnlessTurnedOffAndEveryResetClosesIt) {
    for (bool turnOff : {false, true}) {
        SCOPED_TRACE(turnOff ? "turnOff" : "can open");
        open();
        tossaro::Unbrella& u = umbrella();
        host::SpriteRenderer& sprite = get<host::SpriteRenderer>("Umbrella");
        u.turnOff = turnOff;
        ASSERT_FALSE(canopyInWorld());
        for (int attempt = 0; attempt < 2; ++attempt) { // a reset does not keep it from opening
            SCOPED_TRACE(attempt);
            touch("Umbrella", 1);
            EXPECT_EQ(sprite.sprite, turnOff ? "umbrella_off" : "umbrella_on");
            EXPECT_EQ(canopy().enabled(), !turnOff);
            EXPECT_EQ(canopyInWorld(), !turnOff);
            if (turnOff) { // opened by something else (the level data): the reset still closes it
                sprite.sprite = "umbrella_on";
                canopy().setEnabled(true);
            }
            raise();
            EXPECT_EQ(sprite.sprite, "umbrella_off");
            EXPECT_FALSE(canopy().enabled());
            EXPECT_FALSE(canopyInWorld());
        }
    }
}

TEST_F(Props, OnlyChainLinksChangeTheAnimatedProps) {
    open();
    const char* props[] = {"Chameleon", "Rotor", "Umbrella"};
    for (const char* path : props)
        spawn("stranger", object(path).position());
    ASSERT_TRUE(session->runUntil(
        [&] {
            for (const char* path : props)
                if (get<Entries>(path).all == 0) return false;
            return true;
        },
        10));
    session->runFrames(3 * kStepFrames);
    EXPECT_EQ(alpha(), 0.0f);
    EXPECT_EQ(rotor().rotateSpeed, 10.0f);
    EXPECT_EQ(get<host::SpriteRenderer>("Umbrella").sprite, "umbrella_off");
    EXPECT_FALSE(canopy().enabled());
}

} // namespace
