/*
 * Turns the files of the content folder into the objects the game works with, reporting bad
 * content as a ContentError that names the file and the place in it. JSON text passes a nesting
 * check and the parser before a loader looks at its fields; WAV clips go through readWavInfo
 * instead. The by-name loaders try a map first and fill it on a miss, so callers asking for the
 * same name share one object. A record is filled by its own visit() asking a RecordReader for
 * fields, after which finish() catches names nobody asked for. For a reload, forgetReadFiles and
 * restoreReadFiles swap out templates, animations, materials and scene scans, while records stay
 * in place and rereadRecord updates them. loadSceneList has to run before scene lookups and scans
 * can find anything.
 */
#include "host/content/content_library.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/audio/wav.hpp"
#include "host/content/scene_builder.hpp"
#include "host/content/template_asset.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/material.hpp"
#include "host/loop/engine.hpp"

namespace host {

using nlohmann::json;

namespace {

// Both lengths must match the literals that loadSceneList compares against, since the scene name
// is cut out by these counts.
constexpr size_t kScenePrefix = 14; // "content/scene/"
constexpr size_t kSceneSuffix = 6;  // ".scene"

// The deepest nesting of arrays and objects in `text`, stopping at the first level past the
// limit (with the line it starts on). Brackets inside strings do not count.
int nestingPastLimit(const std::string& text, int limit, int& line) {
    // The result is 0 when the text stays within the limit, otherwise limit + 1: with limit 2,
    // "[[[" gives 3 at its third bracket. `line` means something to the caller only in that second
    // case.
    int depth = 0;
    bool inString = false;
    line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') ++line;
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and expose the brackets behind it to the count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return depth;
        } else if (c == ']' || c == '}') {
            // A stray closer can take the depth below zero. That needs no check here, because
            // json::parse stops with an error at the same character.
            --depth;
        }
    }
    return 0;
}

// Whether any object of the document has "type": typeName. Walks with its own stack: the scanned
// scenes are not being loaded, and their shape has not been checked.
bool containsType(const json& doc, const std::string& typeName) {
    // The stack holds pointers into `doc`, so nothing is copied. Objects come off it in no
    // particular document order, which does not matter for a yes or no answer.
    std::vector<const json*> stack{&doc};
    while (!stack.empty()) {
        const json& j = *stack.back();
        stack.pop_back();
        if (j.is_object()) {
            auto it = j.find("type");
            // "type" may be missing or hold something other than a string in an unchecked file;
            // testing for a string first keeps get_ref from throwing.
            if (it != j.end() && it->is_string() && it->get_ref<const std::string&>() == typeName)
                return true;
            for (const json& v : j)
                if (v.is_structured()) stack.push_back(&v);
        } else if (j.is_array()) {
            for (const json& v : j)
                if (v.is_structured()) stack.push_back(&v);
        }
    }
    return false;
}

// A number of a record field as a float, or an error naming the field.
float recordFloat(const json& j, const std::string& file, const std::string& where) {
    // The range is checked while the value is still a double, because converting a double beyond
    // the float range is undefined. 1e39 is refused here, as the largest float is about 3.4e38.
    if (!j.is_number()) throw ContentError(file, where, "expected a number");
    double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max())
        throw ContentError(file, where, "number out of range");
    return static_cast<float>(d);
}

