#pragma once
// A material for textured strips (rope lines): content/material/<name>.json
//
//   {"sprite": "rope_tile", "color": [1, 1, 1, 1], "textureScale": [1, 1]}
//
// The texture repeats textureScale.x times along the whole strip, however long it is (a level
// sets it to suit its rope; a cut rope's pieces get copies scaled by their share, so the
// density stays). textureScale.y is kept for strips tiled across; a rope line spans its width
// with the texture once.

#include <memory>
#include <string>

#include "host/math.hpp"

namespace host {

struct Material {
    std::string name;   // content name, "" for a copy made at run time
    std::string sprite; // content/sprite/<name>.svg or .png; "" draws the colour alone
    Color color;        // tint with alpha
    Vec2 textureScale{1.0f, 1.0f}; // repetitions along the whole strip, and across
};

/// Materials are shared and never changed once loaded; a change is a new copy.
using MaterialPtr = std::shared_ptr<const Material>;

} // namespace host
