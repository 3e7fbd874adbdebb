/*
 * Makes sure that content names a scene, and passes that name to the engine when the link is
 * opened.
 */
#include "game/scene_link.hpp"

#include "host/content/fields.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"

namespace tossaro {

void SceneLink::visit(host::Fields& f) {
    f.field("scene", scene);
    f.require(!scene.empty(), "scene", "must name a scene of the scene list");
}

void SceneLink::Open() {
    // A false result means that the name was not found; the log gives the object's path so that
    // the link can be located in the content.
    if (!engine().loadScene(scene))
        host::log::error("SceneLink on \"" + gameObject().path() + "\": no scene \"" + scene +
                         "\" in the scene list");
}

} // namespace tossaro
