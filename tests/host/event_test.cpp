// The handler list behind the throwables' reset event.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/loop/event.hpp"

namespace {

// Checks a list of callbacks registered under an owner's address. A raise works from a snapshot,
// so handlers may add or remove registrations while it runs and the change shows from the next
// raise on. The owners here are plain ints that serve just as distinct addresses.
TEST(Event, RaisesInRegistrationOrderAndTwiceAddedRunsTwice) {
    host::Event e;
    std::vector<std::string> calls;
    int a = 0, b = 0;
    e.add(&a, [&] { calls.push_back("a"); });
    e.add(&b, [&] { calls.push_back("b"); });
    e.add(&a, [&] { calls.push_back("a"); });
    e.raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(Event, OneRemovalTakesAwayOneRegistration) {
    host::Event e;
    int runs = 0, owner = 0, stranger = 0;
    e.add(&owner, [&] { ++runs; });
    e.add(&owner, [&] { ++runs; });
    e.remove(&owner);
    e.remove(&stranger); // not registered: nothing happens
    e.raise();
    EXPECT_EQ(runs, 1);
    // The first call takes the remaining registration, and the second finds none and does nothing.
    e.remove(&owner);
    e.remove(&owner);
    e.raise();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(e.size(), 0u);
}

TEST(Event, HandlersMayRemoveThemselvesAndOthersDuringARaise) {
    host::Event e;
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0;
    e.add(&a, [&] {
        calls.push_back("a");
        // The handler goes on using its captures after removing itself, so the raise has to call a
        // copy that outlives the list entry.
        e.remove(&a);
        e.remove(&c); // already in this raise's snapshot: still called this time
    });
    e.add(&b, [&] { calls.push_back("b"); });
    e.add(&c, [&] { calls.push_back("c"); });
    e.raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
    calls.clear();
    e.raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST(Event, AHandlerAddedDuringARaiseRunsFromTheNextRaise) {
    host::Event e;
    int late = 0, owner = 0;
    e.add(&owner, [&] { e.add(&late, [&] { ++late; }); });
    e.raise();
    EXPECT_EQ(late, 0);
    // The snapshot now holds the owner and one late handler, so late becomes 1. The owner adds
    // another, which would run from the third raise.
    e.raise();
    EXPECT_EQ(late, 1);
}

TEST(Event, RaisingAnEmptyListDoesNothing) {
    host::Event e;
    e.raise();
    EXPECT_EQ(e.size(), 0u);
}

} // namespace
