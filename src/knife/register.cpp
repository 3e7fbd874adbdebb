#include "knife/register.hpp"

#include "host/content/type_registry.hpp"
#include "host/loop/engine.hpp"
#include "knife/knife.hpp"

namespace tossaro {

void registerKnifeTypes() {
    static bool registered = false; // run resets must be added once
    if (registered) return;
    registered = true;
    host::types().component<Knife>("Knife");
    host::addRunReset([] { Knife::KnifeLevelReset.clear(); });
}

} // namespace tossaro
