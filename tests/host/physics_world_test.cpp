#include "host/physics/physics_world.hpp"
#include <gtest/gtest.h>
TEST(X,Y){ host::physics::PhysicsWorld w; }
