#pragma once
// A button's way to another scene of the scene list by name: the sandbox
// scenes from the option menu and the final scene, and back to the levels.

#include <string>

#include "host/scene/component.hpp"

namespace tossaro {

class SceneLink final : public host::Component {
public:
    std::string scene; // level data: a scene of the scene list, by name

    void visit(host::Fields& f) override;

    /// Opens `scene` at the start of the next frame; a name not in the list logs an error.
    void Open();
};

} // namespace tossaro
