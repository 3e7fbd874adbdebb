// The props that only put back on every reset what others did to them: coins, a mailbox that the
// knife knocks over, a balloon that the knife pops.

#include <cmath>

#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::ResetCoins;

void expectAt(host::GameObject* o, host::Vec3 at) {
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->position().x, at.x, 1e-5f);
    EXPECT_NEAR(o->position().y, at.y, 1e-5f);
}

TEST_F(Props, EveryResetLeavesOneFreshSetOfCoinsAtTheirPoints) {
    open();
    ResetCoins& rc = get<ResetCoins>("Coins");
    const host::Vec3 points[] = {{-1.0f, -3.0f, 0.0f}, {0.0f, -2.5f, 0.0f}, {1.0f, -3.0f, 0.0f}};
    auto expectOneSet = [&] {
        EXPECT_EQ(coins().size(), 3u);
        ASSERT_EQ(rc.coinsList.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            expectAt(rc.coinsList[i].get(), points[i]);
            EXPECT_EQ(rc.coinsList[i]->rotation(), 0.0f); // the template's own rotation is dropped
        }
        EXPECT_TRUE(get<ResetCoins>("NoCoins").coinsList.empty());
    };
    expectOneSet(); // spawned on the first frame

    struct Round {
        const char* name;
        int resetsInOneGo;
        bool disturb; // one coin taken, one carried away
    };
    for (Round round : {Round{"one reset after coins were taken", 1, true},
                        Round{"two resets in a row", 2, false}}) {
        SCOPED_TRACE(round.name);
        std::vector<host::Ref<host::GameObject>> before = rc.coinsList;
        if (round.disturb) {
            engine().destroy(before[1].get());
            before[2]->setPosition({3.0f, 3.0f, 0.0f});
            session->runFrames(1);
            ASSERT_EQ(coins().size(), 2u);
        }
        for (int i = 0; i < round.resetsInOneGo; ++i)
            raise();
        session->runFrames(1);
        expectOneSet();
        for (const host::Ref<host::GameObject>& old : before)
            EXPECT_FALSE(old);
    }
}

TEST_F(Props, AKnockedOverMailboxComesBackStaticAtItsStartWithNoRotation) {
    struct Case {
        const char* path;
        host::Vec3 start;
        float startRotation; // degrees, as the level places it
    };
    for (Case c : {Case{"Mailbox", {2.0f, 0.0f, 0.0f}, 0.0f},
                   Case{"TiltedMailbox", {3.5f, 0.0f, 0.0f}, 35.0f}}) {
        SCOPED_TRACE(c.path);
        open();
        host::GameObject& box = object(c.path);
        host::Rigidbody& rb = get<host::Rigidbody>(c.path);
        ASSERT_NEAR(box.rotation(), c.startRotation, 1e-4f);
        for (int knock = 0; knock < 2; ++knock) {
            SCOPED_TRACE(knock);
            // What the knife does: the body becomes dynamic; here it is also sent flying.
            rb.setBodyType(host::BodyType::Dynamic);
            EXPECT_EQ(rb.velocity(), host::Vec2{}); // the earlier reset left no motion behind
            rb.setVelocity({-2.0f, 3.0f});
            rb.setAngularVelocity(300.0f);
            session->runFrames(30);
            ASSERT_GT((box.position() - c.start).xy().length(), 0.5f);
            ASSERT_GT(std::abs(box.rotation() - c.startRotation), 10.0f);

            raise();
            EXPECT_EQ(rb.bodyType, host::BodyType::Static);
            EXPECT_EQ(box.position(), c.start);
            EXPECT_EQ(box.rotation(), 0.0f);
            EXPECT_EQ(rb.velocity(), host::Vec2{});
            EXPECT_EQ(rb.angularVelocity(), 0.0f);
            session->runFrames(30); // and it stays there
            expectAt(&box, c.start);
            EXPECT_EQ(box.rotation(), 0.0f);
        }
    }
}

TEST_F(Props, ABalloonIsWholeAfterEveryResetWhateverItsState) {
    for (bool popped : {true, false}) {
        SCOPED_TRACE(popped ? "popped" : "whole");
        open();
        auto& collider = get<host::CircleCollider>("Balloon");
        auto& sprite = get<host::SpriteRenderer>("Balloon");
        if (popped) { // what the knife does
            collider.setTrigger(true);
            sprite.show(false);
        }
        raise(); // the bare balloon beside it, without collider or sprite, only logs
        EXPECT_FALSE(collider.trigger());
        EXPECT_TRUE(sprite.visible());
        EXPECT_EQ(log.count("Do it..."), kDoItPerReset);
    }
}

} // namespace