// Reads the fields of a record from its file; records hold plain values and arrays of rows of
// plain values. A row reader names its fields after the row: "dataArray[2].scenename".
class RecordReader final : public Fields {
public:
    // An empty prefix marks the reader of the whole record; rows() passes one such as
    // "dataArray[2]." for a row.
    RecordReader(const json& obj, std::string file, std::string rowPrefix = {})
        : obj_(obj), file_(std::move(file)), prefix_(std::move(rowPrefix)) {}
    // To be called after the visit, when used_ holds every name that was asked for. A leftover key
    // is an error, so a misspelt field is reported instead of silently keeping its default. "type"
    // is excused at the top level, where readRecord consumes it, but not inside a row.
    void finish() {
        for (auto& [key, v] : obj_.items())
            if ((key != "type" || !prefix_.empty()) && !used_.count(key))
                throw ContentError(file_, "field \"" + prefix_ + key + "\"", "unknown field");
    }
    void field(const char* n, bool& v) override {
        // A field missing from the file leaves `v` as it was: the record's default on a first
        // read, the running value when rereadRecord passes only the changed fields. The other
        // overloads that read values do the same.
        if (auto* j = get(n)) {
            if (!j->is_boolean()) fail(n, "expected a boolean");
            v = j->get<bool>();
        }
    }
    void field(const char* n, int32_t& v) override {
        if (auto* j = get(n)) {
            if (!j->is_number_integer()) fail(n, "expected an integer");
            // An unsigned value above the int64 range would wrap when read as signed:
            // 18446744073709551615 would turn into -1 and pass the check below. Pinning it to the
            // int64 maximum makes that check refuse it.
            int64_t x = j->is_number_unsigned() &&
                                j->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())
                            ? std::numeric_limits<int64_t>::max()
                            : j->get<int64_t>();
            if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
                fail(n, "integer out of the 32-bit range");
            v = static_cast<int32_t>(x);
        }
    }
    void field(const char* n, float& v) override {
        if (auto* j = get(n)) {
            v = recordFloat(*j, file_, "field \"" + prefix_ + n + "\"");
        }
    }
    void field(const char* n, std::string& v) override {
        if (auto* j = get(n)) {
            if (!j->is_string()) fail(n, "expected a string");
            v = j->get<std::string>();
        }
    }
    // Types a record cannot hold are an error only when the file gives the field; a record may
    // still declare such a member and leave it out of the file.
    void field(const char* n, Vec2&) override { unsupported(n); }
    void field(const char* n, Vec3&) override { unsupported(n); }
    void field(const char* n, Color&) override { unsupported(n); }
    void field(const char* n, std::vector<bool>& v) override {
        if (auto* j = get(n)) {
            if (!j->is_array()) fail(n, "expected an array of booleans");
            // The file's array replaces the old contents. Without the clear, rereadRecord would
            // append to the values the shared record already holds.
            v.clear();
            for (auto& e : *j) {
                if (!e.is_boolean()) fail(n, "expected an array of booleans");
                v.push_back(e.get<bool>());
            }
        }
    }
    void field(const char* n, std::vector<float>&) override { unsupported(n); }
    void field(const char* n, std::vector<Vec2>&) override { unsupported(n); }
    void field(const char* n, std::vector<std::string>& v) override {
        if (auto* j = get(n)) {
            if (!j->is_array()) fail(n, "expected an array of strings");
            v.clear();
            for (auto& e : *j) {
                if (!e.is_string()) fail(n, "expected an array of strings");
                v.push_back(e.get<std::string>());
            }
        }
    }
    void field(const char* n, Ref<GameObject>&) override { unsupported(n); }
    void field(const char* n, std::vector<Ref<GameObject>>&) override { unsupported(n); }
    void field(const char* n, Prefab&) override { unsupported(n); }
    void field(const char* n, std::vector<Prefab>&) override { unsupported(n); }
    void field(const char* n, SoundClipPtr&) override { unsupported(n); }
    void field(const char* n, std::vector<SoundClipPtr>&) override { unsupported(n); }
    void field(const char* n, AnimationClipPtr&) override { unsupported(n); }
    void field(const char* n, MaterialPtr&) override { unsupported(n); }
    void field(const char* n, std::vector<MethodBinding>&) override { unsupported(n); }
    // Lets a record's visit() state rules of its own; a broken one is reported in the same form as
    // a wrongly typed field.
    void require(bool ok, const char* n, const char* message) override {
        if (!ok) fail(n, message);
    }

protected:
    void componentRef(const char* n, Ref<Component>&, std::type_index,
                      bool (*)(Component*)) override {
        unsupported(n);
    }
    void record(const char* n, std::shared_ptr<Record>&, std::type_index) override {
        unsupported(n);
    }
    void enumeration(const char* n, int&,
                     const std::vector<std::pair<std::string, int>>&) override {
        unsupported(n);
    }
    void rows(const char* n, const std::function<void(size_t)>& resize,
              const std::function<void(size_t, Fields&)>& visitRow) override {
        // The rows are sized to the file's array before the first is visited, so visitRow can rely
        // on index i existing. An absent field returns before the resize and leaves the rows
        // alone.
        const json* j = get(n);
        if (!j) return;
        if (!j->is_array()) fail(n, "expected an array of row objects");
        resize(j->size());
        for (size_t i = 0; i < j->size(); ++i) {
            std::string row = prefix_ + n + "[" + std::to_string(i) + "]";
            if (!(*j)[i].is_object())
                throw ContentError(file_, "field \"" + row + "\"", "expected a row object");
            // Each row gets a reader of its own, with its own set of used names, so an unknown
            // field in row 2 is caught even if another row or the record itself has a field of
            // that name. Prefixes add up, so a nested row reads like "a[0].b[1].c".
            RecordReader reader((*j)[i], file_, row + ".");
            visitRow(i, reader);
            reader.finish();
        }
    }

