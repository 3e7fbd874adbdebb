// Level titles from the title table: the row for the scene's name in the device language, the
// last matching row winning, and a text left alone when no row matches; and the strict loading
// of the table's rows from content.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <typeindex>

#include "game/level_names.hpp"
#include "host/content/content_library.hpp"
#include "hud_fixture.hpp"

namespace {

using namespace hud;
using tossaro::LevelNames;
using tossaro::Sheet1;

// Checks level titles at three depths: in the HUD texts of an opened level, in records loaded
// straight from a content folder, and in titleOf() on a table built in memory. The HUD cases
// replace the title table before the session starts, then read SubTitle after the first frame and
// Description after the settings button. The record tests share a loader that writes a record and
// asks the content library for it, either inspecting the rows or catching the ContentError.
struct TitleCase {
    const char* name;
    std::string dataArray; // the record's "dataArray" member, or "" for none
    const char* language;
    const char* title; // in SubTitle and, once the menu opens, in Description
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

// A fragment of a JSON object, not a whole one: the test puts it after the record's "type" member.
const std::string kOneRow =
    R"("dataArray": [{"scenename": "level01", "titlename": "Roof", "chinesename": "屋顶"}])";
// The two level01 rows are apart and the table ends with a level02 row, so neither the first match
// nor simply the last row gives the expected title.
const std::string kRepeated = R"("dataArray": [
    {"scenename": "level01", "titlename": "First", "chinesename": "第一"},
    {"scenename": "level02", "titlename": "Other", "chinesename": "其他"},
    {"scenename": "level01", "titlename": "Second", "chinesename": "第二"},
    {"scenename": "level02", "titlename": "Other again", "chinesename": "又一个"}])";

// The three zh tags take the chinesename column; ja falls back to titlename. A matching row with
// an empty title still counts as a match and empties the text, whereas without a match the text
// from the level data stays.
const TitleCase kTitleCases[] = {
    {"English", kOneRow, "en", "Roof"},
    {"Simplified", kOneRow, "zh-CN", "屋顶"},
    {"Traditional", kOneRow, "zh-TW", "屋顶"},
    {"TraditionalScript", kOneRow, "zh-Hant", "屋顶"},
    {"JapaneseIsEnglish", kOneRow, "ja", "Roof"},
    {"LastMatchWinsEnglish", kRepeated, "en", "Second"},
    {"LastMatchWinsChinese", kRepeated, "zh-CN", "第二"},
    {"NoRowLeavesText",
     R"("dataArray": [{"scenename": "level02", "titlename": "Other", "chinesename": "其他"}])",
     "en", "from the level data"},
    {"NamesAreCaseSensitive",
     R"("dataArray": [{"scenename": "Level01", "titlename": "Other", "chinesename": "其他"}])",
     "en", "from the level data"},
    {"EmptyTitleEmptiesText",
     R"("dataArray": [{"scenename": "level01", "titlename": "", "chinesename": "空"}])", "en", ""},
    {"EmptyTable", R"("dataArray": [])", "en", "from the level data"},
    {"NeverFilledTable", "", "en", "from the level data"},
};

class Titles : public HudTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Titles, SubTitleAndDescriptionComeFromTheTable) {
    const TitleCase& c = GetParam();
    GameOptions o;
    o.levels = 2;
    makeGame(o);
    // Written after makeGame(), whose Game has already recorded a default table under this name,
    // and before open(), which starts the session that reads it. The comma is added only with a
    // dataArray, so the case without one is still valid JSON.
    game->content.record("LevelNames", R"({"type": "LevelNames")" +
                                           (c.dataArray.empty() ? "" : ", " + c.dataArray) + "}");
    open(1, c.language);
    EXPECT_EQ(text("Canvas/SubTitle"), c.title);
    // The click runs its handler directly, so Description can be read without another frame.
    ui().SettingButton->click();
    EXPECT_EQ(text("Canvas/Description"), c.title);
}

INSTANTIATE_TEST_SUITE_P(Cases, Titles, ::testing::ValuesIn(kTitleCases),
                         [](const ::testing::TestParamInfo<TitleCase>& info) {
                             return std::string(info.param.name);
                         });

// Records read straight from a content folder of one boot scene.
class TitleRecords : public ::testing::Test {
protected:
    // Declared before the session so that it is destroyed after it, and the folder outlives the
    // session using it.
    testing_support::ContentFixture content;
    std::unique_ptr<Session> session;

    void SetUp() override { content.scene("boot", R"({"objects": []})"); }
    // Writes the record, starts the session on the first call and asks the library for the record
    // as a T. Later calls add records under new names while the session is running, so the library
    // has to read them on request. A ContentError passes through to the caller, and a record of
    // another type would come back as null from the cast.
    template <class T> std::shared_ptr<T> load(const std::string& name, const std::string& json) {
        content.record(name, json);
        if (!session) {
            tossaro::SessionConfig c;
            c.contentDir = content.dir();
            session = std::make_unique<Session>(c);
        }
        return std::dynamic_pointer_cast<T>(
            session->engine().content().record(name, std::type_index(typeid(T))));
    }
};

