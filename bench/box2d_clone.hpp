#pragma once
// A copy of a Box2D world for the benchmarks' raw Box2D references: the same bodies, fixtures and
// joints in the same order, so that stepping it does the work the engine's world does.

#include <memory>

#include <box2d/box2d.h>

namespace bench {

/// A fresh world with a copy of every body, fixture and joint of `from` (poses, velocities, mass
/// data, materials, filters), without listeners, its contact pairs already found. Throws on a
/// joint type it does not copy.
std::unique_ptr<b2World> cloneWorld(b2World& from);

} // namespace bench
