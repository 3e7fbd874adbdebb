// The target mark of the first levels: it sits over the level's target, takes no part in the
// physics, and hides for good once the first throw has left the platform. A level without any
// of its targets keeps the mark where the level placed it and says so.

#include <gtest/gtest.h>

#include "game/target_mark.hpp"
#include "host/physics/components.hpp"
#include "real_game.hpp"
#include "support/content_fixture.hpp"

namespace {

using namespace real;
using tossaro::TargetMark;

class Mark : public RealGame {
public:
    TargetMark* mark() {
        for (const auto& o : engine().objects())
            if (auto* m = o->getComponent<TargetMark>()) return m;
        return nullptr;
    }
};

TEST_F(Mark, SitsOverTheTargetOfEachFirstLevelAndHidesAfterTheFirstThrow) {
    for (const char* level : {"level01", "level02", "level03"}) {
        SCOPED_TRACE(level);
        open(level);
        session->runFrames(1);
        TargetMark* m = mark();
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->target(), nullptr) << "each of these levels has its target";
        host::GameObject& o = m->gameObject();
        EXPECT_NEAR(o.position().x, m->target()->position().x, 1e-4f);
        EXPECT_GT(o.position().y, m->target()->position().y);
        EXPECT_GT(m->arrow->position().y, o.position().y + 1.0f);
        EXPECT_EQ(o.getComponentInChildren<host::Collider>(true), nullptr);
        EXPECT_EQ(o.getComponentInChildren<host::Rigidbody>(true), nullptr);

        startAndWaitForPlay();
        EXPECT_TRUE(o.activeInHierarchy()) << "shown until the first throw";
        float y0 = m->arrow->position().y;
        session->runFrames(20);
        EXPECT_NE(m->arrow->position().y, y0) << "the arrow bobs";

        recordedSwipe();
        ASSERT_TRUE(session->runUntil([&] { return gm().CheckWin(); }, 120));
        session->runFrames(1);
        EXPECT_FALSE(o.activeSelf());
        // It stays hidden for the rest of the level, misses included.
        gm().LevelReset();
        session->runFrames(30);
        EXPECT_FALSE(o.activeSelf());
    }
}

TEST(MarkWithoutTarget, StaysWhereTheLevelPlacedItAndWarns) {
    testing_support::ContentFixture content;
    content.scene("level", R"({"objects": [
        {"name": "Mark", "position": [1.5, 2.5], "components": [
            {"type": "TargetMark", "targetNames": ["Table"], "arrow": "Mark/Arrow"}],
         "children": [{"name": "Arrow"}]}]})");
    tossaro::SessionConfig c;
    c.contentDir = content.dir();
    tossaro::Session s(c);
    s.openScene(0);
    s.runFrames(3);
    host::GameObject* o = s.engine().findObject("Mark");
    ASSERT_NE(o, nullptr) << s.engine().lastLoadError();
    EXPECT_FLOAT_EQ(o->position().x, 1.5f);
    EXPECT_FLOAT_EQ(o->position().y, 2.5f);
    bool warned = false;
    for (const std::string& line : s.trace().lines())
        warned |= line.find("\"warning\"") != std::string::npos &&
                  line.find("TargetMark") != std::string::npos;
    EXPECT_TRUE(warned);
    EXPECT_TRUE(o->activeSelf()) << "no level controller: nothing hides it";
}

} // namespace