TEST_F(TitleRecords, RowsLoadInOrderWithEveryField) {
    auto names = load<LevelNames>("LevelNames", R"({"type": "LevelNames", "SheetName": "Book",
        "WorksheetName": "Sheet", "dataArray": [
        {"scenename": "a", "titlename": "A", "chinesename": "甲"},
        {"scenename": "b", "titlename": "B"}]})");
    EXPECT_EQ(names->SheetName, "Book");
    EXPECT_EQ(names->WorksheetName, "Sheet");
    ASSERT_EQ(names->dataArray.size(), 2u);
    EXPECT_EQ(names->dataArray[0].Scenename(), "a");
    EXPECT_EQ(names->dataArray[0].Titlename(), "A");
    EXPECT_EQ(names->dataArray[0].Chinesename(), "甲");
    EXPECT_EQ(names->dataArray[1].Scenename(), "b");
    EXPECT_EQ(names->dataArray[1].Chinesename(), "") << "an absent field keeps its default";

    auto sheet = load<Sheet1>(
        "Sheet1", R"({"type": "Sheet1", "dataArray": [{"levelname": "x"}, {"levelname": "y"}]})");
    ASSERT_EQ(sheet->dataArray.size(), 2u);
    EXPECT_EQ(sheet->dataArray[1].Levelname(), "y");

    // Leaving dataArray out is allowed and gives no rows; only a value of the wrong kind is an
    // error.
    auto empty = load<Sheet1>("Empty", R"({"type": "Sheet1"})");
    EXPECT_TRUE(empty->dataArray.empty());
}

struct RowErrorCase {
    const char* name;
    // Follows the "type" member and a comma, so it must hold at least one member.
    std::string json;
    // Path to the offending value, with rows counted from 0: a number as the title of the second
    // row gives dataArray[1].titlename.
    std::string where;
    std::string message;
};

void PrintTo(const RowErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds on TitleRecords for its load(); each case gets a fresh folder and session.
class RowErrors : public TitleRecords, public ::testing::WithParamInterface<RowErrorCase> {};

TEST_P(RowErrors, NameFileFieldAndRow) {
    const RowErrorCase& c = GetParam();
    try {
        load<LevelNames>("Broken", R"({"type": "LevelNames", )" + c.json + "}");
        // Reached only if loading did not throw. FAIL() records the failure and returns, so a
        // broken record that loads cannot pass unnoticed.
        FAIL() << "loaded";
    } catch (const host::ContentError& e) {
        EXPECT_EQ(e.file(), "content/record/Broken.json");
        EXPECT_EQ(e.where(), c.where);
        EXPECT_EQ(e.message(), c.message);
    }
}

// Unknown fields are refused both in the record and inside a row. "type" shows the difference
// between the two levels: the record needs it, but in a row it is an unknown field like "title".
INSTANTIATE_TEST_SUITE_P(
    Cases, RowErrors,
    ::testing::Values(RowErrorCase{"NotAnArray", R"("dataArray": {"scenename": "a"})",
                                   R"(field "dataArray")", "expected an array of row objects"},
                      RowErrorCase{"RowNotAnObject", R"("dataArray": [{"scenename": "a"}, "b"])",
                                   R"(field "dataArray[1]")", "expected a row object"},
                      RowErrorCase{"WrongFieldType",
                                   R"("dataArray": [{"scenename": "a"}, {"titlename": 3}])",
                                   R"(field "dataArray[1].titlename")", "expected a string"},
                      RowErrorCase{"UnknownRowField",
                                   R"("dataArray": [{"scenename": "a", "title": "A"}])",
                                   R"(field "dataArray[0].title")", "unknown field"},
                      RowErrorCase{"TypeInsideARow", R"("dataArray": [{"type": "LevelNamesData"}])",
                                   R"(field "dataArray[0].type")", "unknown field"},
                      RowErrorCase{"UnknownTopField", R"("dataArray": [], "rows": [])",
                                   R"(field "rows")", "unknown field"}),
    [](const ::testing::TestParamInfo<RowErrorCase>& info) {
        return std::string(info.param.name);
    });

TEST(LevelNamesTitleOf, LastMatchingRowInTheAskedLanguage) {
    LevelNames names;
    // Each row is given as scene name, English title, Chinese title. The two "a" rows enclose "b",
    // so the later one must win across another scene's row.
    names.dataArray = {{"a", "A1", "甲1"}, {"b", "B", "乙"}, {"a", "A2", "甲2"}};
    EXPECT_EQ(names.titleOf("a", false), "A2");
    EXPECT_EQ(names.titleOf("a", true), "甲2");
    EXPECT_EQ(names.titleOf("b", true), "乙");
    // No match gives nullopt rather than an empty string, which keeps it apart from a row whose
    // title is empty.
    EXPECT_EQ(names.titleOf("c", false), std::nullopt);
}

TEST(ExposePropertyAttribute, IsAnEmptyMarkerTypeBesideTheTitleTable) {
    // Both assertions are settled when the file compiles; at run time the test only creates one
    // marker object.
    static_assert(std::is_empty_v<tossaro::ExposePropertyAttribute>);
    static_assert(std::is_trivially_default_constructible_v<tossaro::ExposePropertyAttribute>);
    [[maybe_unused]] tossaro::ExposePropertyAttribute marker{};
}

} // namespace
