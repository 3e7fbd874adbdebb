// Level data that the game rules out: the error names the file and the field, and the scene
// that carries it is not started.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "support/content_fixture.hpp"

namespace {

using tossaro::GameManager;
using tossaro::Session;

// checkCountMember carries its own leading comma, so an empty string leaves the member out and the
// JSON still parses. With `, "checkCount": 0` the component ends in `"commonData": "Common",
// "checkCount": 0}`.
std::string levelWith(const std::string& checkCountMember) {
    return R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager",
        "item": "item", "commonData": "Common")" +
           checkCountMember + "}]}]}";
}

struct Rejected {
    const char* label;
    const char* levels;     // Common's array
    const char* checkCount; // member text of the second level's controller
    const char* file;       // named by the error
    const char* field;
};

// The first three rows give Common two entries, one for each level scene, so only checkCount can
// be at fault. The last row keeps checkCount valid and drops one entry, so the error has to name
// the record although it is the scene that is refused.
const Rejected kRejected[] = {
    {"no checks needed", "[false, false]", R"(, "checkCount": 0)", "content/scene/second.scene",
     "field \"checkCount\""},
    {"negative checks", "[false, false]", R"(, "checkCount": -1)", "content/scene/second.scene",
     "field \"checkCount\""},
    {"checkCount left out", "[false, false]", "", "content/scene/second.scene",
     "field \"checkCount\""},
    {"levels shorter than the level scenes", "[false]", R"(, "checkCount": 1)",
     "content/record/Common.json", "field \"levels\""},
};

void PrintTo(const Rejected& c, std::ostream* os) {
    *os << c.label;
}

class ContentRules : public ::testing::TestWithParam<Rejected> {};

TEST_P(ContentRules, NameFileAndFieldAndLeaveTheRunningSceneAlone) {
    const Rejected& c = GetParam();
    testing_support::ContentFixture content;
    content.record("Common", std::string(R"({"type": "Common", "levels": )") + c.levels + "}");
    content.templ("item", R"({"name": "Item", "tag": "Bottle"})");
    content.scene("boot", R"({"objects": [{"name": "Keep"}]})");
    content.scene("first", levelWith(R"(, "checkCount": 1)"));
    // The order of the scene calls gives the build indices: boot is 0, first is 1 and second is 2,
    // the one opened below.
    content.scene("second", levelWith(c.checkCount));

    tossaro::SessionConfig config;
    config.contentDir = content.dir();
    Session s(config);
    s.openScene(0);
    // This frame gets the boot scene running, so that there is an object, Keep, which the refused
    // load could wrongly remove.
    s.runFrames(1);
    s.openScene(2);
    s.runFrames(2);

    const std::string& error = s.engine().lastLoadError();
    EXPECT_NE(error.find("content/scene/second.scene was not started"), std::string::npos) << error;
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
    EXPECT_EQ(s.engine().activeSceneIndex(), 0);
    EXPECT_NE(s.engine().findObject("Keep"), nullptr);
    // Boot has no controller, so a non-null Instance here would mean that the refused scene had
    // got as far as creating its own.
    EXPECT_EQ(GameManager::Instance.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, ContentRules, ::testing::ValuesIn(kRejected),
                         [](const ::testing::TestParamInfo<Rejected>& info) {
                             std::string n = info.param.label;
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names, so "no checks needed" becomes "no_checks_needed".
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

} // namespace
