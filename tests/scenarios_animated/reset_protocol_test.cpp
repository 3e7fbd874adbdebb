// The reset protocol of the restorable and animated props: every prop restored once per reset, in
// the order the props subscribed, and never again once it has been switched off or its level
// has been unloaded.

#include <utility>

#include "game/game_manager.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::DragObject;

const host::Vec3 kMailboxStart{2.0f, 0.0f, 0.0f};

// In the order the props stand in the level (each followed by a spy with the next id).
std::vector<PropProbe> probes() {
    return {
        {"Rotor", "Rotation", [](Props& p) { p.rotor().rotateSpeed = 10.0f; },
         [](Props& p) { return p.rotor().rotateSpeed == tossaro::Rotation::kResetSpeed; }},
        {"Chameleon", "Chameleon", [](Props& p) { p.calledBefore = p.log.count("Called"); },
         [](Props& p) { return p.log.count("Called") > p.calledBefore; }},
        {"Umbrella", "Unbrella",
         [](Props& p) {
             p.get<host::SpriteRenderer>("Umbrella").sprite = "umbrella_on";
             p.canopy().setEnabled(true);
         },
         [](Props& p) {
             return p.get<host::SpriteRenderer>("Umbrella").sprite == "umbrella_off" &&
                    !p.canopy().enabled();
         }},
        {"Mailbox", "ResetMailbox",
         [](Props& p) {
             p.get<host::Rigidbody>("Mailbox").setBodyType(host::BodyType::Dynamic);
             p.object("Mailbox").setPosition({2.6f, -0.5f, 0.0f});
             p.object("Mailbox").setRotation(40.0f);
         },
         [](Props& p) {
             host::GameObject& m = p.object("Mailbox");
             return m.position() == kMailboxStart && m.rotation() == 0.0f &&
                    p.get<host::Rigidbody>("Mailbox").bodyType == host::BodyType::Static;
         }},
        {"Balloon", "ResetBalloon",
         [](Props& p) {
             p.get<host::CircleCollider>("Balloon").setTrigger(true);
             p.get<host::SpriteRenderer>("Balloon").show(false);
         },
         [](Props& p) {
             return !p.get<host::CircleCollider>("Balloon").trigger() &&
                    p.get<host::SpriteRenderer>("Balloon").visible();
         }},
        {"Coins", "ResetCoins",
         [](Props& p) { p.firstCoin = p.get<tossaro::ResetCoins>("Coins").coinsList.at(0); },
         [](Props& p) {
             auto& list = p.get<tossaro::ResetCoins>("Coins").coinsList;
             return !list.empty() && !(list.front() == p.firstCoin);
         }},
    };
}

int restoredCount(Props& p, const std::vector<PropProbe>& all) {
    int n = 0;
    for (const PropProbe& probe : all)
        n += probe.restored(p);
    return n;
}

TEST_F(Props, OneResetRestoresEveryPropOnceInTheOrderTheySubscribed) {
    open();
    std::vector<PropProbe> all = probes();
    std::vector<std::pair<int, int>> seen; // spy id, props restored when it ran
    ResetSpy::seen = [&](int id) { seen.emplace_back(id, restoredCount(*this, all)); };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        for (const PropProbe& probe : all)
            probe.disturb(*this);
        ASSERT_EQ(restoredCount(*this, all), 0);
        seen.clear();
        raise();
        // Each spy runs right after the prop before it, so it sees exactly the props above it.
        EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                            {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
        EXPECT_EQ(log.count("Called"), round);
        EXPECT_EQ(log.count("Do it..."), round * kDoItPerReset);
        session->runFrames(1);
    }
}

TEST_F(Props, APropSwitchedOffAndOnAgainStaysUnsubscribed) {
    for (bool wholeObject : {true, false}) {
        for (const PropProbe& probe : probes()) {
            SCOPED_TRACE(std::string(probe.path) + (wholeObject ? ", object" : ", component"));
            open();
            host::GameObject& o = object(probe.path);
            host::Component* prop = nullptr;
            for (auto& c : o.components())
                if (c->typeName() == probe.type) prop = c.get();
            ASSERT_NE(prop, nullptr);
            if (wholeObject) {
                o.setActive(false);
                o.setActive(true);
            } else {
                prop->setEnabled(false);
                prop->setEnabled(true);
            }
            probe.disturb(*this);
            raise();
            EXPECT_FALSE(probe.restored(*this));
            session->runFrames(1);
            raise();
            EXPECT_FALSE(probe.restored(*this));
        }
    }
}

TEST_F(Props, HandlersOfAnUnloadedLevelAreNeverCalled) {
    struct Case {
        const char* scene;
        int doItPerReset;
        int calledPerReset;
    };
    // The dormant level has every prop switched off in its data: created and subscribed, but
    // never enabled, so it is never switched off either.
    for (Case c : {Case{"props", kDoItPerReset, 1}, Case{"dormant", 3, 1}}) {
        SCOPED_TRACE(c.scene);
        open(c.scene);
        if (std::string(c.scene) == "props") { // leave a fade and a slow-down running
            touch("Chameleon", 1);
            touch("Rotor", 1);
        }
        ASSERT_GT(DragObject::LevelReset.size(), 0u);
        ASSERT_TRUE(session->openScene("empty"));
        session->runFrames(2);
        EXPECT_EQ(DragObject::LevelReset.size(), 0u);
        log.clear();
        raise(); // under the address sanitizer, a handler left behind would be a use after free
        EXPECT_EQ(log.count("Do it..."), 0);
        EXPECT_EQ(log.count("Called"), 0);

        // The level loaded again subscribes afresh, once per prop.
        ASSERT_TRUE(session->openScene(c.scene));
        session->runFrames(2);
        raise();
        EXPECT_EQ(log.count("Do it..."), c.doItPerReset);
        EXPECT_EQ(log.count("Called"), c.calledPerReset);
    }
}

TEST_F(Props, AThrowableMeetingAnEndZoneRestoresThePropsBeforeTheLevelResets) {
    open();
    std::vector<PropProbe> all = probes();
    for (const PropProbe& probe : all)
        probe.disturb(*this);
    tossaro::GameManager& gm = *tossaro::GameManager::Instance;
    gm.CountCheck() = 2;
    std::vector<int> countAtSpy;
    ResetSpy::seen = [&](int) { countAtSpy.push_back(gm.CountCheck()); };

    spawn("bottle", object("EndZone").position());
    ASSERT_TRUE(session->runUntil([&] { return log.contains("Reset 2"); }, 10));
    EXPECT_EQ(restoredCount(*this, all), static_cast<int>(all.size()));
    // The props ran first, while the level still held its count; then the level reset.
    EXPECT_EQ(countAtSpy, std::vector<int>(6, 2));
    EXPECT_EQ(gm.CountCheck(), 0);
    EXPECT_EQ(log.count("Do it..."), kDoItPerReset);
    session->runFrames(1);
    EXPECT_EQ(coins().size(), 3u);
}

TEST_F(Props, LevelDataThatWouldNeverFinishIsRejected) {
    open("empty");
    const std::pair<const char*, const char*> cases[] = {
        {"endless_fade", "smoothness"},
        {"backward_slowdown", "duration"},
        {"coins_without_coin", "coin"},
    };
    for (auto [scene, field] : cases) {
        SCOPED_TRACE(scene);
        std::string error = engine().validateScene(engine().content().sceneIndex(scene));
        EXPECT_NE(error.find(field), std::string::npos) << error;
    }
}

} // namespace
