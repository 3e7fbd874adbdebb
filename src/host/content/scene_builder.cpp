/*
 * Turns the JSON of a scene or a template into a linked tree of objects with configured
 * components, in two passes. buildObject walks the JSON recursively, creates objects and
 * components, and queues a Pending entry for each component; resolve then runs each component's
 * visit against a JsonFieldReader. The delay lets a reference name an object that comes later in
 * the document, because the whole tree exists before the first path is looked up. References
 * resolve within a Container, and entering a template instance switches to a fresh one. Bad input
 * throws ContentError with the file and the place, which ends the build. The caller's Staging owns
 * the objects; parent, child and root links are raw pointers.
 */
#include "host/content/scene_builder.hpp"

#include <cctype>
#include <limits>
#include <set>
#include <sstream>

#include "host/content/content_library.hpp"
#include "host/content/template_asset.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/material.hpp"
#include "host/loop/engine.hpp"

namespace host {

using nlohmann::json;

// Objects of one scene file or one template copy: references resolve among them.
// Roots keep the name they have in their file, so an instance renamed by its scene still
// resolves the template's own paths.
struct SceneBuilder::Container {
    // The name is a copy taken when the root is registered, so a later change to GameObject::name
    // doesn't affect lookups. A template whose root is "Enemy", placed in a scene as "Boss", is
    // listed as "Enemy" in its own container and as "Boss" in the scene's, both pointing to the
    // same object.
    std::vector<std::pair<std::string, GameObject*>> roots;
};

// A component that is attached to its object but whose fields are still unread. It is queued by
// buildObject and consumed by resolve.
struct SceneBuilder::Pending {
    Component* component;
    const json* fields; // points into a document that outlives the build
    // Shared ownership keeps the container of a template instance alive after the buildObject call
    // that created it has returned. Its roots are filled in after this entry is queued, which is
    // fine because they are first read in resolve.
    std::shared_ptr<Container> container;
    // For a component that came from a template, the template's file and not that of the scene
    // placing it, so errors point at the JSON that has to be edited.
    std::string file;
    std::string where;
};

namespace {

std::string typeOf(const json& j) {
    switch (j.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "an integer";
    case json::value_t::number_float:
        return "a number";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    default:
        return "something else";
    }
}

// Accepts integers as well as floats. The range is checked on the double because converting a
// value beyond the float range is undefined; 1e39, for instance, fits a double but is refused
// here.
float readFloat(const json& j, const std::string& file, const std::string& where) {
    if (!j.is_number()) throw ContentError(file, where, "expected a number, got " + typeOf(j));
    double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max())
        throw ContentError(file, where, "number out of range");
    return static_cast<float>(d);
}

// Reads two or three numbers, with defaultZ standing in for a missing third. The default depends
// on the use: a position [4, 5] becomes (4, 5, 0), while a scale [2, 2] becomes (2, 2, 1), so that
// leaving out z doesn't flatten the object.
Vec3 readVec(const json& j, size_t minCount, const std::string& file, const std::string& where,
             float defaultZ) {
    // minCount must be at least 2, since elements 0 and 1 are read below without a further check.
    if (!j.is_array() || j.size() < minCount || j.size() > 3)
        throw ContentError(file, where,
                           "expected an array of " + std::to_string(minCount) +
                               (minCount == 2 ? " or 3" : "") + " numbers, got " + typeOf(j));
    Vec3 v{0, 0, defaultZ};
    v.x = readFloat(j[0], file, where);
    v.y = readFloat(j[1], file, where);
    if (j.size() == 3) v.z = readFloat(j[2], file, where);
    return v;
}

Vec2 readVec2(const json& j, const std::string& file, const std::string& where) {
    if (!j.is_array() || j.size() != 2)
        throw ContentError(file, where, "expected an array of 2 numbers, got " + typeOf(j));
    return {readFloat(j[0], file, where), readFloat(j[1], file, where)};
}

// Takes either a hex string or an array of 3 or 4 numbers. "#FF8000" gives r = 255/255 = 1, g =
// 128/255, about 0.5, b = 0 and alpha 1.
Color readColor(const json& j, const std::string& file, const std::string& where) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Length and digits are checked before any conversion, because std::stoi would also accept
        // a sign or leading space and would throw its own exception type on other text. The loop
        // starts at 1 to skip the '#', which is tested afterwards.
        bool digits = s.size() == 7 || s.size() == 9;
        for (size_t i = 1; digits && i < s.size(); ++i)
            digits = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
        if (digits && s[0] == '#') {
            auto hex = [&](size_t i) {
                return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
            };
            return Color{hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        }
        throw ContentError(file, where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw ContentError(file, where,
                           "expected a colour [r, g, b(, a)] in 0..1, got " + typeOf(j));
    Color c;
    c.r = readFloat(j[0], file, where);
    c.g = readFloat(j[1], file, where);
    c.b = readFloat(j[2], file, where);
    if (j.size() == 4) c.a = readFloat(j[3], file, where);
    // Numbers above 1 are rejected and not rescaled, so a colour written as [255, 128, 0] is an
    // error.
    for (float f : {c.r, c.g, c.b, c.a})
        if (f < 0.0f || f > 1.0f) throw ContentError(file, where, "colour values must lie in 0..1");
    return c;
}

using RootList = std::vector<std::pair<std::string, GameObject*>>;

// Follows a '/'-separated path from a root down through children. The first part is matched
// against the names stored in roots, later parts against the current names of child objects, so a
// renamed instance below a root is found under its new name. Returns null with error set when a
// part is missing or matches twice.
GameObject* findPath(const std::string& path, GameObject* self, const RootList& roots,
                     std::string& error) {
    // Stands for the object that owns the component being read; it works whatever that object is
    // called, even if its name is not unique.
    if (path == ".") return self;
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string part;
    // A trailing slash adds no part, so "A/B/" equals "A/B". A leading or doubled slash does add
    // an empty one, which then has to match an object with an empty name.
    while (std::getline(ss, part, '/'))
        parts.push_back(part);
    if (parts.empty() || path.empty()) {
        error = "empty reference";
        return nullptr;
    }
    // Looks at all candidates instead of stopping at the first match, so two siblings with the
    // same name are reported as ambiguous and the result never depends on their order.
    auto pick = [&](const std::vector<GameObject*>& candidates,
                    const std::string& name) -> GameObject* {
        GameObject* found = nullptr;
        for (GameObject* c : candidates) {
            if (c->name != name) continue;
            if (found) {
                error =
                    "reference \"" + path + "\" is ambiguous: two objects named \"" + name + "\"";
                return nullptr;
            }
            found = c;
        }
        if (!found && error.empty())
            error = "dangling reference \"" + path + "\": no object \"" + name + "\"";
        return found;
    };
    std::vector<GameObject*> rootObjects;
    GameObject* cur = nullptr;
    for (auto& [rootName, obj] : roots) {
        if (rootName != parts[0]) continue;
        if (cur) {
            error =
                "reference \"" + path + "\" is ambiguous: two objects named \"" + parts[0] + "\"";
            return nullptr;
        }
        cur = obj;
    }
    if (!cur) error = "dangling reference \"" + path + "\": no object \"" + parts[0] + "\"";
    // Stops as soon as a step fails; pick has set the error by then, naming the part that was not
    // found or was ambiguous.
    for (size_t i = 1; cur && i < parts.size(); ++i)
        cur = pick(cur->children(), parts[i]);
    return cur;
}

// Reads one component's fields from its JSON object.
class JsonFieldReader final : public Fields {
public:
    // Keeps references to obj and roots, so both must outlive the reader. resolve satisfies this
    // by using one reader per Pending entry, within a single loop step.
    JsonFieldReader(const json& obj, GameObject* self, const RootList& roots,
                    ContentLibrary& content, std::string file, std::string where)
        : obj_(obj), self_(self), roots_(roots), content_(content), file_(std::move(file)),
          where_(std::move(where)) {}

    // Must run after visit: it reports keys in the JSON that visit never asked for, which catches
    // misspelt field names that would otherwise silently leave a default in place. "type" and
    // "enabled" are skipped because buildObject has already read them.
    void finish() {
        for (auto& [key, value] : obj_.items()) {
            if (key == "type" || key == "enabled") continue;
            if (!used_.count(key)) throw ContentError(file_, at(key.c_str()), "unknown field");
        }
    }

    // As in the other overloads, a key that is absent leaves v untouched, so the value the
    // component was constructed with serves as its default.
    void field(const char* name, bool& v) override {
        if (const json* j = get(name)) {
            if (!j->is_boolean())
                throw ContentError(file_, at(name), "expected a boolean, got " + typeOf(*j));
            v = j->get<bool>();
        }
    }
    void field(const char* name, int32_t& v) override {
        if (const json* j = get(name)) {
            if (!j->is_number_integer())
                throw ContentError(file_, at(name), "expected an integer, got " + typeOf(*j));
            // Above the signed 64-bit range an unsigned number would wrap to a small one.
            int64_t x = j->is_number_unsigned() &&
                                j->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())
                            ? std::numeric_limits<int64_t>::max()
                            : j->get<int64_t>();
            // Compared in 64 bits before narrowing, so 3000000000 is an error and doesn't turn
            // into a negative number.
            if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
                throw ContentError(file_, at(name), "integer out of the 32-bit range");
            v = static_cast<int32_t>(x);
        }
    }
    void field(const char* name, float& v) override {
        if (const json* j = get(name)) v = readFloat(*j, file_, at(name));
    }
    void field(const char* name, std::string& v) override {
        if (const json* j = get(name)) {
            if (!j->is_string())
                throw ContentError(file_, at(name), "expected a string, got " + typeOf(*j));
            v = j->get<std::string>();
        }
    }
    void field(const char* name, Vec2& v) override {
        if (const json* j = get(name)) v = readVec2(*j, file_, at(name));
    }
    void field(const char* name, Vec3& v) override {
        // A third number is optional; [1, 2] reads as (1, 2, 0).
        if (const json* j = get(name)) v = readVec(*j, 2, file_, at(name), 0.0f);
    }
    void field(const char* name, Color& v) override {
        if (const json* j = get(name)) v = readColor(*j, file_, at(name));
    }
    void field(const char* name, std::vector<bool>& v) override {
        if (const json* j = array(name)) {
            // A list in content replaces the default list instead of adding to it, and an empty
            // array empties it. The other list overloads do the same.
            v.clear();
            for (auto& e : *j) {
                if (!e.is_boolean())
                    throw ContentError(file_, at(name), "expected an array of booleans");
                v.push_back(e.get<bool>());
            }
        }
    }
    void field(const char* name, std::vector<float>& v) override {
        if (const json* j = array(name)) {
            v.clear();
            for (auto& e : *j)
                v.push_back(readFloat(e, file_, at(name)));
        }
    }
    void field(const char* name, std::vector<Vec2>& v) override {
        if (const json* j = array(name)) {
            v.clear();
            for (auto& e : *j)
                v.push_back(readVec2(e, file_, at(name)));
        }
    }
    void field(const char* name, std::vector<std::string>& v) override {
        if (const json* j = array(name)) {
            v.clear();
            for (auto& e : *j) {
                if (!e.is_string())
                    throw ContentError(file_, at(name), "expected an array of strings");
                v.push_back(e.get<std::string>());
            }
        }
    }
    void field(const char* name, Ref<GameObject>& v) override {
        if (const json* j = get(name)) v = object(*j, name);
    }
    void field(const char* name, std::vector<Ref<GameObject>>& v) override {
        if (const json* j = array(name)) {
            v.clear();
            // A null element is kept as an empty reference, so positions in the list still match
            // the content. The asset lists differ: there a null element is an error, because
            // assetName demands a string.
            for (auto& e : *j)
                v.push_back(object(e, name));
        }
    }
    void field(const char* name, Prefab& v) override {
        if (const json* j = get(name)) {
            // An explicit null clears a default asset, whereas leaving the key out keeps it.
            if (j->is_null()) {
                v = nullptr;
                return;
            }
            v = content_.prefab(assetName(*j, name, "a template name"));
        }
    }
    void field(const char* name, std::vector<Prefab>& v) override {
        if (const json* j = array(name)) {
            v.clear();
            for (auto& e : *j)
                v.push_back(content_.prefab(assetName(e, name, "a template name")));
        }
    }
    void field(const char* name, SoundClipPtr& v) override {
        if (const json* j = get(name)) {
            if (j->is_null()) {
                v = nullptr;
                return;
            }
            v = content_.sound(assetName(*j, name, "a sound name"));
        }
    }
    void field(const char* name, std::vector<SoundClipPtr>& v) override {
        if (const json* j = array(name)) {
            v.clear();
            for (auto& e : *j)
                v.push_back(content_.sound(assetName(e, name, "a sound name")));
        }
    }
    void field(const char* name, AnimationClipPtr& v) override {
        if (const json* j = get(name)) {
            if (j->is_null()) {
                v = nullptr;
                return;
            }
            v = content_.animation(assetName(*j, name, "an animation name"));
        }
    }
    void field(const char* name, MaterialPtr& v) override {
        if (const json* j = get(name)) {
            if (j->is_null()) {
                v = nullptr;
                return;
            }
            v = content_.material(assetName(*j, name, "a material name"));
        }
    }
    void field(const char* name, std::vector<MethodBinding>& v) override {
        const json* j = array(name);
        if (!j) return;
        v.clear();
        for (const json& e : *j) {
            // The size test rejects extra keys in an entry, which finish could not see because it
            // compares only the component's top-level keys.
            if (!e.is_object() || !e.contains("target") || !e.contains("method") ||
                !e.at("method").is_string() || e.size() != 2)
                throw ContentError(file_, at(name),
                                   "each entry is {\"target\": path, \"method\": name}");
            const json& target = e.at("target");
            // A null target has to be refused here: object() would turn it into an empty
            // reference, and the component search below dereferences the target.
            if (!target.is_string())
                throw ContentError(file_, at(name),
                                   "an entry's \"target\" must be an object path, got " +
                                       typeOf(target));
            MethodBinding b;
            b.target = object(target, name);
            b.method = e.at("method").get<std::string>();
            bool found = false;
            // Relies on the first pass having attached the components of every object in the
            // build, including objects that come later in the file. One component with the method
            // is enough.
            for (auto& c : b.target->components())
                if (types().hasMethod(c->typeName(), b.method)) found = true;
            if (!found)
                throw ContentError(file_, at(name),
                                   "no component of \"" + target.get<std::string>() +
                                       "\" has a method \"" + b.method + "\"");
            v.push_back(std::move(b));
        }
    }
    // Turns a broken content rule into the same kind of error as a wrong type, with the file and
    // field named, and so stops the load.
    void require(bool ok, const char* name, const char* message) override {
        if (!ok) throw ContentError(file_, at(name), message);
    }

protected:
    // Finds the object by path, then takes its first component that passes isType. The test is a
    // dynamic_cast supplied by Fields::field, so a component derived from the requested type also
    // matches, and if several match, their order on the object decides.
    void componentRef(const char* name, Ref<Component>& v, std::type_index type,
                      bool (*isType)(Component*)) override {
        const json* j = get(name);
        if (!j) return;
        if (j->is_null()) {
            v = nullptr;
            return;
        }
        // Not null at this point: null JSON was handled above, and object() throws for a
        // non-string or an unresolved path. For the same reason the message below can read the
        // JSON as a string.
        GameObject* o = object(*j, name).get();
        for (auto& c : o->components())
            if (isType(c.get())) {
                v = Ref<Component>(c.get());
                return;
            }
        throw ContentError(file_, at(name),
                           "object \"" + j->get<std::string>() + "\" has no " +
                               registeredTypeName(type));
    }
    void record(const char* name, std::shared_ptr<Record>& v, std::type_index type) override {
        if (const json* j = get(name)) {
            if (j->is_null()) {
                v = nullptr;
                return;
            }
            // The wanted type goes along with the name; Fields::field casts the result back to the
            // concrete record type afterwards.
            v = content_.record(assetName(*j, name, "a record name"), type);
        }
    }
    // Matches the text exactly, including case, and writes v only on a match. The list of options
    // is built first because both error messages show it.
    void enumeration(const char* name, int& v,
                     const std::vector<std::pair<std::string, int>>& names) override {
        const json* j = get(name);
        if (!j) return;
        std::string options;
        for (auto& [n, value] : names)
            options += (options.empty() ? "" : ", ") + n;
        if (!j->is_string())
            throw ContentError(file_, at(name),
                               "expected one of " + options + ", got " + typeOf(*j));
        std::string s = j->get<std::string>();
        for (auto& [n, value] : names)
            if (n == s) {
                v = value;
                return;
            }
        throw ContentError(file_, at(name), "expected one of " + options + ", got \"" + s + "\"");
    }

private:
    // Completes the place named in an error, for example: object "Door/Handle" component X field
    // "speed".
    std::string at(const char* name) const { return where_ + " field \"" + name + "\""; }
    // Notes the name as known even when the key is absent, which is what finish compares against.
    // Reading a key from obj_ without going through here would make finish report it as unknown.
    // The pointer refers into the document and is null when the key is missing.
    const json* get(const char* name) {
        used_.insert(name);
        auto it = obj_.find(name);
        return it == obj_.end() ? nullptr : &*it;
    }
    // Like get, but a value that is present must be an array. Null is not accepted for a list;
    // write [] to empty it.
    const json* array(const char* name) {
        const json* j = get(name);
        if (j && !j->is_array())
            throw ContentError(file_, at(name), "expected an array, got " + typeOf(*j));
        return j;
    }
    std::string assetName(const json& j, const char* name, const char* what) {
        if (!j.is_string() || j.get<std::string>().empty())
            throw ContentError(file_, at(name), std::string("expected ") + what);
        std::string s = j.get<std::string>();
        // Asset names are plain file stems: never a path.
        if (s.find('/') != std::string::npos || s.find('\\') != std::string::npos ||
            s.find("..") != std::string::npos)
            throw ContentError(file_, at(name), "asset names are plain names, not paths");
        return s;
    }
    // Null means "no object" and gives an empty reference, while a path that doesn't resolve is an
    // error. Callers that need a real object must therefore deal with null themselves.
    Ref<GameObject> object(const json& j, const char* name) {
        if (j.is_null()) return {};
        if (!j.is_string())
            throw ContentError(file_, at(name), "expected an object path, got " + typeOf(j));
        std::string error;
        GameObject* o = findPath(j.get<std::string>(), self_, roots_, error);
        if (!o) throw ContentError(file_, at(name), error);
        return Ref<GameObject>(o);
    }

    const json& obj_;
    GameObject* self_;
    const RootList& roots_;
    ContentLibrary& content_;
    std::string file_;
    std::string where_;
    std::set<std::string> used_;
};

// Checked before an object is built, so a misspelt key stops the load and is not ignored.
const std::set<std::string> kObjectKeys = {"name",     "tag",   "layer",      "active",  "position",
                                           "rotation", "scale", "components", "children"};
// An instance may override the root's own settings but has no "components" or "children": those
// come from the template, and buildObject returns for an instance before it would read them.
const std::set<std::string> kInstanceKeys = {"template", "name",     "tag",      "layer",
                                             "active",   "position", "rotation", "scale"};

} // namespace

