/*
 * Builds a throwaway content folder inside temp_, which owns it, so the files go when the fixture
 * does. Inline JSON passes through temp_.write, while copyFrom brings in files from
 * TOSSARO_CONTENT_DIR. The scene list on disk is rewritten from scenes_ after each added scene, so
 * it matches the calls made so far.
 */
#include "support/content_fixture.hpp"

#include <filesystem>

namespace testing_support {

namespace fs = std::filesystem;

ContentFixture::ContentFixture() {
    fs::create_directories(temp_.path() / "content" / "scene");
    // Writes {"scenes": []} at once, so a fixture without scenes still has a list that parses.
    writeSceneList();
}

void ContentFixture::writeSceneList() {
    std::string list = "{\"scenes\": [";
    for (size_t i = 0; i < scenes_.size(); ++i)
        list += (i ? ", " : "") + std::string("\"content/scene/") + scenes_[i] + ".scene\"";
    list += "]}";
    temp_.write("content/scenes.json", list);
}

ContentFixture& ContentFixture::scene(const std::string& name, const std::string& json) {
    temp_.write("content/scene/" + name + ".scene", json);
    // A repeated name overwrites its file but is listed twice, taking two build indexes.
    scenes_.push_back(name);
    writeSceneList();
    return *this;
}

ContentFixture& ContentFixture::templ(const std::string& name, const std::string& json) {
    temp_.write("content/template/" + name + ".json", json);
    return *this;
}

ContentFixture& ContentFixture::record(const std::string& name, const std::string& json) {
    temp_.write("content/record/" + name + ".json", json);
    return *this;
}

ContentFixture& ContentFixture::anim(const std::string& name, const std::string& json) {
    temp_.write("content/anim/" + name + ".json", json);
    return *this;
}

namespace {
void copyFrom(const std::string& relative, const fs::path& to) {
    fs::create_directories(to.parent_path());
    // Without overwrite_existing a repeated copy would throw, as with sound("win") after
    // gameSounds().
    fs::copy_file(fs::path(TOSSARO_CONTENT_DIR) / relative, to,
                  fs::copy_options::overwrite_existing);
}
} // namespace

ContentFixture& ContentFixture::sound(const std::string& name) {
    copyFrom("sound/" + name + ".wav", temp_.path() / "content" / "sound" / (name + ".wav"));
    return *this;
}

ContentFixture& ContentFixture::gameSounds() {
    for (const char* clip :
         {"swipe", "collision1", "collision2", "collision3", "ss", "win", "knife", "bgm"})
        sound(clip);
    return *this;
}

ContentFixture& ContentFixture::gameTemplate(const std::string& name) {
    copyFrom("template/" + name + ".json",
             temp_.path() / "content" / "template" / (name + ".json"));
    return *this;
}

ContentFixture& ContentFixture::gameRecord(const std::string& name) {
    copyFrom("record/" + name + ".json", temp_.path() / "content" / "record" / (name + ".json"));
    return *this;
}

} // namespace testing_support
