/*
 * Enters three component classes in the host's type registry, each under a string that matches its
 * unqualified class name.
 */
#include "rope/register.hpp"

#include "host/content/type_registry.hpp"
#include "host/rope/rope_line.hpp"
#include "rope/rope_cutter.hpp"
#include "rope/runtime_rope.hpp"

namespace tossaro {

void registerRopeTypes() {
    host::TypeRegistry& t = host::types();
    t.component<RuntimeRope>("RuntimeRope");
    t.component<RopeCutter>("RopeCutter");
    t.component<host::RopeLine>("RopeLine");
}

} // namespace tossaro
