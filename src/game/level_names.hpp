#pragma once
// The level title tables of the content (content/record/*.json): one row per
// level scene with its name, English title and Chinese title. The HUD looks a
// scene's title up by name. Sheet1 has the same shape with one column; no
// behaviour reads it.

#include <optional>
#include <string>
#include <vector>

#include "host/content/content_library.hpp"
#include "host/content/fields.hpp"

namespace tossaro {

struct LevelNamesData {
    std::string scenename;   // scene name, without folder and extension
    std::string titlename;   // English title
    std::string chinesename; // Chinese title

    std::string& Scenename() { return scenename; }
    std::string& Titlename() { return titlename; }
    std::string& Chinesename() { return chinesename; }

    void visit(host::Fields& f);
};

class LevelNames final : public host::Record {
public:
    std::string SheetName;                 // source workbook; no behaviour reads it
    std::string WorksheetName;             // source worksheet; no behaviour reads it
    std::vector<LevelNamesData> dataArray; // in the order of the source; empty when absent

    void visit(host::Fields& f) override;

    /// The title of the last row whose scenename equals `sceneName` (exact, case-sensitive):
    /// the Chinese title when `chinese`, else the English one; nullopt when no row matches.
    std::optional<std::string> titleOf(const std::string& sceneName, bool chinese) const;
};

struct Sheet1Data {
    std::string levelname;

    std::string& Levelname() { return levelname; }

    void visit(host::Fields& f);
};

class Sheet1 final : public host::Record {
public:
    std::string SheetName;
    std::string WorksheetName;
    std::vector<Sheet1Data> dataArray;

    void visit(host::Fields& f) override;
};

/// Marks a property that the content editor should show. It has no fields, and no type of the
/// game carries it.
struct ExposePropertyAttribute {};

/// The bare scene name of a stored scene path: without its 14-character folder and 6-character
/// extension. nullopt when the path is too short to hold both.
std::optional<std::string> sceneNameFromStoredPath(const std::string& storedPath);

} // namespace tossaro
