#pragma once
// Starts the analytics service when created.

#include "host/scene/component.hpp"

namespace tossaro {

class AnalyticsInit final : public host::Component {
public:
    void onCreate() override;

private:
    void InitCallback();
    void OnVisibilityChanged(bool isGameShown);
};

} // namespace tossaro
