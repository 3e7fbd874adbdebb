#pragma once
// Builds scene objects from content JSON without starting them. The engine
// then takes the staged objects live (goLive), or drops them silently when the
// build failed or was only a check.
//
// Object:    {"name": "Floor", "tag": "Floor", "layer": 0, "active": true,
//             "position": [x, y(, z)], "rotation": degrees, "scale": [x, y(, z)],
//             "components": [{"type": "BoxCollider", "enabled": true, ...fields}],
//             "children": [...]}
// Instance:  {"template": "bottle", optional name/tag/layer/active/position/rotation/scale}
// References: "." is the component's own object; "A/B" starts at a root object
//             named A of the same scene (or of the same template) and walks children.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/scene/game_object.hpp"

namespace host {

class ContentLibrary;
class Engine;
class TemplateAsset;

struct Staging {
    std::vector<std::unique_ptr<GameObject>> objects; // file order (depth first)
    std::vector<GameObject*> roots;
};

class SceneBuilder {
public:
    SceneBuilder(Engine& engine, ContentLibrary& content);

    /// A scene document {"objects": [...]}. Throws ContentError naming file and field.
    void buildScene(const std::string& file, const nlohmann::json& doc, Staging& out);
    /// One copy of a template (its root becomes one root of `out`).
    GameObject* buildTemplate(const TemplateAsset& asset, Staging& out);

private:
    struct Pending;
    struct Container;
    GameObject* buildObject(const nlohmann::json& j, GameObject* parent, Staging& out,
                            std::shared_ptr<Container> container, const std::string& file,
                            std::vector<Pending>& pending);
    void resolve(std::vector<Pending>& pending);

    static constexpr int kMaxInstanceDepth = 16;
    /// Levels of objects under one root, template instances included (the game nests about 5).
    static constexpr int kMaxObjectDepth = 64;
    Engine& engine_;
    ContentLibrary& content_;
    int instanceDepth_ = 0;
};

} // namespace host
