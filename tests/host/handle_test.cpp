// Handles turn null when their target goes, and never point at a newcomer in the same slot.

#include <gtest/gtest.h>

#include <memory>

#include "host/scene/handle.hpp"

namespace {

struct Thing : host::Object {
    int value = 0;
};
struct Other : host::Object {};

TEST(Ref, TurnsNullWhenTheTargetIsDestroyed) {
    auto t = std::make_unique<Thing>();
    host::Ref<Thing> r(t.get());
    host::Ref<Thing> copy = r;
    ASSERT_TRUE(r);
    r->value = 3;
    EXPECT_EQ(t->value, 3);
    t.reset();
    EXPECT_FALSE(r);
    EXPECT_FALSE(copy);
    EXPECT_EQ(r.get(), nullptr);
    EXPECT_FALSE(r.empty()); // set once, gone now
    EXPECT_TRUE(host::Ref<Thing>().empty());
}

TEST(Ref, AReusedSlotDoesNotReviveAnOldHandle) {
    auto first = std::make_unique<Thing>();
    host::Ref<Thing> old(first.get());
    uint32_t slot = first->handleSlot();
    first.reset();
    auto second = std::make_unique<Thing>(); // takes the freed slot
    EXPECT_EQ(second->handleSlot(), slot);
    EXPECT_FALSE(old);
    EXPECT_TRUE(host::Ref<Thing>(second.get()));
}

TEST(Ref, RefCastChecksTheType) {
    auto t = std::make_unique<Thing>();
    host::Ref<host::Object> any(t.get());
    EXPECT_EQ(host::refCast<Thing>(any).get(), t.get());
    EXPECT_FALSE(host::refCast<Other>(any));
}

} // namespace
