/*
 * Makes the two knife component types known to the host by name, and clears their static state on
 * a run reset so that it does not carry over.
 */
#include "knife/register.hpp"

#include "host/content/type_registry.hpp"
#include "host/loop/engine.hpp"
#include "knife/knife.hpp"
#include "knife/knife_limit.hpp"

namespace tossaro {

void registerKnifeTypes() {
    static bool registered = false; // run resets must be added once
    if (registered) return;
    registered = true;
    host::types().component<Knife>("Knife");
    host::types().component<KnifeLimit>("KnifeLimit");
    host::addRunReset([] {
        Knife::KnifeLevelReset.clear();
        KnifeLimit::clearAll();
    });
}

} // namespace tossaro
