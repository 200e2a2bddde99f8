/*
 * Stands between the game and the engine's analytics, forwarding both calls and tracing
 * advertisement events on the way.
 */
#include "app/runner/TracingAnalytics.h"

#include <string>

#include "app/runner/TraceWriter.h"

void TracingAnalytics::Initialize() {
    next_->Initialize();
}

void TracingAnalytics::AdEvent(platform::AdAction action, platform::AdType adType,
                               std::string_view sdkName, std::string_view placement) {
    // Traced before forwarding, so the line precedes whatever the next analytics writes. The views
    // become strings that the JSON fields can own.
    trace_->Write("analytics", {{"action", std::string(platform::AdActionName(action))},
                                {"adType", std::string(platform::AdTypeName(adType))},
                                {"sdk", std::string(sdkName)},
                                {"placement", std::string(placement)}});
    next_->AdEvent(action, adType, sdkName, placement);
}
