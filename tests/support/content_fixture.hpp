#pragma once
// A small content folder for one test: scenes, templates, records and clips
// written from inline JSON, with the real sound clips copied in on request.

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace testing_support {

class ContentFixture {
public:
    ContentFixture();

    /// Adds a scene at the end of the scene list (build index = order of calls).
    ContentFixture& scene(const std::string& name, const std::string& json);
    ContentFixture& templ(const std::string& name, const std::string& json);
    ContentFixture& record(const std::string& name, const std::string& json);
    ContentFixture& anim(const std::string& name, const std::string& json);
    /// Copies content/sound/<name>.wav from the game's content.
    ContentFixture& sound(const std::string& name);
    /// Copies every clip the game's audio manager and throwables play.
    ContentFixture& gameSounds();
    /// Copies a template or record of the game's content unchanged.
    ContentFixture& gameTemplate(const std::string& name);
    ContentFixture& gameRecord(const std::string& name);

    std::string dir() const { return (temp_.path() / "content").string(); }
    std::string dataDir() const { return (temp_.path() / "data").string(); }

private:
    void writeSceneList();
    TempDir temp_;
    std::vector<std::string> scenes_;
};

} // namespace testing_support
