// Broken content files, one table: each is refused at load with an error naming the file and
// the field, the running scene stays, and nothing aborts, overflows the stack or stalls.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/content/content_library.hpp"
#include "host/content/type_registry.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/register.hpp"
#include "host/scene/component.hpp"
#include "support/content_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

// A record and a component that holds it: the host registers no record type of its own.
class TestRecord final : public host::Record {
public:
    // A float ends near 3.4e38 and the count below at 32 bits, while JSON numbers reach further.
    // The table uses this with 1e39 and 1099511627776, which is 2 to the power of 40: the reader
    // holds both, but the fields cannot.
    float speed = 1.0f;
    int32_t count = 0;
    std::string label;
    // The names given here are the keys in the record file and also the names the error messages
    // have to quote, so the table's expected fields depend on them.
    void visit(host::Fields& f) override {
        f.field("speed", speed);
        f.field("count", count);
        f.field("label", label);
    }
};

class RecordUser final : public host::Component {
public:
    // A scene gives this as a record name, "r" in the table, which stands for
    // content/record/r.json.
    std::shared_ptr<TestRecord> data;
    // Loading the scene resolves the name, so a fault inside the record file comes to light while
    // the scene is loading and must be reported against the record, not the scene.
    void visit(host::Fields& f) override { f.field("data", data); }
};

// One object "A" with these components.
std::string withComponents(const std::string& components) {
    // The text goes in as it is, so it may hold several components separated by commas. The
    // content must be valid JSON apart from the fault a case is about, or the test would see a
    // syntax error instead.
    return R"({"objects": [{"name": "A", "components": [)" + components + "]}]}";
}
// A dynamic body with one collider (Box2D computes its mass from the shape).
std::string body(const std::string& rigidbody, const std::string& collider) {
    // The first argument is pasted right behind the type, so it is either empty or starts with a
    // comma, as in `, "mass": 0`. The second may carry more than a collider: the joint cases
    // append their joint after it.
    return withComponents(R"({"type": "Rigidbody")" + rigidbody + "}, " + collider);
}
// `levels` objects, each the only child of the one before.
std::string nestedChildren(int levels) {
    // The leaf comes on top of the given levels, so 63 makes a chain of 64 objects and 65 one of
    // 66. Each level opens an object and an array, two steps of JSON depth. At 65 levels that is
    // about 133, below the reader's 256, so the limit of 64 for children has to catch it; 5000
    // levels run into the reader's limit first.
    std::string s = R"({"objects": [)";
    for (int i = 0; i < levels; ++i)
        s += R"({"name": "N", "children": [)";
    s += R"({"name": "Leaf"})";
    for (int i = 0; i < levels; ++i)
        s += "]}";
    return s + "]}";
}
std::string nestedArrays(int levels) {
    // Round brackets are needed to get the constructor that repeats a character. With braces the
    // compiler would try to read the two values as a list of characters.
    return std::string(static_cast<size_t>(levels), '[') +
           std::string(static_cast<size_t>(levels), ']');
}

struct BrokenFile {
    // Also serves as the test's name after every character that is not a letter or digit has
    // become an underscore, so two labels must still differ once that is done.
    std::string label;
    std::string scene;     // the scene that is loaded
    std::string extraPath; // another file it uses ("template/t.json"), or empty
    std::string extraText;
    // For a fault in a template, clip or record this is that file and not the scene which uses it:
    // someone fixing the content has to be sent to the right place.
    std::string file;  // expected in the message: the broken file
    std::string field; // expected in the message: the field (or "file" for the whole file)
    std::string text;  // expected in the message: the fault
};

// Stands in two parts of the message: as the scene that was not started, and as the broken file
// when the fault is in the scene itself. The constants here must come before the table, because
// objects in one file are initialised in the order they are written and the table copies them.
const std::string kScene = "content/scene/broken.scene";
// This and the two other "Use" scenes are sound in themselves. Each only names "t", "a" or "r", so
// the names must match the extra file of the row and the paths expected in the message.
const std::string kTemplateUse = R"({"objects": [{"template": "t"}]})";
const std::string kTemplate = "content/template/t.json";
const std::string kAnimUse = withComponents(R"({"type": "Animation", "clip": "a"})");
const std::string kAnim = "content/anim/a.json";
const std::string kRecordUse = withComponents(R"({"type": "RecordUser", "data": "r"})");
const std::string kRecord = "content/record/r.json";

