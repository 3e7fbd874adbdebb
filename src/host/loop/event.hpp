#pragma once
// A list of handlers without arguments. Adding the same handler twice makes it
// run twice; one removal takes away one registration; raising calls a snapshot
// of the list in registration order, so a handler may remove itself (or
// others) while the event is being raised.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace host {

class Event {
public:
    using Handler = std::function<void()>;

    /// `owner` and `tag` identify the registration for remove(); the owner is never dereferenced.
    void add(const void* owner, Handler handler, int tag = 0) {
        entries_.push_back(Entry{owner, tag, std::make_shared<Handler>(std::move(handler))});
    }
    /// Removes the most recent registration of (owner, tag); nothing when there is none.
    void remove(const void* owner, int tag = 0) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->owner == owner && it->tag == tag) {
                entries_.erase(std::next(it).base());
                return;
            }
    }
    void raise() {
        std::vector<std::shared_ptr<Handler>> snapshot;
        snapshot.reserve(entries_.size());
        for (const Entry& e : entries_)
            snapshot.push_back(e.handler);
        for (auto& h : snapshot)
            (*h)();
    }
    size_t size() const { return entries_.size(); }
    bool contains(const void* owner, int tag = 0) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.owner == owner && e.tag == tag; });
    }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        const void* owner;
        int tag;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> entries_;
};

} // namespace host
