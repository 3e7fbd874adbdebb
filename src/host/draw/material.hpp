#pragma once
// A material for textured strips (rope lines): content/material/<name>.json
//
//   {"sprite": "rope_tile", "color": [1, 1, 1, 1], "textureScale": [1, 1]}
//
// The texture repeats along a strip: textureScale.x times per world unit of its length
// (so a rope keeps its look however long it is), and textureScale.y times across its width.

#include <memory>
#include <string>

#include "host/math.hpp"

namespace host {

struct Material {
    std::string name;   // content name, "" for a copy made at run time
    std::string sprite; // content/sprite/<name>.svg or .png; "" draws the colour alone
    Color color;        // tint with alpha
    Vec2 textureScale{1.0f, 1.0f}; // repetitions per world unit along, per width across
};

/// Materials are shared and never changed once loaded; a change is a new copy.
using MaterialPtr = std::shared_ptr<const Material>;

} // namespace host
