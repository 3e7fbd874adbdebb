// Level data that a prop cannot work without is a content error naming the field, and the
// scene is not started.

#include <string>

#include "props_fixture.hpp"

namespace {

using namespace props_test;

TEST(PropContent, MissingTemplatesAndReferencesAreErrorsNamingTheField) {
    struct Case {
        const char* scene;
        const char* object;
        const char* field;
    };
    // Each object omits the field it expects to see reported. The two Berg cases supply the other
    // reference, so each isolates one missing field.
    const Case cases[] = {
        {"no_arrow", R"({"name": "Trap", "components": [{"type": "Arrowing"}]})", "arrow"},
        {"no_berg", R"({"name": "Trap", "components": [{"type": "Berg", "spawnPos": "Trap"}]})",
         "berg"},
        {"no_spawn_pos", R"({"name": "Trap", "components": [{"type": "Berg", "berg": "marker"}]})",
         "spawnPos"},
        {"no_cut", R"({"name": "Trap", "components": [{"type": "Saw"}]})", "cutBacon"},
        {"no_ice_body", R"({"name": "Trap", "components": [{"type": "IceTrigger"}]})", "rb"},
    };
    Content content;
    // Registration order fixes the build indices used below, so it must follow the array.
    for (const Case& c : cases)
        content.c.scene(c.scene, levelScene(c.object));
    tossaro::SessionConfig config;
    config.contentDir = content.c.dir();
    Session session(config);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].scene);
        // Content has already registered "boot" and "first" as indices 0 and 1, so case 0 is scene
        // 2 and the last case, 4, is scene 6.
        std::string error = session.engine().validateScene(static_cast<int>(i) + 2);
        // The quotes are part of the search, so a longer field name cannot match; an empty error
        // fails too.
        EXPECT_NE(error.find(std::string("field \"") + cases[i].field + "\""), std::string::npos)
            << error;
    }
}

} // namespace