private:
    const json* get(const char* n) {
        // The name is noted even when the file lacks it; finish() looks only at keys that are
        // present, so the extra entry has no effect.
        used_.insert(n);
        auto it = obj_.find(n);
        return it == obj_.end() ? nullptr : &*it;
    }
    [[noreturn]] void fail(const char* n, const std::string& m) {
        throw ContentError(file_, "field \"" + prefix_ + n + "\"", m);
    }
    void unsupported(const char* n) {
        // Presence is tested before the name is marked as used, so the file's author reads that
        // the kind of field is not allowed, not that the field is unknown.
        if (obj_.contains(n)) fail(n, "records hold plain values only");
        used_.insert(n);
    }
    // Held by reference, so the document must outlive the reader; the rows' readers point into the
    // same document.
    const json& obj_;
    std::string file_;
    std::string prefix_;
    std::set<std::string> used_;
};

} // namespace

// what() becomes one line such as "content/scenes.json: scenes[0]: expected a stored scene path",
// while the three parts are also kept apart for the accessors.
ContentError::ContentError(const std::string& file, const std::string& where,
                           const std::string& message)
    : std::runtime_error(file + ": " + where + ": " + message), file_(file), where_(where),
      message_(message) {}

// `path` is what gets opened and `shown` is what errors print. Binary mode hands the bytes over
// unchanged on every platform. An empty file yields empty text, which the parser then refuses.
json readContentJson(const std::string& path, const std::string& shown) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(shown, "file", "cannot be opened");
    std::stringstream ss;
    ss << in.rdbuf();
    return parseContentJson(ss.str(), shown);
}

json parseContentJson(const std::string& text, const std::string& shown) {
    int line = 0;
    // This has to come before the parse to keep the depth limit ahead of any work on the document.
    // Level 256 still passes; the bracket opening level 257 is refused, and `line` is where it
    // stands.
    if (nestingPastLimit(text, kMaxJsonDepth, line) > 0)
        throw ContentError(shown, "file",
                           "nests arrays and objects deeper than " + std::to_string(kMaxJsonDepth) +
                               " levels (from line " + std::to_string(line) + ")");
    // parse_error derives from json::exception, so its handler must stay first or syntax errors
    // would get the general wording.
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw ContentError(shown, "file", std::string("is not valid JSON: ") + e.what());
    } catch (const json::exception& e) {
        // A number too large for a double, an invalid string encoding, ...
        throw ContentError(shown, "file", std::string("cannot be read: ") + e.what());
    }
}

ContentLibrary::ContentLibrary(std::string contentDir) : dir_(std::move(contentDir)) {}
ContentLibrary::~ContentLibrary() = default;

// Rebuilds scenes_ from the file, in file order, which is also the order of the indices sceneIndex
// returns. The old list is dropped only once the document is known to hold an array. Scans already
// cached in scenesWith_ are not touched here; forgetReadFiles empties those.
void ContentLibrary::loadSceneList() {
    const std::string shown = "content/scenes.json";
    json doc = readContentJson(dir_ + "/scenes.json", shown);
    if (!doc.is_object() || !doc.contains("scenes") || !doc.at("scenes").is_array())
        throw ContentError(shown, "field \"scenes\"", "expected an array of scene paths");
    scenes_.clear();
    const json& list = doc.at("scenes");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        std::string where = "scenes[" + std::to_string(i) + "]";
        if (!e.is_string()) throw ContentError(shown, where, "expected a stored scene path");
        std::string p = e.get<std::string>();
        // The size test demands more than 14 + 6 = 20 characters, which guarantees a name of at
        // least one character and keeps the subtraction below from wrapping. rfind with position 0
        // is a plain "starts with" test.
        if (p.size() <= kScenePrefix + kSceneSuffix || p.rfind("content/scene/", 0) != 0 ||
            p.compare(p.size() - kSceneSuffix, kSceneSuffix, ".scene") != 0)
            throw ContentError(shown, where,
                               "expected \"content/scene/<name>.scene\", got \"" + p + "\"");
        // "content/scene/boot.scene" has 24 characters, so this takes 24 - 14 - 6 = 4 of them from
        // offset 14: "boot".
        std::string name = p.substr(kScenePrefix, p.size() - kScenePrefix - kSceneSuffix);
        if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
            throw ContentError(shown, where, "scene files live directly in content/scene/");
        // Only the entries accepted so far are searched, so of two equal names the second is
        // reported. Names must be unique because sceneIndex returns the first match.
        if (sceneIndex(name) >= 0)
            throw ContentError(shown, where, "scene \"" + name + "\" listed twice");
        scenes_.push_back(SceneEntry{p, name});
    }
    if (scenes_.empty()) throw ContentError(shown, "field \"scenes\"", "the scene list is empty");
}

