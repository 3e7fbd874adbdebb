#pragma once

namespace tossaro {
/// Registers the rope components (and the kit's rope line). Idempotent.
void registerRopeTypes();
} // namespace tossaro
