#pragma once
// Content on disk: the scene list, templates (copied at run time), shared
// records (one instance per run), sounds and animation clips.
//
// content/scenes.json  {"scenes": ["content/scene/boot.scene", ...]}
//   Stored paths have the 14-character folder "content/scene/" and the
//   6-character extension ".scene"; a scene's name is what lies between.
// content/template/<name>.json  one object tree (same format as a scene object)
// content/record/<name>.json    {"type": "Common", ...fields}
// content/sound/<name>.wav, content/anim/<name>.json
// content/material/<name>.json  {"sprite": name, "color": [r, g, b, a], "textureScale": [x, y]}

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/content/fields.hpp"

namespace host {

/// A content error names the file and the field (or object) it is about.
class ContentError : public std::runtime_error {
public:
    ContentError(const std::string& file, const std::string& where, const std::string& message);
    const std::string& file() const { return file_; }
    const std::string& where() const { return where_; }
    const std::string& message() const { return message_; }

private:
    std::string file_, where_, message_;
};

/// Deepest nesting of arrays and objects a content file may have. The shipped files nest about
/// 15 deep; 64 levels of children need about 135. Deeper files are refused before parsing, so
/// that nothing that walks a document (loading, scanning for a component type) can run out of
/// stack on it.
constexpr int kMaxJsonDepth = 256;

/// Reads and parses one content file. Every fault (missing, not JSON, a number the reader cannot
/// hold, nesting past kMaxJsonDepth) is a ContentError naming `shown`, the file as the player
/// knows it ("content/scene/level01.scene").
nlohmann::json readContentJson(const std::string& path, const std::string& shown);
/// The same for a file's bytes already read.
nlohmann::json parseContentJson(const std::string& text, const std::string& shown);

/// Runs `read` over a document of `file`, turning any JSON library error that escapes it (a
/// value of the wrong type read without a check) into a ContentError naming the file.
template <class F> auto withJsonErrorsNamed(const std::string& file, F&& read) {
    try {
        return read();
    } catch (const nlohmann::json::exception& e) {
        throw ContentError(file, "document", std::string("cannot be read: ") + e.what());
    }
}

struct SceneEntry {
    std::string storedPath; // as written in scenes.json
    std::string name;
};

struct SoundClip {
    std::string name;
    std::string path;
    double seconds = 0.0;
};

struct AnimationKey {
    float time = 0.0f;
    float values[2] = {0.0f, 0.0f};
};

struct AnimationEventKey {
    float time = 0.0f;
    std::string method;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f; // seconds
    bool loop = false;
    std::vector<AnimationKey> position; // local x, y
    std::vector<AnimationKey> scale;    // x, y
    std::vector<AnimationKey> alpha;    // values[0]
    std::vector<AnimationEventKey> events;
};

class ContentLibrary {
public:
    explicit ContentLibrary(std::string contentDir);
    ~ContentLibrary();

    const std::string& dir() const { return dir_; }

    /// Reads content/scenes.json. Throws ContentError.
    void loadSceneList();
    const std::vector<SceneEntry>& scenes() const { return scenes_; }
    int sceneIndex(const std::string& name) const; // -1 when absent
    /// File system path of a stored scene path.
    std::string resolveStored(const std::string& storedPath) const;
    /// Names of the scenes of the list that contain a component of this type, in list order
    /// (scanned once per type).
    const std::vector<std::string>& scenesContaining(const std::string& typeName);
    int countScenesContaining(const std::string& typeName);

    /// Throws ContentError (file and field) for a missing or broken asset.
    Prefab prefab(const std::string& name);
    std::shared_ptr<Record> record(const std::string& name, std::type_index expected);
    SoundClipPtr sound(const std::string& name);
    AnimationClipPtr animation(const std::string& name);
    MaterialPtr material(const std::string& name);

    /// Records already created in this run (for the state dump).
    const std::map<std::string, std::shared_ptr<Record>>& records() const { return records_; }

    /// What has been read from templates, materials and animation clips, and the scans of the
    /// scene list: a reload takes it away so that the files are read again, and gives it back
    /// when what it read anew is broken (the running level goes on with what it had).
    struct ReadFiles {
        std::map<std::string, Prefab> prefabs;
        std::map<std::string, AnimationClipPtr> animations;
        std::map<std::string, MaterialPtr> materials;
        std::map<std::string, std::vector<std::string>> scenesWith;
    };
    ReadFiles forgetReadFiles();
    void restoreReadFiles(ReadFiles files);
    /// Reads a record's file again into the run's shared instance, so that every holder sees
    /// it. Records carry the run's state as well (finished levels, switches set from the
    /// settings), so only the top-level fields whose value in the file changed since it was
    /// last read are set. Returns the content error ("" when applied, or when the record has
    /// not been read in this run); a broken file changes nothing.
    std::string rereadRecord(const std::string& name);

private:
    std::shared_ptr<Record> readRecord(const nlohmann::json& doc, const std::string& shown);

    std::string dir_;
    std::vector<SceneEntry> scenes_;
    std::map<std::string, Prefab> prefabs_;
    std::map<std::string, std::shared_ptr<Record>> records_;
    std::map<std::string, nlohmann::json> recordFiles_; // each record's file as last applied
    std::map<std::string, SoundClipPtr> sounds_;
    std::map<std::string, AnimationClipPtr> animations_;
    std::map<std::string, MaterialPtr> materials_;
    std::map<std::string, std::vector<std::string>> scenesWith_;
    std::vector<std::string> loadingPrefabs_; // cycle detection
};

} // namespace host
