#pragma once
// The saw's run-wide flag: once a saw has cut the bacon, no saw cuts again
// until an end sensor clears it. It outlives level scenes.

namespace tossaro {

class Saw {
public:
    inline static bool isCollided = false;
};

} // namespace tossaro
