// Strict content loading: every broken file is a clear error naming file and field.

#include <gtest/gtest.h>

#include "host/content/content_library.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/register.hpp"
#include "host/scene/game_object.hpp"
#include "support/content_fixture.hpp"

namespace {

// Feeds faulty scene, template and scene-list JSON to the loader and checks what it reports. Each
// table row becomes one run of the parameterised test, which writes the row's scene beside a good
// one, validates it by index and then loads it for real. The message must contain both expected
// fragments, and the good scene must go on running. Two plain tests then cover the scene list and
// references inside a renamed template.
struct BrokenScene {
    const char* label;
    const char* scene;
    const char* expectField; // part of the message naming the place
    const char* expectText;  // part of the message naming the fault
};

// In the concave row the point [1,0.2] dents the outline: the turn at [2,0] has cross product 0.4,
// the one at [1,0.2] has -2, and the differing signs rule out a convex shape. Of the two
// connectedBody rows, one names an object that does not exist, the other an object without a
// Rigidbody.
const BrokenScene kBroken[] = {
    {"not json", "{\"objects\": [", "file", "not valid JSON"},
    {"unknown component",
     R"({"objects": [{"name": "A", "components": [{"type": "Frobnicator"}]}]})",
     "component \"Frobnicator\"", "unknown component type"},
    {"unknown field",
     R"({"objects": [{"name": "A", "components": [{"type": "Camera", "zoom": 2}]}]})",
     "field \"zoom\"", "unknown field"},
    {"wrong type",
     R"({"objects": [{"name": "A", "components": [{"type": "Rigidbody", "bullet": 1}]}]})",
     "field \"bullet\"", "expected a boolean"},
    {"wrong enum",
     R"({"objects": [{"name": "A", "components": [{"type": "Rigidbody", "bodyType": "Floaty"}]}]})",
     "field \"bodyType\"", "expected one of Dynamic, Kinematic, Static"},
    {"dangling reference",
     R"({"objects": [{"name": "A", "components": [{"type": "Rigidbody"}, {"type": "HingeJoint", "connectedBody": "Nobody"}]}]})",
     "field \"connectedBody\"", "dangling reference \"Nobody\""},
    {"reference to the wrong kind",
     R"({"objects": [{"name": "B"}, {"name": "A", "components": [{"type": "Rigidbody"}, {"type": "HingeJoint", "connectedBody": "B"}]}]})",
     "field \"connectedBody\"", "has no Rigidbody"},
    {"ruled-out value",
     R"({"objects": [{"name": "A", "components": [{"type": "CircleCollider", "radius": 0}]}]})",
     "field \"radius\"", "greater than 0"},
    {"concave outline",
     R"({"objects": [{"name": "A", "components": [{"type": "PolygonCollider", "points": [[0,0],[2,0],[1,0.2],[2,2],[0,2]]}]}]})",
     "field \"points\"", "not convex"},
    {"unknown object field", R"({"objects": [{"name": "A", "colour": "red"}]})", "field \"colour\"",
     "unknown field"},
    {"layer out of range", R"({"objects": [{"name": "A", "layer": 40}]})", "field \"layer\"",
     "0..31"},
    {"missing template", R"({"objects": [{"template": "ghost"}]})", "content/template/ghost.json",
     "cannot be opened"},
    {"asset name as a path",
     R"({"objects": [{"name": "A", "components": [{"type": "SoundSource", "clip": "../../etc/passwd"}]}]})",
     "field \"clip\"", "not paths"},
    {"missing sound",
     R"({"objects": [{"name": "A", "components": [{"type": "SoundSource", "clip": "nothing"}]}]})",
     "content/sound/nothing.wav", ""},
    {"template that contains itself", R"({"objects": [{"template": "loop"}]})", "template",
     "nest too deep"},
    {"broken template field", R"({"objects": [{"template": "badbox"}]})",
     "content/template/badbox.json", "field \"size\""},
};

class ContentErrors : public ::testing::TestWithParam<BrokenScene> {
protected:
    // Registration comes before any engine reads component names. The stderr switch is global, so
    // TearDown has to put it back for later tests.
    void SetUp() override {
        host::registerHostTypes();
        host::log::setStderr(false);
    }
    void TearDown() override { host::log::setStderr(true); }
};

TEST_P(ContentErrors, NameFileAndFieldAndStartNothing) {
    const BrokenScene& c = GetParam();
    testing_support::ContentFixture content;
    // Both templates are written for every row, though just the rows naming them use them. This
    // one lists itself as a child, so expanding it would go on without end if nesting had no
    // limit.
    content.templ("loop", R"({"name": "L", "children": [{"template": "loop"}]})");
    content.templ("badbox",
                  R"({"name": "Box", "components": [{"type": "BoxCollider", "size": [0, 1]}]})");
    // The order of these two calls sets the scene indices used below: good is 0, broken is 1.
    content.scene("good", R"({"objects": [{"name": "Keep"}]})");
    content.scene("broken", c.scene);

    host::EngineConfig config;
    config.contentDir = content.dir();
    host::Engine engine(config);
    std::string error = engine.validateScene(1);
    EXPECT_NE(error.find(c.expectField), std::string::npos) << error;
    EXPECT_NE(error.find(c.expectText), std::string::npos) << error;

    // Loading it for real: logged, and the running scene stays.
    host::log::Capture log;
    // loadScene files a request that the next frame carries out, so each load is paired with a
    // frame. Without the first pair there would be no running scene to keep.
    engine.loadScene(0);
    engine.frame(1.0 / 60);
    engine.loadScene(1);
    engine.frame(1.0 / 60);
    EXPECT_EQ(engine.activeSceneName(), "good");
    EXPECT_NE(engine.findObject("Keep"), nullptr);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().level, host::LogLevel::Error);
    // The stored error has to name the scene file in every row, including those whose fault sits
    // in a template.
    EXPECT_NE(engine.lastLoadError().find("content/scene/broken.scene"), std::string::npos)
        << engine.lastLoadError();
}

