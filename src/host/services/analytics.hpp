#pragma once
// Analytics: initialisation with a completion handler that arrives on a later
// frame, app activation and app events. Events are appended to a durable
// queue in the settings database; nothing leaves the machine unless a sender
// is configured (none is built in).

#include <functional>
#include <map>
#include <string>

namespace host {

class AnalyticsQueue;
class Trace;

class AnalyticsService {
public:
    using Post = std::function<void(std::function<void()>)>;

    /// `post` delivers a notification on the frame loop (next notification phase).
    AnalyticsService(AnalyticsQueue* queue, Post post);

    void setTrace(Trace* trace) { trace_ = trace; }
    /// Test hook: make the next initialisation fail.
    void setInitFails(bool fails) { initFails_ = fails; }

    bool isInitialized() const { return initialized_; }
    /// Completes on a later frame: `onComplete` runs then, with isInitialized() telling the
    /// result. `onVisibility(shown)` is kept for when the service covers and uncovers the game.
    void initialize(std::function<void()> onComplete, std::function<void(bool)> onVisibility);
    void activateApp();
    /// An app event with a value to sum and parameters.
    void logEvent(const std::string& name, double valueToSum,
                  const std::map<std::string, std::string>& params);
    /// Tells the game it was hidden or shown (only an overlay of the service would do this).
    void notifyVisibility(bool shown);

    static constexpr const char* kActivateEvent = "app_activated";

private:
    AnalyticsQueue* queue_;
    Post post_;
    Trace* trace_ = nullptr;
    bool initialized_ = false;
    bool initializing_ = false;
    bool initFails_ = false;
    std::function<void(bool)> onVisibility_;
};

} // namespace host