// One row is one test. A row has a single fault and otherwise valid content, so the message can
// only be about that fault. Rows differ in who notices it: 1e400 is too large for the JSON reader,
// so the whole file is blamed, while 1e39 can be read but not stored in a float, so the message
// names the field. Expected texts are fragments, which leaves the rest of the wording free.
const std::vector<BrokenFile> kBroken = {
    // Numbers the JSON reader cannot hold, in every kind of file.
    {"overflow in a scene", R"({"objects": [{"name": "A", "position": [1e400, 0]}]})", "", "",
     kScene, "file", "number overflow"},
    {"overflow under an unknown key", R"({"objects": [], "notes": [1e400]})", "", "", kScene,
     "file", "number overflow"},
    {"overflow in a template", kTemplateUse, "template/t.json",
     R"({"name": "T", "rotation": -1e999})", kTemplate, "file", "number overflow"},
    {"overflow in a clip", kAnimUse, "anim/a.json", R"({"length": 1e400})", kAnim, "file",
     "number overflow"},
    {"overflow in a record", kRecordUse, "record/r.json",
     R"({"type": "TestRecord", "speed": 1e400})", kRecord, "file", "number overflow"},

    // Object fields of the wrong type.
    {"name as a number", R"({"objects": [{"name": 7}]})", "", "", kScene, "field \"name\"",
     "expected a string"},
    {"instance name as a number", R"({"objects": [{"template": "t", "name": 7}]})",
     "template/t.json", R"({"name": "T"})", kScene, "field \"name\"", "expected a string"},
    {"tag as a number", R"({"objects": [{"name": "A", "tag": 1}]})", "", "", kScene,
     "field \"tag\"", "expected a string"},
    {"layer as a string", R"({"objects": [{"name": "A", "layer": "UI"}]})", "", "", kScene,
     "field \"layer\"", "0..31"},
    {"active as a number", R"({"objects": [{"name": "A", "active": 1}]})", "", "", kScene,
     "field \"active\"", "expected a boolean"},
    {"position as a string", R"({"objects": [{"name": "A", "position": "0,0"}]})", "", "", kScene,
     "field \"position\"", "expected an array"},
    {"rotation as an array", R"({"objects": [{"name": "A", "rotation": [90]}]})", "", "", kScene,
     "field \"rotation\"", "expected a number"},
    {"scale with a string", R"({"objects": [{"name": "A", "scale": [1, "2"]}]})", "", "", kScene,
     "field \"scale\"", "expected a number"},
    {"children as an object", R"({"objects": [{"name": "A", "children": {}}]})", "", "", kScene,
     "field \"children\"", "expected an array"},
    {"components as a string", R"({"objects": [{"name": "A", "components": "Camera"}]})", "", "",
     kScene, "field \"components\"", "expected an array"},
    {"template as a number", R"({"objects": [{"template": 3}]})", "", "", kScene,
     "field \"template\"", "expected a template name"},
    {"enabled as a string", withComponents(R"({"type": "Camera", "enabled": "yes"})"), "", "",
     kScene, "field \"enabled\"", "expected a boolean"},
    {"name as a number in a template", kTemplateUse, "template/t.json", R"({"name": false})",
     kTemplate, "field \"name\"", "expected a string"},
    {"integer past 64 bits",
     withComponents(R"({"type": "Canvas", "sortingOrder": 18446744073709551615})"), "", "", kScene,
     "field \"sortingOrder\"", "32-bit range"},
    {"colour with a sign", withComponents(R"({"type": "Camera", "backgroundColor": "#-10000"})"),
     "", "", kScene, "field \"backgroundColor\"", "expected a colour"},

    // References that are null or of the wrong kind.
    {"button target null",
     withComponents(R"({"type": "Button", "onClick": [{"target": null, "method": "Play"}]})"), "",
     "", kScene, "field \"onClick\"", "\"target\" must be an object path, got null"},
    {"button target a number",
     withComponents(R"({"type": "Button", "onClick": [{"target": 4, "method": "Play"}]})"), "", "",
     kScene, "field \"onClick\"", "got an integer"},

    // Nesting: a depth limit, never a stack overflow.
    {"5000 levels of children", nestedChildren(5000), "", "", kScene, "file",
     "deeper than 256 levels"},
    {"100000 nested arrays", R"({"objects": [], "notes": )" + nestedArrays(100000) + "}", "", "",
     kScene, "file", "deeper than 256 levels"},
    {"65 levels of children", nestedChildren(65), "", "", kScene, "field \"children\"",
     "deeper than 64 levels"},

    // Physics values Box2D asserts on (or turns into NaN).
    {"negative damping", body(R"(, "linearDamping": -1)", R"({"type": "CircleCollider"})"), "", "",
     kScene, "field \"linearDamping\"", "must not be negative"},
    {"negative angular damping",
     body(R"(, "angularDamping": -0.5)", R"({"type": "CircleCollider"})"), "", "", kScene,
     "field \"angularDamping\"", "must not be negative"},
    {"huge box", body("", R"({"type": "BoxCollider", "size": [1e20, 1]})"), "", "", kScene,
     "field \"size\"", "between 0.005 and 10000"},
    {"tiny box", body("", R"({"type": "BoxCollider", "size": [1e-30, 1]})"), "", "", kScene,
     "field \"size\"", "between 0.005 and 10000"},
    {"box shrunk by its object's scale",
     R"({"objects": [{"name": "A", "scale": [1e-30, 1], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}]})",
     "", "", kScene, "field \"size\"", "with the object's scale"},
    {"huge circle", body("", R"({"type": "CircleCollider", "radius": 1e20})"), "", "", kScene,
     "field \"radius\"", "at most 10000"},
    {"welded polygon points",
     body("", R"({"type": "PolygonCollider", "points": [[0, 0], [1, 0], [1.001, 0.001], [0, 1]]})"),
     "", "", kScene, "field \"points\"", "within 0.005 units"},
    {"collinear polygon",
     body("", R"({"type": "PolygonCollider", "points": [[0, 0], [1, 0], [2, 0]]})"), "", "", kScene,
     "field \"points\"", "no area"},
    {"nine polygon points",
     body(
         "",
         R"({"type": "PolygonCollider", "points": [[1,0],[0.77,0.64],[0.17,0.98],[-0.5,0.87],[-0.94,0.34],[-0.94,-0.34],[-0.5,-0.87],[0.17,-0.98],[0.77,-0.64]]})"),
     "", "", kScene, "field \"points\"", "3 to 8 points"},
    {"zero mass", body(R"(, "mass": 0)", R"({"type": "CircleCollider"})"), "", "", kScene,
     "field \"mass\"", "greater than 0"},
    {"huge mass", body(R"(, "mass": 1e30)", R"({"type": "CircleCollider"})"), "", "", kScene,
     "field \"mass\"", "at most 1000000"},
    {"negative friction", body("", R"({"type": "CircleCollider", "friction": -0.2})"), "", "",
     kScene, "field \"friction\"", "between 0 and"},
    {"negative restitution", body("", R"({"type": "CircleCollider", "restitution": -1})"), "", "",
     kScene, "field \"restitution\"", "between 0 and"},
    {"negative density", body("", R"({"type": "CircleCollider", "density": -1})"), "", "", kScene,
     "field \"density\"", "between 0 and"},
    {"huge gravity scale", body(R"(, "gravityScale": 1e30)", R"({"type": "CircleCollider"})"), "",
     "", kScene, "field \"gravityScale\"", "between -1000 and 1000"},
    {"huge velocity", body(R"(, "velocity": [3e38, 0])", R"({"type": "CircleCollider"})"), "", "",
     kScene, "field \"velocity\"", "units/s"},
    {"huge spin", body(R"(, "angularVelocity": -3e38)", R"({"type": "CircleCollider"})"), "", "",
     kScene, "field \"angularVelocity\"", "degrees/s"},
    {"negative spring frequency",
     body("", R"({"type": "CircleCollider"}, {"type": "SpringJoint", "frequency": -2})"), "", "",
     kScene, "field \"frequency\"", "between 0 (a rigid rod) and 1000 Hz"},
    {"negative spring damping",
     body("", R"({"type": "CircleCollider"}, {"type": "SpringJoint", "dampingRatio": -1})"), "", "",
     kScene, "field \"dampingRatio\"", "between 0 and"},
    {"negative rope length",
     body(
         "",
         R"({"type": "CircleCollider"}, {"type": "DistanceJoint", "distance": -1, "autoConfigureDistance": false})"),
     "", "", kScene, "field \"distance\"", "between 0 and 10000"},
    {"hinge limits crossed",
     body(
         "",
         R"({"type": "CircleCollider"}, {"type": "HingeJoint", "useLimits": true, "lowerAngle": 30, "upperAngle": -30})"),
     "", "", kScene, "field \"upperAngle\"", "not be less than lowerAngle"},
    {"negative motor torque",
     body("", R"({"type": "CircleCollider"}, {"type": "HingeJoint", "maxMotorTorque": -5})"), "",
     "", kScene, "field \"maxMotorTorque\"", "must not be negative"},
    {"far joint anchor",
     body("", R"({"type": "CircleCollider"}, {"type": "HingeJoint", "anchor": [1e30, 0]})"), "", "",
     kScene, "field \"anchor\"", "within 10000 units"},
    {"far collider offset", body("", R"({"type": "CircleCollider", "offset": [0, 1e25]})"), "", "",
     kScene, "field \"offset\"", "within 10000 units"},

    // Numbers the camera, sprites and widgets cannot use.
    {"huge orthographic size", withComponents(R"({"type": "Camera", "orthographicSize": 3e38})"),
     "", "", kScene, "field \"orthographicSize\"", "between 0.001 and 10000"},
    {"tiny orthographic size", withComponents(R"({"type": "Camera", "orthographicSize": 1e-30})"),
     "", "", kScene, "field \"orthographicSize\"", "between 0.001 and 10000"},
    {"sprite with one zero side", withComponents(R"({"type": "SpriteRenderer", "size": [0, 5]})"),
     "", "", kScene, "field \"size\"", "expected [0, 0]"},
    {"sprite with a negative side",
     withComponents(R"({"type": "SpriteRenderer", "size": [-1, 5]})"), "", "", kScene,
     "field \"size\"", "expected [0, 0]"},
    {"tiny pixels per unit",
     withComponents(R"({"type": "SpriteRenderer", "pixelsPerUnit": 1e-30})"), "", "", kScene,
     "field \"pixelsPerUnit\"", "between 0.001 and 1000000"},
    {"huge font", withComponents(R"({"type": "Text", "fontSize": 1e9})"), "", "", kScene,
     "field \"fontSize\"", "at most 1000"},
    {"tiny canvas", withComponents(R"({"type": "Canvas", "referenceResolution": [1e-30, 1920]})"),
     "", "", kScene, "field \"referenceResolution\"", "between 1 and 100000"},
    {"negative widget size", withComponents(R"({"type": "RectWidget", "size": [-10, 5]})"), "", "",
     kScene, "field \"size\"", "between 0 and 1000000"},

    // Animation clips.
    {"clip too short to play", kAnimUse, "anim/a.json", R"({"length": 1e-30})", kAnim,
     "field \"length\"", "from 0.001"},
    {"clip length as a string", kAnimUse, "anim/a.json", R"({"length": "1"})", kAnim,
     "field \"length\"", "number of seconds"},
    {"clip key before 0", kAnimUse, "anim/a.json", R"({"length": 1, "alpha": [[-5, 1], [1, 0]]})",
     kAnim, "field \"alpha[0]\"", "from 0"},
    {"clip key value past a float", kAnimUse, "anim/a.json",
     R"({"length": 1, "scale": [[0, 1e39, 1]]})", kAnim, "field \"scale[0]\"", "out of range"},
    {"animation played far too fast",
     withComponents(R"({"type": "Animation", "clip": "a", "speed": 3e38})"), "anim/a.json",
     R"({"length": 1})", kScene, "field \"speed\"", "between 0 and 1000"},
    {"clip event time as a string", kAnimUse, "anim/a.json",
     R"({"length": 1, "events": [{"time": "soon", "method": "Go"}]})", kAnim,
     "field \"events[0].time\"", "seconds"},

    // Records.
    {"record number past a float", kRecordUse, "record/r.json",
     R"({"type": "TestRecord", "speed": 1e39})", kRecord, "field \"speed\"", "out of range"},
    {"record integer past 32 bits", kRecordUse, "record/r.json",
     R"({"type": "TestRecord", "count": 1099511627776})", kRecord, "field \"count\"",
     "32-bit range"},
    {"record string as a number", kRecordUse, "record/r.json",
     R"({"type": "TestRecord", "label": 12})", kRecord, "field \"label\"", "expected a string"},
    {"record type as a number", kRecordUse, "record/r.json", R"({"type": 1})", kRecord,
     "field \"type\"", "record type name"},
};

// GoogleTest looks this up by the type of its argument, so it has to stay in the same namespace as
// BrokenFile. A failing row is then shown by its label instead of as a dump of bytes.
void PrintTo(const BrokenFile& c, std::ostream* os) {
    *os << c.label;
}

class BrokenContent : public ::testing::TestWithParam<BrokenFile> {
protected:
    // The types must be known before an engine reads content that names them. Each row provokes an
    // error on purpose, so the log's output to stderr is switched off to keep the test report
    // readable.
    void SetUp() override {
        host::registerHostTypes();
        host::types().record<TestRecord>("TestRecord");
        host::types().component<RecordUser>("RecordUser");
        host::log::setStderr(false);
    }
    // The switch is global to the process, so it is put back for the tests that follow.
    void TearDown() override { host::log::setStderr(true); }
};

// Starts a good scene, then asks for the broken one, and checks three things: the message leads to
// the file, the field and the fault; the good scene is still the active one; and its object is
// still there. A crash or a hang would fail the row as well.
TEST_P(BrokenContent, IsRefusedNamingFileAndField) {
    const BrokenFile& c = GetParam();
    testing_support::ContentFixture content;
    // Scenes are numbered in the order they are added, so this one is 0 and the broken one is 1.
    content.scene("good", R"({"objects": [{"name": "Keep"}]})");
    content.scene("broken", c.scene);
    // Takes the bare name out of the path: the folder is cut from the front and the five
    // characters of ".json" from the end. For "template/t.json", 15 characters long, that is 15 -
    // 14 = 1 character from position 9, "t". The other branches do the same with their shorter
    // folder names, and an empty path matches none of them.
    if (c.extraPath.rfind("template/", 0) == 0)
        content.templ(c.extraPath.substr(9, c.extraPath.size() - 14), c.extraText);
    else if (c.extraPath.rfind("anim/", 0) == 0)
        content.anim(c.extraPath.substr(5, c.extraPath.size() - 10), c.extraText);
    else if (c.extraPath.rfind("record/", 0) == 0)
        content.record(c.extraPath.substr(7, c.extraPath.size() - 12), c.extraText);

    host::EngineConfig config;
    config.contentDir = content.dir();
    // Built only after all files are written, because the constructor already reads the scene
    // list.
    host::Engine engine(config);
    // The list itself is in order, and a broken scene on it is no error until that scene is
    // loaded. Without this the checks below could be met by an older message.
    ASSERT_EQ(engine.lastLoadError(), "");
    engine.loadScene(0);
    // Lets the good scene start and run, so that there is something to keep when the next load
    // fails.
    engine.frame(1.0 / 60);
    engine.loadScene(1);
    // The refused load must leave an engine that can still run a frame.
    engine.frame(1.0 / 60);

    const std::string& error = engine.lastLoadError();
    EXPECT_NE(error.find(kScene + " was not started"), std::string::npos) << error;
    // The colon matters when the scene itself is at fault. The path followed by "was not started"
    // does not satisfy this line, so the message has to name the file a second time, as the place
    // of the fault.
    EXPECT_NE(error.find(c.file + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
    // The refused scene must not have replaced the running one, not even in name.
    EXPECT_EQ(engine.activeSceneName(), "good");
    EXPECT_NE(engine.findObject("Keep"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenContent, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenFile>& info) {
                             // Works on a copy, since the parameter is const and its label is
                             // still needed for printing.
                             std::string n = info.param.label;
                             // Test names may hold only letters, digits and underscores, so "65
                             // levels of children" becomes "65_levels_of_children". The cast is
                             // needed because isalnum is undefined for negative values, which a
                             // plain char can have.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Finding the level scenes reads every scene of the list, opened or not: one that would crash
// a recursive walk, or that holds a number no reader can hold, is left for its own load to report.
TEST(BrokenContent, ScenesThatAreNeverOpenedDoNotBreakTheScan) {
    // These plain tests do not use the fixture above, so they register the types and silence the
    // log themselves, and switch the log on again at their end.
    host::registerHostTypes();
    host::log::setStderr(false);
    testing_support::ContentFixture content;
    content.scene("good", withComponents(R"({"type": "Camera"})"));
    // The arrays sit under a key that no scene needs. The reader must refuse the depth all the
    // same, without calling itself once per level until the stack is used up.
    content.scene("deep", R"({"objects": [], "notes": )" + nestedArrays(100000) + "}");
    content.scene(
        "huge", R"({"objects": [{"name": "A", "components": [{"type": "Camera"}]}], "n": 1e400})");
    content.scene("body", withComponents(R"({"type": "Rigidbody"})"));
    host::EngineConfig config;
    config.contentDir = content.dir();
    host::Engine engine(config);
    // "huge" has a Camera too, but its 1e400 makes the file unreadable, so it is passed over here
    // without an error. The answer holds scene names, not paths.
    EXPECT_EQ(engine.content().scenesContaining("Camera"), std::vector<std::string>{"good"});
    EXPECT_EQ(engine.content().scenesContaining("Rigidbody"), std::vector<std::string>{"body"});
    // An empty string means that no fault was found. The numbers follow the order of adding: good
    // is 0, deep 1, huge 2. The two broken ones report their own fault when they are asked about
    // directly.
    EXPECT_EQ(engine.validateScene(0), "");
    EXPECT_NE(engine.validateScene(1).find("deeper than 256 levels"), std::string::npos);
    EXPECT_NE(engine.validateScene(2).find("number overflow"), std::string::npos);
    host::log::setStderr(true);
}

// Covers the list of scenes rather than a scene. The list is read when the engine is built, so the
// error must be there before any load is asked for.
TEST(BrokenContent, ASceneListTheReaderCannotHoldIsAnErrorBeforeAnyScene) {
    host::registerHostTypes();
    host::log::setStderr(false);
    // In order: a number too large for the reader under a key that is not needed, an entry that is
    // no string, a string in place of the array, and an array where the whole file should be an
    // object.
    const char* lists[] = {R"({"scenes": ["content/scene/a.scene"], "x": 1e400})",
                           R"({"scenes": [7]})", R"({"scenes": "content/scene/a.scene"})",
                           R"([["content/scene/a.scene"]])"};
    for (const char* list : lists) {
        testing_support::TempDir dir;
        // Only the list is written. The scene it names does not exist, yet the message has to be
        // about content/scenes.json, because the list fails before any scene is looked at.
        dir.write("content/scenes.json", list);
        host::EngineConfig config;
        config.contentDir = (dir.path() / "content").string();
        // Must come through the constructor without an exception or an abort, so that the error
        // can be read from the engine afterwards.
        host::Engine engine(config);
        EXPECT_NE(engine.lastLoadError().find("content/scenes.json: "), std::string::npos)
            << list << ": " << engine.lastLoadError();
    }
    host::log::setStderr(true);
}

// The limits are limits, not refusals of everything near them.
TEST(BrokenContent, ContentAtTheLimitsLoads) {
    host::registerHostTypes();
    host::log::setStderr(false);
    testing_support::ContentFixture content;
    // 63 levels and the leaf make 64 objects, one inside the other, which is the deepest chain
    // allowed.
    content.scene("deep", nestedChildren(63));
    // Values on the edge of what the table refuses: the largest mass, the strongest negative
    // gravity, and a box with its sides at 0.005 and 10000. The polygon's points are 0.01 apart,
    // just beyond the 0.005 at which they would count as one, and a spring frequency of 0 stands
    // for a rigid rod.
    content.scene("edges", body(R"(, "mass": 1000000, "linearDamping": 0, "gravityScale": -1000)",
                                R"({"type": "BoxCollider", "size": [0.005, 10000], "friction": 0},
                                   {"type": "PolygonCollider", "points": [[0, 0], [0.01, 0], [0, 0.01]]},
                                   {"type": "SpringJoint", "frequency": 0, "dampingRatio": 0})"));
    // The smallest camera size, and the one sprite size in which a zero is accepted: both sides 0,
    // whereas [0, 5] is refused in the table.
    content.scene("view", withComponents(R"({"type": "Camera", "orthographicSize": 0.001},
                                            {"type": "SpriteRenderer", "size": [0, 0]})"));
    host::EngineConfig config;
    config.contentDir = content.dir();
    host::Engine engine(config);
    // Each scene is first checked without being opened, then really loaded and run for a frame.
    // The second step matters for the physics values, since bodies and shapes have to be built and
    // stepped with them before Box2D can object.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine.validateScene(i), "") << i;
        engine.loadScene(i);
        engine.frame(1.0 / 60);
        EXPECT_EQ(engine.lastLoadError(), "") << i;
    }
    host::log::setStderr(true);
}

} // namespace
