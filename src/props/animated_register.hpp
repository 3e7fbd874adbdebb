#pragma once
// Registers the restorable and the animated prop types (ResetBalloon,
// ResetCoins, ResetMailbox, Chameleon, Rotation, Unbrella).

namespace tossaro {

/// Idempotent.
void registerAnimatedPropTypes();

} // namespace tossaro
