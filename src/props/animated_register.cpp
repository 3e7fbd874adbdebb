/*
 * Registers the restorable and animated props with the host by name. A static flag lets only the
 * first call through, and it lasts as long as the program, so a new run does not register them
 * again.
 */
#include "props/animated_register.hpp"

#include "host/content/type_registry.hpp"
#include "props/chameleon.hpp"
#include "props/reset_balloon.hpp"
#include "props/reset_coins.hpp"
#include "props/reset_mailbox.hpp"
#include "props/rotation.hpp"
#include "props/unbrella.hpp"

namespace tossaro {

void registerAnimatedPropTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    host::TypeRegistry& t = host::types();
    t.component<ResetBalloon>("ResetBalloon");
    t.component<ResetCoins>("ResetCoins");
    t.component<ResetMailbox>("ResetMailbox");
    t.component<Chameleon>("Chameleon");
    t.component<Rotation>("Rotation");
    t.component<Unbrella>("Unbrella");
}

} // namespace tossaro
