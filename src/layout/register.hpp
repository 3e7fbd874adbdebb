#pragma once
// Registers the screen-fitting component types.

namespace tossaro {

void registerLayoutTypes();

} // namespace tossaro
