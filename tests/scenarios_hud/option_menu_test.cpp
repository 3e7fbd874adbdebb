// The HUD binding of a level and its option menu: texts by language, the buttons and their
// handlers (attached at run time and wired by name in content), browsing levels with the forward
// button's colour, and closing the menu.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/level_names.hpp"
#include "host/ui/widgets.hpp"
#include "hud_fixture.hpp"

namespace {

using namespace hud;

// Opens generated levels by build index, clicks their buttons directly and checks the texts,
// colours, stored settings, log lines and scene loads that follow. Value tables drive the
// language, browsing and Confirm tests; a case opens its level, marks levels as finished, then
// plays its string of presses. The order matters, because the forward button and its colour depend
// on which levels are finished. Browsing changes only the level number, the description and the
// colour; a scene load is expected only after Confirm, and only if the shown level differs from
// the open one.
const host::Color kUntouched{0.5f, 0.5f, 0.5f, 0.5f}; // the fixture's own colour

struct BindCase {
    const char* language;
    const char* skipText;
    const char* subTitle;
};

class Bind : public HudTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(Bind, FirstFrameWritesTitlesNumbersAndSkipLabelInTheDeviceLanguage) {
    const BindCase& c = GetParam();
    open(3, c.language);
    EXPECT_EQ(text("Canvas/MainTitle"), "Tossaro");
    EXPECT_EQ(text("Canvas/Skip/Label"), c.skipText);
    EXPECT_EQ(text("Canvas/SubTitle"), c.subTitle);
    EXPECT_EQ(text("Canvas/LevelText"), "3");
    EXPECT_EQ(text("Canvas/LevelNumber"), "3");
    EXPECT_EQ(gm().levelNum, 3);
    // The level's own text is still there after the first frame. Later tests rely on this: a
    // "Title N" in this field proves that a handler has written it.
    EXPECT_EQ(text("Canvas/Description"), "from the level data")
        << "the menu writes it when opened";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Bind,
    ::testing::Values(BindCase{"en", "SKIP", "Title 3"}, BindCase{"zh-CN", "跳过", "标题3"},
                      BindCase{"zh-TW", "跳过", "标题3"}, BindCase{"zh-Hant", "跳过", "标题3"},
                      BindCase{"zh", "跳过", "标题3"}, BindCase{"ja", "SKIP", "Title 3"}),
    [](const ::testing::TestParamInfo<BindCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the
        // hyphen goes: "zh-CN" becomes "zhCN". The shortened names must still differ from each
        // other.
        std::string name = info.param.language;
        std::erase(name, '-');
        return name;
    });

struct ButtonCase {
    const char* button;
    // May be left empty when the freshly opened level already suits the button; the test looks
    // before calling it. check has no such guard and must be set.
    std::function<void(HudTest&, GameManager&)> before;
    std::function<void(HudTest&, GameManager&)> check;
};

class Buttons : public HudTest {
public:
    using HudTest::lines;
    using HudTest::settings;
    bool reported(const std::string& event) {
        for (const json& j : lines("analytics"))
            if (j["name"] == event) return true;
        return false;
    }
};

// The lambdas that need reported go through t, because their HudTest parameter does not have that
// member. States such as IsStarted and DoubleCheck are first set to the opposite of what is
// expected, so a handler that does nothing fails its check.
TEST_F(Buttons, EachButtonRunsItsOwnHandlerOnce) {
    auto& t = *this;
    const ButtonCase cases[] = {
        {"FinishLevel",
         {},
         [&](HudTest&, GameManager&) { EXPECT_EQ(t.settings().get("LevelIndex"), 3); }},
        {"Skip",
         {},
         [&](HudTest&, GameManager&) { EXPECT_TRUE(t.reported("fb_mobile_skip_level")); }},
        {"SettingButton", [](HudTest&, GameManager& g) { g.IsStarted() = true; },
         [](HudTest&, GameManager& g) { EXPECT_FALSE(g.IsStarted()); }},
        {"Confirm", [](HudTest&, GameManager& g) { g.DoubleCheck() = true; },
         [](HudTest&, GameManager& g) {
             EXPECT_TRUE(g.IsStarted());
             EXPECT_FALSE(g.DoubleCheck());
         }},
        {"LastLevel", {}, [](HudTest&, GameManager& g) { EXPECT_EQ(g.levelNum, 2); }},
        {"NextLevel", [](HudTest&, GameManager& g) { g.commonData->levels[2] = true; },
         [](HudTest&, GameManager& g) { EXPECT_EQ(g.levelNum, 4); }},
        {"Vibrate", {}, [&](HudTest&, GameManager&) { EXPECT_EQ(t.settings().get("Vibrate"), 1); }},
        {"Sound", {}, [&](HudTest&, GameManager&) { EXPECT_EQ(t.settings().get("Sound"), 1); }},
        {"ScreenShot",
         {},
         [&](HudTest&, GameManager&) { EXPECT_TRUE(t.reported("fb_mobile_screenshot")); }},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        open(3);
        host::Button* button =
            object(std::string("Canvas/") + c.button)->getComponent<host::Button>();
        // The effect alone would not show a handler attached twice: setting IsStarted to false two
        // times looks the same as once.
        EXPECT_EQ(button->handlerCount(), 1u);
        if (c.before) c.before(*this, gm());
        button->click();
        c.check(*this, gm());
    }
    open(3);
    EXPECT_EQ(object("Canvas/Start")->getComponent<host::Button>()->handlerCount(), 0u)
        << "the start button only hides";
}

// Builds one object per method, named after it, with a button whose onClick names that method on
// GameManager. Only ShowOption and HideOption are clicked; of the other seven the test asks just
// that the scene loads without an error.
TEST_F(Buttons, ContentCanWireEveryHandlerByName) {
    const char* methods[] = {"NextLevel",     "SkipLevel",   "ShowOption",
                             "HideOption",    "LastScene",   "NextScene",
                             "VibrateToggle", "SoundToggle", "TakeScreenShot"};
    std::string wired;
    for (const char* m : methods)
        wired += std::string(R"(, {"name": ")") + m + R"(", "components": [{"type": "Button",
            "onClick": [{"target": "GameManager", "method": ")" +
                 m + R"("}]}]})";
    std::string scene = levelScene();
    // The last "]}" closes the scene's object list, so the new objects land at its end. Each
    // fragment starts with a comma and therefore needs an object before it.
    scene.insert(scene.rfind("]}"), wired);
    GameOptions o;
    // With the boot scene at build index 0 and two ordinary levels at 1 and 2, the extra scene
    // gets index 3, the one opened below.
    o.levels = 2;
    o.extraLevels = {{"wired", scene}};
    makeGame(o);
    open(3);
    ASSERT_EQ(session->engine().lastLoadError(), "");
    gm().IsStarted() = true;
    object("ShowOption")->getComponent<host::Button>()->click();
    EXPECT_FALSE(gm().IsStarted());
    object("HideOption")->getComponent<host::Button>()->click();
    EXPECT_TRUE(gm().IsStarted());
}

