#pragma once
// PNG encoding of the game's screenshots (RGB, 8 bits a channel). Speed matters more than the
// last per cent of size here: a screenshot is taken while the game runs, and a tool may take one
// for every level, so rows are filtered with the "up" filter and deflated at zlib's fastest level.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

/// Built where zlib is (TOSSARO_HAVE_ZLIB); elsewhere the gallery encodes through SDL_image.
/// The PNG file for width x height RGB pixels (rows top to bottom, no padding); empty when the
/// sizes do not match the pixels or the encoder fails. The rows are deflated in `bands` bands
/// on as many threads (0: two where there are two cores and at least 128 rows, else one).
std::string encodePng(const std::vector<std::uint8_t>& rgb, int width, int height, int bands = 0);

} // namespace host