int ContentLibrary::sceneIndex(const std::string& name) const {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Drops the first 8 characters without checking them, so "content/scene/boot.scene" becomes
// "/scene/boot.scene" under dir_. The caller must pass a path that starts with "content/"; those
// in scenes_ were checked by loadSceneList.
std::string ContentLibrary::resolveStored(const std::string& storedPath) const {
    // Stored paths start with "content/", the folder this library reads.
    return dir_ + "/" + storedPath.substr(std::string("content/").size());
}

// The first call for a type reads and parses the listed scenes one after another; later calls
// answer from scenesWith_. The returned reference points into a std::map, so scanning further
// types does not invalidate it. A scene that cannot be read is left out, and that answer is kept
// until the cache is emptied.
const std::vector<std::string>& ContentLibrary::scenesContaining(const std::string& typeName) {
    auto it = scenesWith_.find(typeName);
    if (it != scenesWith_.end()) return it->second;
    std::vector<std::string> names;
    for (const SceneEntry& e : scenes_) {
        try {
            if (containsType(readContentJson(resolveStored(e.storedPath), e.storedPath), typeName))
                names.push_back(e.name);
        } catch (const ContentError&) {
            // A broken scene reports its own error when it is loaded.
        }
    }
    // An empty result is stored too, so a type that no scene uses is not scanned for again.
    return scenesWith_[typeName] = std::move(names);
}

int ContentLibrary::countScenesContaining(const std::string& typeName) {
    return static_cast<int>(scenesContaining(typeName).size());
}

// Returns the template's cached description, reading it on first use. What is cached is the JSON
// with its name and file; the object tree built below serves to check it, so a broken template
// fails here and not when it is first copied.
Prefab ContentLibrary::prefab(const std::string& name) {
    auto it = prefabs_.find(name);
    if (it != prefabs_.end()) return it->second;
    std::string shown = "content/template/" + name + ".json";
    auto asset = std::make_shared<TemplateAsset>();
    asset->name = name;
    asset->file = shown;
    asset->root = readContentJson(dir_ + "/template/" + name + ".json", shown);
    // Cache before checking so that a template may refer to itself.
    prefabs_[name] = asset;
    // The trial build needs a current engine, as the pointer is dereferenced unchecked. It may
    // come back into prefab() for templates named inside this one, and a template naming itself
    // then finds the entry stored above instead of recursing without end. That entry has no
    // rotation set yet at that point.
    try {
        Engine* engine = Engine::current();
        Staging staging;
        GameObject* root = SceneBuilder(*engine, *this).buildTemplate(*asset, staging);
        // Read back from the checked copy: the file's own number may not fit a float.
        if (asset->root.contains("rotation")) asset->rotation = root->localRotation();
    } catch (...) {
        // The entry went in before it was checked, so it has to come out on failure. Otherwise the
        // next call would return the broken template as if it had passed.
        prefabs_.erase(name);
        throw;
    }
    return asset;
}

// Hands out one shared instance per name, so a change made through one holder is seen by the
// others. The type is compared on every call, not just the first, because different callers may
// expect different types of the same name.
std::shared_ptr<Record> ContentLibrary::record(const std::string& name, std::type_index expected) {
    std::string shown = "content/record/" + name + ".json";
    auto it = records_.find(name);
    if (it == records_.end()) {
        json doc = readContentJson(dir_ + "/record/" + name + ".json", shown);
        std::shared_ptr<Record> rec = readRecord(doc, shown);
        // The document is kept because rereadRecord compares the new file against it. Both maps
        // are filled after readRecord has succeeded, so a broken file leaves no entry and is read
        // again on the next request.
        recordFiles_[name] = std::move(doc);
        it = records_.emplace(name, rec).first;
    }
    Record& r = *it->second;
    // The types must be identical: a record of a type derived from `expected` is refused as well.
    if (std::type_index(typeid(r)) != expected)
        throw ContentError(shown, "field \"type\"",
                           "is a " + types().nameOf(std::type_index(typeid(r))) + ", expected a " +
                               types().nameOf(expected));
    return it->second;
}

// The "type" field selects the factory that makes an empty record, and the record's visit() then
// pulls its fields from the reader. Any fault throws, so a half-filled record is never returned.
// Nothing is cached here, which lets rereadRecord use it as a trial read.
std::shared_ptr<Record> ContentLibrary::readRecord(const json& doc, const std::string& shown) {
    if (!doc.is_object() || !doc.contains("type") || !doc.at("type").is_string())
        throw ContentError(shown, "field \"type\"", "expected the record type name");
    const RecordType* type = types().findRecord(doc.at("type").get<std::string>());
    if (!type) throw ContentError(shown, "field \"type\"", "unknown record type");
    std::shared_ptr<Record> rec = type->make();
    withJsonErrorsNamed(shown, [&] {
        RecordReader reader(doc, shown);
        rec->visit(reader);
        reader.finish();
    });
    return rec;
}

// Works in two passes: the file is first read in full into a throwaway record, then the changed
// fields are applied to the shared one. Since the first pass throws before the shared record is
// touched, a bad value in the file cannot leave it half updated.
std::string ContentLibrary::rereadRecord(const std::string& name) {
    auto it = records_.find(name);
    if (it == records_.end()) return {};
    std::string shown = "content/record/" + name + ".json";
    try {
        json doc = readContentJson(dir_ + "/record/" + name + ".json", shown);
        // The whole file is checked on a fresh instance first.
        std::shared_ptr<Record> fresh = readRecord(doc, shown);
        const Record& freshRecord = *fresh;
        Record& shared = *it->second;
        std::type_index freshType(typeid(freshRecord));
        // Holders have pointers to the existing instance, which cannot change its type in place,
        // so a different type is refused.
        if (freshType != std::type_index(typeid(shared)))
            throw ContentError(shown, "field \"type\"",
                               "is now a " + types().nameOf(freshType) +
                                   "; a record keeps its type while the game runs");
        const json& before = recordFiles_[name];
        json changed = json::object();
        // Compares top-level values as whole JSON values. If the file went from {"a": 1, "b": 2}
        // to {"a": 1, "b": 3}, only b is applied and a keeps whatever the run has made of it. One
        // changed row brings in its whole array. A field removed from the file is not in
        // `changed`, so the shared record keeps its current value.
        for (auto& [key, value] : doc.items())
            if (key != "type" && (!before.contains(key) || before.at(key) != value))
                changed[key] = value;
        // No finish() is needed, as the trial read has already refused unknown names.
        withJsonErrorsNamed(shown, [&] {
            RecordReader reader(changed, shown);
            shared.visit(reader);
        });
        // Comes last, so that the next reread compares with what was really applied. `before`
        // refers to this same entry and must not be used past this point.
        recordFiles_[name] = std::move(doc);
    } catch (const ContentError& e) {
        return e.what();
    }
    return {};
}

// The caller owns the returned maps and can pass them to restoreReadFiles. Records, sounds and the
// scene list stay in the library.
ContentLibrary::ReadFiles ContentLibrary::forgetReadFiles() {
    ReadFiles files{std::move(prefabs_), std::move(animations_), std::move(materials_),
                    std::move(scenesWith_)};
    // A moved-from map is valid, but its contents are unspecified, so the clears are what
    // guarantees that the files are read again.
    prefabs_.clear();
    animations_.clear();
    materials_.clear();
    scenesWith_.clear();
    return files;
}

// Replaces the four maps outright: whatever was read since forgetReadFiles is dropped, not merged.
void ContentLibrary::restoreReadFiles(ReadFiles files) {
    prefabs_ = std::move(files.prefabs);
    animations_ = std::move(files.animations);
    materials_ = std::move(files.materials);
    scenesWith_ = std::move(files.scenesWith);
}

// Takes the clip's length from the WAV headers and keeps the file path; no samples are loaded.
// forgetReadFiles leaves sounds alone, so a clip once read stays cached as long as the library
// lives.
SoundClipPtr ContentLibrary::sound(const std::string& name) {
    auto it = sounds_.find(name);
    if (it != sounds_.end()) return it->second;
    std::string shown = "content/sound/" + name + ".wav";
    std::string path = dir_ + "/sound/" + name + ".wav";
    std::string error;
    auto info = readWavInfo(path, &error);
    if (!info) throw ContentError(shown, "file", error.empty() ? "not a readable WAV file" : error);
    auto clip = std::make_shared<SoundClip>();
    clip->name = name;
    clip->path = path;
    clip->seconds = info->seconds;
    sounds_[name] = clip;
    return clip;
}

// Checks the whole file before the clip enters the cache, so a broken animation is read again on
// the next request. Unknown top-level fields are refused first, then length, loop, the three key
// tracks and the events are read.
AnimationClipPtr ContentLibrary::animation(const std::string& name) {
    auto it = animations_.find(name);
    if (it != animations_.end()) return it->second;
    std::string shown = "content/anim/" + name + ".json";
    json doc = readContentJson(dir_ + "/anim/" + name + ".json", shown);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    auto at = [](const std::string& field) { return "field \"" + field + "\""; };
    // A clip plays through its keys by subtracting its length from the play time, so a length
    // too small to move a float would never finish a frame.
    constexpr double kMinLength = 1e-3; // seconds
    constexpr double kMaxTime = 1e6;    // seconds, for the length and every key time
    // Shared by the length, key times and event times: accepts 0 to 1000000 and leaves the wording
    // of the rule to the caller. The bounds are tested on the double, so the narrowing to float
    // cannot overflow.
    auto seconds = [&](const json& j, const std::string& field, const char* rule) {
        if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() < 0.0 ||
            j.get<double>() > kMaxTime)
            throw ContentError(shown, at(field), rule);
        return static_cast<float>(j.get<double>());
    };
    if (!doc.is_object()) throw ContentError(shown, "document", "expected a JSON object");
    for (auto& [key, v] : doc.items())
        if (key != "length" && key != "loop" && key != "position" && key != "scale" &&
            key != "alpha" && key != "events")
            throw ContentError(shown, at(key), "unknown field");
    auto length = doc.find("length");
    const char* lengthRule = "expected a number of seconds from 0.001 to 1000000";
    if (length == doc.end()) throw ContentError(shown, at("length"), lengthRule);
    clip->length = seconds(*length, "length", lengthRule);
    // The float is compared with a double here. 0.001 becomes about 0.00100000005 as a float, just
    // above the limit, so the smallest length the message allows does pass.
    if (clip->length < kMinLength) throw ContentError(shown, at("length"), lengthRule);
    if (auto loop = doc.find("loop"); loop != doc.end()) {
        if (!loop->is_boolean()) throw ContentError(shown, at("loop"), "expected a boolean");
        clip->loop = loop->get<bool>();
    }
    // Reads one track. `values` is the count of numbers after the time, so position and scale take
    // [time, x, y] and alpha takes [time, value]. A missing track leaves `out` empty.
    auto keys = [&](const char* field, size_t values, std::vector<AnimationKey>& out) {
        auto found = doc.find(field);
        if (found == doc.end()) return;
        const json& arr = *found;
        if (!arr.is_array()) throw ContentError(shown, at(field), "expected an array");
        const std::string shape =
            "each key is [time, " + std::string(values == 2 ? "x, y]" : "value]");
        float last = 0.0f;
        for (size_t n = 0; n < arr.size(); ++n) {
            const json& k = arr[n];
            std::string where = std::string(field) + "[" + std::to_string(n) + "]";
            if (!k.is_array() || k.size() != values + 1)
                throw ContentError(shown, at(where), shape);
            AnimationKey key;
            key.time = seconds(k[0], where, "a key's time is a number of seconds from 0");
            // Equal times are allowed, which permits a jump: 0, 0.5, 0.5 passes, while 0.5
            // followed by 0.4 is refused.
            if (key.time < last)
                throw ContentError(shown, at(where), "key times must not decrease");
            last = key.time;
            // Fills one or two slots; for alpha, values[1] keeps its default of 0.
            for (size_t i = 0; i < values; ++i)
                key.values[i] = recordFloat(k[i + 1], shown, at(where));
            out.push_back(key);
        }
    };
    keys("position", 2, clip->position);
    keys("scale", 2, clip->scale);
    keys("alpha", 1, clip->alpha);
    if (auto events = doc.find("events"); events != doc.end()) {
        if (!events->is_array()) throw ContentError(shown, at("events"), "expected an array");
        for (size_t n = 0; n < events->size(); ++n) {
            const json& e = (*events)[n];
            std::string where = "events[" + std::to_string(n) + "]";
            if (!e.is_object() || !e.contains("time") || !e.contains("method") ||
                !e.at("method").is_string())
                throw ContentError(shown, at(where),
                                   "each event is {\"time\": s, \"method\": name}");
            float time = seconds(e.at("time"), where + ".time",
                                 "an event's time is a number of seconds from 0");
            // Events stay in the order of the file; unlike the keys, their times are not compared
            // with one another.
            clip->events.push_back(AnimationEventKey{time, e.at("method").get<std::string>()});
        }
    }
    animations_[name] = clip;
    return clip;
}