SceneBuilder::SceneBuilder(Engine& engine, ContentLibrary& content)
    : engine_(engine), content_(content) {}

// Builds one object with its subtree and returns it already linked to parent, or unlinked when
// parent is null. Component fields are not read here but queued in pending. The container passed
// in is the one whose roots this file's references search; the caller registers the root in it,
// since this method also runs for children.
GameObject* SceneBuilder::buildObject(const json& j, GameObject* parent, Staging& out,
                                      std::shared_ptr<Container> container, const std::string& file,
                                      std::vector<Pending>& pending) {
    std::string where = "object";
    if (!j.is_object()) throw ContentError(file, where, "expected an object, got " + typeOf(j));
    std::string name = "GameObject";
    if (auto n = j.find("name"); n != j.end()) {
        if (!n->is_string())
            throw ContentError(file, where + " field \"name\"",
                               "expected a string, got " + typeOf(*n));
        name = n->get<std::string>();
    }
    where = "object \"" + (parent ? parent->path() + "/" : std::string()) + name + "\"";

    GameObject* obj = nullptr;
    // An instance creates no object of its own: the recursive call builds the template's root
    // directly under parent, and the settings below are then applied on top of it.
    if (j.contains("template")) {
        for (auto& [key, value] : j.items())
            if (!kInstanceKeys.count(key))
                throw ContentError(file, where + " field \"" + key + "\"",
                                   "unknown field of a template instance");
        if (!j.at("template").is_string())
            throw ContentError(file, where + " field \"template\"",
                               "expected a template name, got " + typeOf(j.at("template")));
        Prefab prefab = content_.prefab(j.at("template").get<std::string>());
        // Without a limit, a template that contains itself, directly or through another, would
        // recurse without end. The counter lives in the builder because the nesting runs through
        // recursive calls that may lie several objects apart.
        if (++instanceDepth_ > kMaxInstanceDepth)
            throw ContentError(file, where + " field \"template\"",
                               "templates nest too deep (a template that contains itself?)");
        auto inner = std::make_shared<Container>();
        obj = buildObject(prefab->root, parent, out, inner, prefab->file, pending);
        // Has to come before the rename below, so that paths written inside the template still
        // start with the root name its author used.
        inner->roots.emplace_back(obj->name, obj);
        --instanceDepth_;
        // Only a name given explicitly replaces the template's; the "GameObject" fallback must not
        // overwrite it.
        if (j.contains("name")) obj->name = name;
    } else {
        for (auto& [key, value] : j.items())
            if (!kObjectKeys.count(key))
                throw ContentError(file, where + " field \"" + key + "\"", "unknown field");
        auto o = std::make_unique<GameObject>(engine_, name);
        obj = o.get();
        // Ownership passes to the staging list before the object is linked or filled, so an error
        // further down leaves no object without an owner.
        out.objects.push_back(std::move(o));
        // Linked before children are built, because their error texts use the parent's path and
        // the depth count follows parent_.
        if (parent) {
            obj->parent_ = parent;
            parent->children_.push_back(obj);
        }
    }

    // From here on a new object and an instance are treated alike. A key that is absent changes
    // nothing, so an instance keeps the template's value for it.
    if (j.contains("tag")) {
        if (!j.at("tag").is_string())
            throw ContentError(file, where + " field \"tag\"",
                               "expected a string, got " + typeOf(j.at("tag")));
        obj->tag = j.at("tag").get<std::string>();
    }
    if (j.contains("layer")) {
        const json& l = j.at("layer");
        // An unsigned number too large for int64_t comes out negative and fails the first
        // comparison, so it cannot wrap into the valid range.
        if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() > 31)
            throw ContentError(file, where + " field \"layer\"", "expected an integer 0..31");
        obj->layer = l.get<int>();
    }
    if (j.contains("active")) {
        if (!j.at("active").is_boolean())
            throw ContentError(file, where + " field \"active\"",
                               "expected a boolean, got " + typeOf(j.at("active")));
        obj->activeSelf_ = j.at("active").get<bool>();
    }
    if (j.contains("position"))
        obj->localPosition_ =
            readVec(j.at("position"), 2, file, where + " field \"position\"", 0.0f);
    if (j.contains("rotation"))
        obj->localRotation_ = readFloat(j.at("rotation"), file, where + " field \"rotation\"");
    // A missing z becomes 1, unlike position, where it becomes 0.
    if (j.contains("scale"))
        obj->localScale_ = readVec(j.at("scale"), 2, file, where + " field \"scale\"", 1.0f);
    if (j.contains("template")) return obj;

    if (j.contains("components")) {
        const json& comps = j.at("components");
        if (!comps.is_array())
            throw ContentError(file, where + " field \"components\"", "expected an array");
        for (const json& cj : comps) {
            if (!cj.is_object() || !cj.contains("type") || !cj.at("type").is_string())
                throw ContentError(file, where + " components",
                                   "each component needs a \"type\" string");
            std::string typeName = cj.at("type").get<std::string>();
            const ComponentType* type = types().findComponent(typeName);
            if (!type)
                throw ContentError(file, where + " component \"" + typeName + "\"",
                                   "unknown component type");
            std::unique_ptr<Component> c = type->make();
            // Type name, owner and engine are set before the component is queued. resolve asks it
            // for its object, and method bindings look up methods by this type name.
            c->typeName_ = typeName;
            c->owner_ = obj;
            c->engine_ = &obj->engine();
            if (cj.contains("enabled")) {
                if (!cj.at("enabled").is_boolean())
                    throw ContentError(file,
                                       where + " component " + typeName + " field \"enabled\"",
                                       "expected a boolean, got " + typeOf(cj.at("enabled")));
                c->enabled_ = cj.at("enabled").get<bool>();
            }
            // The raw pointer stays valid after the move below, since moving a unique_ptr hands
            // over ownership without moving the component. An object's own components are queued
            // before those of its children, which is the order resolve visits them in.
            pending.push_back(
                Pending{c.get(), &cj, container, file, where + " component " + typeName});
            obj->components_.push_back(std::move(c));
        }
    }
    if (j.contains("children")) {
        const json& kids = j.at("children");
        if (!kids.is_array())
            throw ContentError(file, where + " field \"children\"", "expected an array");
        // Counted through template instances too: the object tree is what the engine walks.
        int depth = 1;
        // A root counts as 1, so an object with two ancestors has depth 3. An object at the limit
        // may exist, and may even carry an empty "children" array, but may not have a child.
        for (const GameObject* p = obj->parent_; p; p = p->parent_)
            ++depth;
        if (!kids.empty() && depth >= kMaxObjectDepth)
            throw ContentError(file, where + " field \"children\"",
                               "objects nest deeper than " + std::to_string(kMaxObjectDepth) +
                                   " levels");
        // Children share the container, so a reference in one can start from any root of the same
        // file.
        for (const json& kj : kids)
            buildObject(kj, obj, out, container, file, pending);
    }
    return obj;
}

