// The content watcher on a small content folder of its own: what a failed reload leaves to the
// level that keeps running.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/loop/engine.hpp"
#include "host/register.hpp"
#include "host/watch/hot_reload.hpp"
#include "support/content_fixture.hpp"

namespace {

namespace fs = std::filesystem;

void save(const std::string& path, const std::string& text, int secondsAhead) {
    // The temporary stream is closed by the end of this statement. Were it still open, its later
    // flush would replace the time set below.
    std::ofstream(path, std::ios::binary) << text;
    // Times ahead of the clock, 1 s for the first save and 2 s for the second, keep the two edits
    // apart from each other and from the original file even when they fall close together.
    fs::last_write_time(path,
                        fs::file_time_type::clock::now() + std::chrono::seconds(secondsAhead));
}

TEST(HotReload, AFailedReloadLeavesTheRunningLevelTheTemplatesItWasBuiltFrom) {
    host::registerHostTypes();
    testing_support::ContentFixture content;
    const std::string inner = R"({"name": "Inner", "components": [{"type": "CircleCollider"}]})";
    content.templ("inner", inner);
    content.templ("outer", R"({"name": "Outer", "children": [{"template": "inner"}]})");
    content.scene("s", R"({"objects": [{"template": "outer"}, {"name": "Marker"}]})");
    host::EngineConfig config;
    config.contentDir = content.dir();
    host::Engine engine(config);
    host::HotReload* watch = host::HotReload::install(engine);
    engine.loadScene(0);
    for (int i = 0; i < 30; ++i)
        engine.frame(1.0 / 60);
    // The id serves as a mark of the level: a reload builds a new Marker with another id, while an
    // unchanged id means the same level is still running.
    uint64_t marker = engine.findObject("Marker")->id();
    // Taken before the broken save, so the spawn further down uses the template as the running
    // level knows it.
    host::Prefab outer = engine.content().prefab("outer");

    // Cut off after the colon, so parsing fails. The 60 frames that follow, one second of engine
    // time, let the watcher notice.
    save(content.dir() + "/template/inner.json", "{\"name\": ", 1);
    for (int i = 0; i < 60; ++i)
        engine.frame(1.0 / 60);
    EXPECT_EQ(engine.findObject("Marker")->id(), marker) << "the level was not replaced";
    EXPECT_NE(watch->overlayText().find("content/template/inner.json: file: is not valid JSON"),
              std::string::npos)
        << watch->overlayText();
    // Spawning the outer template builds its inner one again: from the copy read before.
    host::GameObject* spawned = engine.instantiate(outer);
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(spawned->findChild("Inner"), nullptr);

    save(content.dir() + "/template/inner.json", inner, 2);
    for (int i = 0; i < 60; ++i)
        engine.frame(1.0 / 60);
    EXPECT_NE(engine.findObject("Marker")->id(), marker) << "the fixed level was loaded";
    EXPECT_EQ(watch->overlayText(), "");
}

} // namespace
