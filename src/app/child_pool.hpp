#pragma once
// Runs one piece of work per item in a child process of its own, several at a time: the level
// tools measure each level apart, so that one level's state, or crash, cannot touch another's.

#include <functional>
#include <string>
#include <vector>

namespace tossaro {

struct ChildResult {
    std::string output; // handed back to the parent through a pipe
    bool ok = true;     // the child's exit status: 0 when true
};

/// Calls work(item) for every item, each in a forked child, at most `jobs` at once, and
/// done(item, result) in the parent as each child ends (in the order they end). A child that
/// dies or exits non-zero gives ok false, with what it wrote before. Outputs are meant to be
/// small (the parent reads a child's pipe once it has ended). False when a pipe or a process
/// cannot be made.
bool runInChildren(const std::vector<std::string>& items, unsigned jobs,
                   const std::function<ChildResult(const std::string&)>& work,
                   const std::function<void(const std::string&, ChildResult)>& done);

} // namespace tossaro