struct BrowseCase {
    const char* name;
    int buildIndex;
    int finished;        // levels 1..finished are finished in this run
    // Played from left to right, one click per character, with no frames run in between.
    std::string presses; // '<' back, '>' forward, 'o' open the menu
    int levelNum;
    // White when the level shown at the end is finished, grey when it is not, and kUntouched when
    // no press coloured the button.
    host::Color forward;
    std::string description;
};

// GoogleTest finds this by the argument's type and prints the case name in a failure instead of
// the bytes of the struct. It has to stay in the same namespace as the struct.
void PrintTo(const BrowseCase& c, std::ostream* os) {
    *os << c.name;
}

// Forward moves one level only from a finished one. In ForwardAtMostOneBeyondFinished levels 1 to
// 3 are finished, so four presses from 2 show 3, then 4, and stay there twice, since 4 is
// unfinished. A press that cannot move still writes the colour and the title, except on the last
// entry, where both keep their old values.
const BrowseCase kBrowseCases[] = {
    {"BackStopsAtLevel1", 1, 0, "<", 1, kGrey, "Title 1"},
    {"BackStopsAtFinishedLevel1", 1, 1, "<<", 1, kWhite, "Title 1"},
    {"BackToFinishedLevel", 5, 4, "<", 4, kWhite, "Title 4"},
    {"ForwardFromUnfinishedStays", 3, 2, ">", 3, kGrey, "Title 3"},
    {"ForwardPastFinishedToUnfinished", 4, 4, ">", 5, kGrey, "Title 5"},
    {"ForwardPastFinishedToFinished", 4, 5, ">", 5, kWhite, "Title 5"},
    {"ForwardAtMostOneBeyondFinished", 2, 3, ">>>>", 4, kGrey, "Title 4"},
    {"ForwardOnLastEntryOnlyLogs", 11, 11, ">", 11, kUntouched, "from the level data"},
    {"BackTwiceThenForward", 6, 10, "<<>", 5, kWhite, "Title 5"},
    {"OpenOnUnfinishedLevel", 3, 2, "o", 3, kGrey, "Title 3"},
    {"OpenOnFinishedLevel", 3, 3, "o", 3, kWhite, "Title 3"},
};

