#pragma once

namespace tossaro {
/// Registers the sandbox tools (Drag, InputManager, SoftObjectSoundHelper, Restart). Idempotent.
void registerSandboxTypes();
} // namespace tossaro
