/*
 * Registers the sandbox components under the names by which content refers to them, so it has to
 * run before anything that looks those names up is loaded.
 */
#include "sandbox/register.hpp"

#include "host/content/type_registry.hpp"
#include "sandbox/drag.hpp"
#include "sandbox/input_manager.hpp"
#include "sandbox/restart.hpp"
#include "sandbox/soft_object_sound_helper.hpp"
#include "sandbox/spring_line.hpp"

namespace tossaro {

void registerSandboxTypes() {
    host::TypeRegistry& t = host::types();
    t.component<Drag>("Drag");
    t.component<InputManager>("InputManager");
    t.component<SoftObjectSoundHelper>("SoftObjectSoundHelper");
    t.component<Restart>("Restart");
    t.component<SpringLine>("SpringLine");
}

} // namespace tossaro
