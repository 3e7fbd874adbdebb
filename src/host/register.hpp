#pragma once

namespace host {
/// Registers the engine's own component types (bodies, colliders, cameras, ...). Idempotent.
void registerHostTypes();
} // namespace host
