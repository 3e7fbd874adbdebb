/*
 * Starts the analytics service or, if it is already up, just reports activation. The service's
 * visibility callback then stops the game clock while the game is hidden.
 */
#include "game/analytics_init.hpp"

#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/services/analytics.hpp"

namespace tossaro {

void AnalyticsInit::onCreate() {
    host::AnalyticsService& a = engine().analytics();
    if (a.isInitialized()) {
        a.activateApp();
        return;
    }
    // The handlers may arrive after this component is gone: hold it by handle.
    host::Ref<AnalyticsInit> self(this);
    // The engine pointer lets both callbacks do their work when the component is gone: activation
    // is still reported, and the time scale still returns to 1, so the game does not stay paused.
    host::Engine* e = &engine();
    a.initialize(
        [self, e] {
            if (AnalyticsInit* s = self.get())
                s->InitCallback();
            else if (e->analytics().isInitialized())
                e->analytics().activateApp();
        },
        [self, e](bool shown) {
            if (AnalyticsInit* s = self.get())
                s->OnVisibilityChanged(shown);
            else
                e->clock().setTimeScale(shown ? 1.0f : 0.0f);
        });
}

void AnalyticsInit::InitCallback() {
    host::AnalyticsService& a = engine().analytics();
    if (a.isInitialized())
        a.activateApp();
    else
        host::log::error("Failed to Initialize the analytics service");
}

void AnalyticsInit::OnVisibilityChanged(bool isGameShown) {
    engine().clock().setTimeScale(isGameShown ? 1.0f : 0.0f);
}

} // namespace tossaro
