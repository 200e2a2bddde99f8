#pragma once

#include "platform/services/Analytics.h"

class TraceWriter;

// The run's analytics: passes every call on to the engine's analytics and writes each
// advertisement event to the trace as "analytics" (action, adType, sdk, placement).
class TracingAnalytics final : public platform::Analytics {
  public:
    TracingAnalytics(platform::Analytics& next, TraceWriter& trace)
        : next_(&next), trace_(&trace) {}

    void Initialize() override;
    void AdEvent(platform::AdAction action, platform::AdType adType, std::string_view sdkName,
                 std::string_view placement) override;

  private:
    platform::Analytics* next_;
    TraceWriter* trace_;
};
