#pragma once

namespace tossaro {
/// Registers the knife. Idempotent.
void registerKnifeTypes();
} // namespace tossaro
