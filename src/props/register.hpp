#pragma once

namespace tossaro {
/// Registers the reset-protocol and trigger props. Idempotent.
void registerPropTypes();
} // namespace tossaro