// Also the fixture of two plain TEST_F tests below. Those have no parameter, so they must not call
// GetParam.
class Browse : public HudTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(Browse, MovesTheShownLevelAndColoursTheForwardButton) {
    const BrowseCase& c = GetParam();
    open(c.buildIndex);
    finishLevels(c.finished);
    std::vector<std::string> logs;
    for (char p : c.presses) {
        // A browsing press logs the level shown before it moves, so the expected line is noted
        // before the click. Four forward presses from 2 with three levels finished give 2, 3, 4,
        // 4. Opening the menu logs no such line.
        if (p != 'o') logs.push_back("Level Number " + std::to_string(gm().levelNum));
        (p == '<' ? ui().LastLevel : p == '>' ? ui().NextLevel : ui().SettingButton)->click();
    }
    EXPECT_EQ(gm().levelNum, c.levelNum);
    EXPECT_EQ(forwardColour(), c.forward);
    EXPECT_EQ(text("Canvas/Description"), c.description);
    EXPECT_EQ(text("Canvas/LevelNumber"), std::to_string(c.levelNum));

    std::vector<std::string> written;
    for (const std::string& t : logTexts())
        if (t.rfind("Level Number ", 0) == 0) written.push_back(t);
    // Comparing the whole list also catches a missing line for a press that did not move and an
    // extra one for a press that did.
    EXPECT_EQ(written, logs);
}

INSTANTIATE_TEST_SUITE_P(Cases, Browse, ::testing::ValuesIn(kBrowseCases),
                         [](const ::testing::TestParamInfo<BrowseCase>& info) {
                             return std::string(info.param.name);
                         });

// The steps share one session and build on each other, so their order matters. levelNum is set by
// hand to values that browsing itself would not reach.
TEST_F(Browse, NeverReadsOutsideTheLevelsArray) {
    open(3);
    finishLevels(11);
    // A shown level beyond the array (or before it) counts as not finished.
    gm().levelNum = 40;
    ui().SettingButton->click();
    EXPECT_EQ(forwardColour(), kGrey);
    ui().LastLevel->click();
    EXPECT_EQ(gm().levelNum, 39);
    EXPECT_EQ(forwardColour(), kGrey);
    // The title of level 3 comes from opening the menu, which described the open level although
    // levelNum was 40.
    EXPECT_EQ(text("Canvas/Description"), "Title 3") << "no scene at build index 39: unchanged";
    ui().NextLevel->click();
    EXPECT_EQ(gm().levelNum, 11) << "clamped to the last entry, and nothing after it";
    EXPECT_EQ(forwardColour(), kGrey);

    gm().levelNum = 0;
    ui().NextLevel->click();
    EXPECT_EQ(forwardColour(), kWhite) << "level 1 comes after it and is finished";
    EXPECT_EQ(gm().levelNum, 0) << "the shown level is not in the array: it stays";
    gm().levelNum = -5;
    ui().LastLevel->click();
    // One step back from -5 would be -6; the lower bound lifts it to 1.
    EXPECT_EQ(gm().levelNum, 1);
}