INSTANTIATE_TEST_SUITE_P(Table, ContentErrors, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenScene>& info) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores. The label "not json" becomes not_json, so labels
                             // differing in punctuation alone would clash.
                             std::string n = info.param.label;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(ContentLibrary, SceneListRejectsPathsOutsideTheSceneFolder) {
    host::registerHostTypes();
    host::log::setStderr(false);
    // The first path starts in the right folder but climbs out of it, and the second starts
    // elsewhere. An empty list and a repeated scene are refused as well.
    const char* lists[] = {R"({"scenes": ["content/scene/../../x.scene"]})",
                           R"({"scenes": ["levels/a.scene"]})", R"({"scenes": []})",
                           R"({"scenes": ["content/scene/a.scene", "content/scene/a.scene"]})"};
    for (const char* list : lists) {
        testing_support::TempDir dir;
        dir.write("content/scenes.json", list);
        host::ContentLibrary lib((dir.path() / "content").string());
        EXPECT_THROW(lib.loadSceneList(), host::ContentError) << list;
    }
    host::log::setStderr(true);
}

// The hinge names its partner as Pair/A, using the template's own root name, while the instance is
// called Renamed. The reference must therefore be resolved within the instance and not by the
// final name of its root.
TEST(ContentLibrary, TemplateReferencesSurviveARenamedInstance) {
    host::registerHostTypes();
    testing_support::ContentFixture content;
    content.templ("pair", R"({"name": "Pair", "children": [
        {"name": "A", "components": [{"type": "Rigidbody"}, {"type": "CircleCollider"}]},
        {"name": "B", "position": [1, 0], "components": [{"type": "Rigidbody"}, {"type": "CircleCollider"},
            {"type": "HingeJoint", "connectedBody": "Pair/A"}]}]})");
    content.scene("s",
                  R"({"objects": [{"template": "pair", "name": "Renamed", "position": [3, 4]}]})");
    host::EngineConfig config;
    config.contentDir = content.dir();
    host::Engine engine(config);
    engine.loadScene(0);
    engine.frame(1.0 / 60);
    host::GameObject* b = engine.findObject("Renamed/B");
    ASSERT_NE(b, nullptr);
    auto* hinge = b->getComponent<host::HingeJoint>();
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(hinge->connectedBody.get(),
              engine.findObject("Renamed/A")->getComponent<host::Rigidbody>());
    // The instance sits at x = 3 and B at 1 within it, so position() is the world position, 4.
    EXPECT_FLOAT_EQ(b->position().x, 4.0f);
}

} // namespace
