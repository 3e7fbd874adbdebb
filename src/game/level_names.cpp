/*
 * Binds the title tables to their content fields and looks titles up in them. A lookup compares
 * whole scene names, so it needs the bare form that sceneNameFromStoredPath() cuts out of a stored
 * path.
 */
#include "game/level_names.hpp"

namespace tossaro {

namespace {
constexpr size_t kSceneFolderChars = 14;   // "content/scene/"
constexpr size_t kSceneExtensionChars = 6; // ".scene"
} // namespace

void LevelNamesData::visit(host::Fields& f) {
    f.field("scenename", scenename);
    f.field("titlename", titlename);
    f.field("chinesename", chinesename);
}

void LevelNames::visit(host::Fields& f) {
    f.field("SheetName", SheetName);
    f.field("WorksheetName", WorksheetName);
    f.field("dataArray", dataArray);
}

std::optional<std::string> LevelNames::titleOf(const std::string& sceneName, bool chinese) const {
    // Stays empty until a row matches, which keeps "no row" distinct from a row whose title is an
    // empty string.
    std::optional<std::string> title;
    // The scan runs to the end: with several matching rows the last one wins.
    for (const LevelNamesData& row : dataArray)
        if (row.scenename == sceneName) title = chinese ? row.chinesename : row.titlename;
    return title;
}

void Sheet1Data::visit(host::Fields& f) {
    f.field("levelname", levelname);
}

void Sheet1::visit(host::Fields& f) {
    f.field("SheetName", SheetName);
    f.field("WorksheetName", WorksheetName);
    f.field("dataArray", dataArray);
}

std::optional<std::string> sceneNameFromStoredPath(const std::string& storedPath) {
    // Sizes are unsigned, so without this check the subtraction below would wrap around. A path of
    // exactly 20 characters passes and gives an empty name.
    if (storedPath.size() < kSceneFolderChars + kSceneExtensionChars) return std::nullopt;
    // Cuts by length alone, without comparing the folder or extension:
    // "content/scene/Level1.scene" has 26 characters, so 6 are taken from position 14, giving
    // "Level1".
    return storedPath.substr(kSceneFolderChars,
                             storedPath.size() - kSceneFolderChars - kSceneExtensionChars);
}

} // namespace tossaro
