// The frame's per-phase lists: which components get update, fixedUpdate and onFirstFrame, and
// the kept active-in-hierarchy flag they are decided by.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/register.hpp"

namespace {

using host::Engine;
using host::GameObject;

std::vector<std::string> calls;

class UpdateOnly : public host::Component {
public:
    std::string label;
    void update() override { calls.push_back(label + ":update"); }
};

class FixedOnly : public host::Component {
public:
    std::string label;
    void fixedUpdate() override { calls.push_back(label + ":fixed"); }
};

// No update or fixedUpdate of its own: the engine stops calling the base ones.
class NoHooks : public host::Component {
public:
    std::string label;
    void onFirstFrame() override { calls.push_back(label + ":first"); }
};

// Inherits its update from UpdateOnly.
class InheritsUpdate final : public UpdateOnly {};

// Runs a change in its update, once.
class Switcher : public host::Component {
public:
    std::function<void()> change;
    void update() override {
        calls.push_back("switcher:update");
        if (change) std::exchange(change, nullptr)();
    }
};

class FramePhasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::registerHostTypes();
        calls.clear();
        host::log::setStderr(false);
    }
    void TearDown() override { host::log::setStderr(true); }

    template <class T> T* add(GameObject* o, const std::string& label) {
        T* c = o->addComponent<T>();
        c->label = label;
        return c;
    }
    // Frames of 1/50 s: exactly one fixed step each.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(0.02);
    }
    Engine engine;
};

bool walkedActive(const GameObject* o) {
    for (; o; o = o->parent())
        if (!o->activeSelf()) return false;
    return true;
}

TEST_F(FramePhasesTest, EachHookRunsOnlyOnComponentsThatHaveItInCreationOrder) {
    GameObject* o = engine.createObject("o");
    add<UpdateOnly>(o, "a");
    add<NoHooks>(o, "n");
    add<FixedOnly>(o, "f");
    add<InheritsUpdate>(o, "i");
    frames(3); // the first frame sheds the classes without hooks
    calls.clear();
    frames(2);
    std::vector<std::string> want{"f:fixed", "a:update", "i:update",
                                  "f:fixed", "a:update", "i:update"};
    EXPECT_EQ(calls, want);

    // Switched off and on, added later, or on an object that comes back: still in order.
    auto* late = add<UpdateOnly>(o, "late");
    o->components()[0]->setEnabled(false);
    calls.clear();
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"f:fixed", "i:update", "late:update"}));
    o->components()[0]->setEnabled(true);
    late->setEnabled(false);
    calls.clear();
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"f:fixed", "a:update", "i:update"}));
    o->setActive(false);
    calls.clear();
    frames(1);
    EXPECT_TRUE(calls.empty());
    o->setActive(true);
    late->setEnabled(true);
    calls.clear();
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"f:fixed", "a:update", "i:update", "late:update"}));
}

// Components that are off leave the update list and come back at their place; a change made by
// an update in the middle of the pass acts on that pass as it would on a list that kept them all:
// one switched on behind the pass waits for the next frame, one ahead runs now, and none runs
// twice.
TEST_F(FramePhasesTest, SwitchingComponentsDuringTheUpdatePassKeepsTheOrderAndRunsEachOnce) {
    GameObject* o = engine.createObject("o");
    auto* early = add<UpdateOnly>(o, "early");
    auto* switcher = o->addComponent<Switcher>();
    auto* late = add<UpdateOnly>(o, "late");
    GameObject* child = engine.createObject("child");
    add<UpdateOnly>(child, "child");
    child->setParent(o);
    frames(2);
    early->setEnabled(false);
    late->setEnabled(false);
    child->setActive(false);
    frames(2); // they drop out of the list
    const std::vector<std::string> all{"early:update", "switcher:update", "late:update",
                                       "child:update"};
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> thisFrame;
    };
    std::vector<Case> cases{
        {"both switched on",
         [&] {
             early->setEnabled(true);
             late->setEnabled(true);
             child->setActive(true);
         },
         {"switcher:update", "late:update", "child:update"}},
        {"off and on again in the same pass",
         [&] {
             late->setEnabled(false);
             late->setEnabled(true);
             early->setEnabled(false);
             early->setEnabled(true);
         },
         {"early:update", "switcher:update", "late:update", "child:update"}},
        {"the object ahead switched off",
         [&] { child->setActive(false); },
         {"early:update", "switcher:update", "late:update"}},
        {"moved under the switcher's object while off, then on",
         [&] {
             child->setParent(nullptr);
             child->setActive(true);
             child->setParent(o);
         },
         {"early:update", "switcher:update", "late:update", "child:update"}},
    };
    for (Case& c : cases) {
        switcher->change = c.change;
        calls.clear();
        frames(1);
        EXPECT_EQ(calls, c.thisFrame) << c.what;
        calls.clear();
        frames(1);
        std::vector<std::string> want;
        for (const std::string& call : all)
            if (call != "child:update" || child->activeInHierarchy()) want.push_back(call);
        EXPECT_EQ(calls, want) << c.what << ", the frame after";
    }
}

