#pragma once

namespace tossaro {
/// Registers the game-flow components and records. Idempotent.
void registerGameTypes();
} // namespace tossaro