// Second pass, to be run once the tree is complete and the roots are registered. Each entry brings
// its own container and file, so components from scenes and from nested templates can share one
// queue. The first error stops the pass, leaving later components with their defaults.
void SceneBuilder::resolve(std::vector<Pending>& pending) {
    for (Pending& p : pending) {
        JsonFieldReader reader(*p.fields, &p.component->gameObject(), p.container->roots, content_,
                               p.file, p.where);
        p.component->visit(reader);
        reader.finish();
    }
}

void SceneBuilder::buildScene(const std::string& file, const json& doc, Staging& out) {
    if (!doc.is_object()) throw ContentError(file, "document", "expected a JSON object");
    for (auto& [key, value] : doc.items())
        if (key != "objects")
            throw ContentError(file, "field \"" + key + "\"", "unknown field of a scene");
    if (!doc.contains("objects") || !doc.at("objects").is_array())
        throw ContentError(file, "field \"objects\"", "expected an array of objects");
    withJsonErrorsNamed(file, [&] {
        auto container = std::make_shared<Container>();
        std::vector<Pending> pending;
        for (const json& oj : doc.at("objects")) {
            GameObject* root = buildObject(oj, nullptr, out, container, file, pending);
            // An instance placed as a root has already been renamed here, so the scene refers to
            // it by the name the scene gave it.
            container->roots.emplace_back(root->name, root);
            out.roots.push_back(root);
        }
        // Runs after the loop and not per object, so the first object in a scene can refer to the
        // last.
        resolve(pending);
    });
}

// Builds a separate copy on each call, with the template's root as the sole entry in its
// container. References inside it therefore start at that root or use ".", and cannot reach
// objects outside the copy.
GameObject* SceneBuilder::buildTemplate(const TemplateAsset& asset, Staging& out) {
    return withJsonErrorsNamed(asset.file, [&] {
        auto container = std::make_shared<Container>();
        std::vector<Pending> pending;
        GameObject* root = buildObject(asset.root, nullptr, out, container, asset.file, pending);
        container->roots.emplace_back(root->name, root);
        out.roots.push_back(root);
        resolve(pending);
        return root;
    });
}

} // namespace host