// Fields left out of the file keep the defaults of Material. As with animations, the result is
// cached only after every check has passed.
MaterialPtr ContentLibrary::material(const std::string& name) {
    auto it = materials_.find(name);
    if (it != materials_.end()) return it->second;
    std::string shown = "content/material/" + name + ".json";
    json doc = readContentJson(dir_ + "/material/" + name + ".json", shown);
    auto at = [](const std::string& field) { return "field \"" + field + "\""; };
    if (!doc.is_object()) throw ContentError(shown, "document", "expected a JSON object");
    for (auto& [key, v] : doc.items())
        if (key != "sprite" && key != "color" && key != "textureScale")
            throw ContentError(shown, at(key), "unknown field");
    auto mat = std::make_shared<Material>();
    mat->name = name;
    if (auto sprite = doc.find("sprite"); sprite != doc.end()) {
        if (!sprite->is_string()) throw ContentError(shown, at("sprite"), "expected a sprite name");
        mat->sprite = sprite->get<std::string>();
        namespace fs = std::filesystem;
        // With an error code the file tests do not throw: a file system error counts as "not
        // found" and ends in the ContentError below. The test for an empty name comes first, so
        // that a file called just ".svg" is never looked for.
        std::error_code ec;
        bool found = !mat->sprite.empty() &&
                     (fs::is_regular_file(dir_ + "/sprite/" + mat->sprite + ".svg", ec) ||
                      fs::is_regular_file(dir_ + "/sprite/" + mat->sprite + ".png", ec));
        if (!found)
            throw ContentError(shown, at("sprite"),
                               "no content/sprite/" + mat->sprite + ".svg or .png");
    }
    if (auto color = doc.find("color"); color != doc.end()) {
        const char* rule = "expected a colour [r, g, b(, a)] in 0..1";
        if (!color->is_array() || (color->size() != 3 && color->size() != 4))
            throw ContentError(shown, at("color"), rule);
        // Starts from opaque white so that a three-number colour gets alpha 1: [0.5, 0, 0] becomes
        // (0.5, 0, 0, 1).
        float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (size_t i = 0; i < color->size(); ++i) {
            c[i] = recordFloat((*color)[i], shown, at("color"));
            if (c[i] < 0.0f || c[i] > 1.0f) throw ContentError(shown, at("color"), rule);
        }
        mat->color = Color{c[0], c[1], c[2], c[3]};
    }
    if (auto scale = doc.find("textureScale"); scale != doc.end()) {
        const char* rule = "expected [x, y], each greater than 0 and at most 10000";
        if (!scale->is_array() || scale->size() != 2)
            throw ContentError(shown, at("textureScale"), rule);
        float x = recordFloat((*scale)[0], shown, at("textureScale"));
        float y = recordFloat((*scale)[1], shown, at("textureScale"));
        // Tested after the conversion to float, so a number such as 1e-60, which becomes 0 as a
        // float, is refused along with a plain 0. Exactly 10000 is accepted.
        if (!(x > 0.0f && x <= 1e4f && y > 0.0f && y <= 1e4f))
            throw ContentError(shown, at("textureScale"), rule);
        mat->textureScale = {x, y};
    }
    materials_[name] = mat;
    return mat;
}

} // namespace host
