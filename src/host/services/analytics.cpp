/*
 * Records app events in the durable queue and the trace, either of which may be absent, and
 * imitates the delayed start of a real service through the post function it is given.
 */
#include "host/services/analytics.hpp"

#include <nlohmann/json.hpp>

#include "host/services/trace.hpp"
#include "host/store/analytics_queue.hpp"

namespace host {

AnalyticsService::AnalyticsService(AnalyticsQueue* queue, Post post)
    : queue_(queue), post_(std::move(post)) {}

void AnalyticsService::initialize(std::function<void()> onComplete,
                                  std::function<void(bool)> onVisibility) {
    onVisibility_ = std::move(onVisibility);
    // A second call during a pending start replaces the visibility handler, but its own onComplete
    // is dropped.
    if (initializing_) return;
    initializing_ = true;
    // The answer comes back on a later frame, as a real service's would.
    post_([this, onComplete = std::move(onComplete)]() mutable {
        // Posting again from inside the first call puts the answer one delivery further on.
        // initFails_ is read then, not when initialize() was called.
        post_([this, onComplete = std::move(onComplete)] {
            initializing_ = false;
            initialized_ = !initFails_;
            if (onComplete) onComplete();
        });
    });
}

void AnalyticsService::activateApp() {
    logEvent(kActivateEvent, 0.0, {});
}

void AnalyticsService::logEvent(const std::string& name, double valueToSum,
                                const std::map<std::string, std::string>& params) {
    // The map is sorted and the object keeps insertion order, so equal parameters give equal text.
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (auto& [k, v] : params)
        p[k] = v;
    if (queue_) queue_->append(name, valueToSum, p.dump());
    if (trace_) trace_->analytics(name, valueToSum, params);
}

void AnalyticsService::notifyVisibility(bool shown) {
    if (onVisibility_) onVisibility_(shown);
}

} // namespace host