TEST_F(Browse, DescriptionOfABuildIndexOutsideTheSceneListStaysUnchanged) {
    open(3);
    // The list runs from 0 to 11, the boot scene and eleven levels, so -1 and 12 are the nearest
    // indexes outside it.
    for (int buildIndex : {-1, 12, 1000}) {
        gm().ShowDes(buildIndex);
        EXPECT_EQ(text("Canvas/Description"), "from the level data") << buildIndex;
    }
    gm().ShowDes(0); // the boot scene has no row
    EXPECT_EQ(text("Canvas/Description"), "from the level data");
    // Shows that the call does write when a row exists; without it the checks above would also
    // pass if ShowDes did nothing.
    gm().ShowDes(7);
    EXPECT_EQ(text("Canvas/Description"), "Title 7");
}

// The folder part has 14 characters and the extension 6. A 27-character path thus leaves the 7 of
// "level01", and one of exactly 20 leaves an empty name, which is a result different from no name
// at all.
TEST(SceneNameFromStoredPath, CutsFolderAndExtensionOrRefusesShortPaths) {
    struct Case {
        std::string path;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"content/scene/level01.scene", "level01"},
        {"content/scene/x.scene", "x"},
        {"content/scene/.scene", ""},          // 20 characters: both parts and nothing between
        {"content/scene.scene", std::nullopt}, // 19
        {"short", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tossaro::sceneNameFromStoredPath(c.path), c.name) << c.path;
}

struct ConfirmCase {
    const char* name;
    int buildIndex;
    int finished;
    // Only back and forward here: the test opens the menu itself and takes any character other
    // than '<' as forward.
    std::string presses;
    std::vector<int> loads; // scenes opened after Confirm
};

void PrintTo(const ConfirmCase& c, std::ostream* os) {
    *os << c.name;
}

// BrowsedBackToTheSameLevel goes 3, 2, 3 and expects no load, so what counts is the level shown at
// Confirm, not whether anything was pressed.
const ConfirmCase kConfirmCases[] = {
    {"WithoutBrowsing", 3, 2, "", {}},
    {"BrowsedBack", 3, 2, "<", {2}},
    {"BrowsedForward", 3, 3, ">", {4}},
    {"BrowsedBackToTheSameLevel", 3, 3, "<>", {}},
    {"FirstLevelBeforeTheHintPlayed", 1, 0, "", {}},
};

class Confirm : public HudTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(Confirm, OpensTheBrowsedLevelOrOnlyResumes) {
    const ConfirmCase& c = GetParam();
    open(c.buildIndex);
    finishLevels(c.finished);
    auto& menu = *object("Canvas/SettingMenu")->getComponent<host::RectWidget>();

    ui().SettingButton->click();
    EXPECT_FALSE(gm().IsStarted());
    session->runFrames(16); // the slide takes 0.25 s
    // Compared exactly, so the slide must have ended by now, not just be close to its end.
    EXPECT_EQ(menu.anchoredPosition, (host::Vec2{0.0f, 0.0f}));

    for (char p : c.presses)
        (p == '<' ? ui().LastLevel : ui().NextLevel)->click();
    gm().DoubleCheck() = true;
    // Opening the level may already have recorded loads; only those after this mark are compared
    // with the case.
    size_t loadsBefore = sceneLoads().size();
    ui().Confirm->click();
    EXPECT_TRUE(gm().IsStarted());
    EXPECT_FALSE(gm().DoubleCheck());

    session->runFrames(16);
    std::vector<int> loads = sceneLoads();
    EXPECT_EQ(std::vector<int>(loads.begin() + static_cast<long>(loadsBefore), loads.end()),
              c.loads);
    // menu refers to a widget of the scene opened at the start, so it is read only when no other
    // scene has taken that one's place.
    if (c.loads.empty()) {
        EXPECT_EQ(menu.anchoredPosition, (host::Vec2{0.0f, 2590.0f}));
        EXPECT_TRUE(gm().IsStarted());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Confirm, ::testing::ValuesIn(kConfirmCases),
                         [](const ::testing::TestParamInfo<ConfirmCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