TEST_F(FramePhasesTest, RemovedComponentsLeaveEveryPhase) {
    GameObject* o = engine.createObject("o");
    auto* a = add<UpdateOnly>(o, "a");
    auto* f = add<FixedOnly>(o, "f");
    GameObject* other = engine.createObject("other");
    add<UpdateOnly>(other, "b");
    frames(1);
    engine.destroyComponent(a);
    engine.destroyComponent(f);
    engine.destroy(other);
    frames(1); // the removals happen at this frame's first flush
    calls.clear();
    frames(2);
    EXPECT_TRUE(calls.empty());
    add<UpdateOnly>(o, "c");
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:update"}));
}

TEST_F(FramePhasesTest, ActiveInHierarchyFollowsEveryChangeOfActiveFlagsAndParents) {
    GameObject* root = engine.createObject("root");
    GameObject* mid = engine.createObject("mid");
    GameObject* leaf = engine.createObject("leaf");
    GameObject* other = engine.createObject("other");
    std::vector<GameObject*> all{root, mid, leaf, other};
    mid->setParent(root);
    leaf->setParent(mid);
    struct Change {
        const char* what;
        void (*apply)(GameObject* root, GameObject* mid, GameObject* leaf, GameObject* other);
    };
    const Change changes[] = {
        {"root off", [](auto r, auto, auto, auto) { r->setActive(false); }},
        {"leaf to other", [](auto, auto, auto l, auto o) { l->setParent(o); }},
        {"other off", [](auto, auto, auto, auto o) { o->setActive(false); }},
        {"leaf back under mid", [](auto, auto m, auto l, auto) { l->setParent(m); }},
        {"root on", [](auto r, auto, auto, auto) { r->setActive(true); }},
        {"mid off", [](auto, auto m, auto, auto) { m->setActive(false); }},
        {"mid to root of its own", [](auto, auto m, auto, auto) { m->setParent(nullptr); }},
        {"mid on", [](auto, auto m, auto, auto) { m->setActive(true); }},
        {"mid under other (off)", [](auto, auto m, auto, auto o) { m->setParent(o); }},
        {"other on", [](auto, auto, auto, auto o) { o->setActive(true); }},
        {"leaf off, root on again",
         [](auto r, auto, auto l, auto) {
             l->setActive(false);
             r->setActive(true);
         }},
    };
    for (const Change& c : changes) {
        c.apply(root, mid, leaf, other);
        for (GameObject* o : all)
            EXPECT_EQ(o->activeInHierarchy(), walkedActive(o)) << c.what << ": " << o->name;
    }
}

TEST_F(FramePhasesTest, FirstFrameComesWhenAComponentBecomesReadyByAnyPath) {
    GameObject* off = engine.createObject("off");
    off->setActive(false);
    GameObject* a = engine.createObject("a");
    add<NoHooks>(a, "byParent");
    // Moved under an inactive object before its first frame: none until it comes out again.
    a->setParent(off);
    GameObject* b = engine.createObject("b");
    auto* bySwitch = add<NoHooks>(b, "bySwitch");
    bySwitch->setEnabled(false);
    GameObject* c = engine.createObject("c");
    add<NoHooks>(c, "byActivation");
    c->setActive(false);
    GameObject* later = engine.createObject("later");
    frames(3);
    EXPECT_TRUE(calls.empty());

    a->setParent(nullptr);
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"byParent:first"}));
    calls.clear();
    bySwitch->setEnabled(true);
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"bySwitch:first"}));
    calls.clear();
    c->setActive(true);
    add<NoHooks>(later, "added");
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"byActivation:first", "added:first"}));
    calls.clear();
    frames(3);
    EXPECT_TRUE(calls.empty());
}

} // namespace
