#include "app/runner/TraceWriter.h"

#include <cmath>

void TraceWriter::Write(const std::string& event, nlohmann::ordered_json fields) {
    if (file_ == nullptr)
        return;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    // Game seconds rounded to the microsecond, so lines read the same on every machine.
    line["t"] = std::round(clock_() * 1e6) / 1e6;
    line["event"] = event;
    for (auto& [key, value] : fields.items())
        line[key] = std::move(value);
    const std::string text = line.dump();
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
}

void TraceEvents::LevelLoaded(int level, const std::string& name, bool blocking) {
    trace_->Write("level_load", {{"level", level}, {"name", name}, {"blocking", blocking}});
}

void TraceEvents::RunStarted() {
    trace_->Write("run_start");
}

void TraceEvents::HealthChanged(int health) {
    trace_->Write("health", {{"value", health}});
}

void TraceEvents::RunEnded(const std::string& outcome) {
    trace_->Write("run_end", {{"outcome", outcome}});
}

void TraceEvents::PopupShown(const std::string& kind) {
    trace_->Write("popup", {{"kind", kind}});
}

void TraceEvents::DataError(const std::string& message) {
    if (firstDataError_.empty())
        firstDataError_ = message;
    trace_->Write("data_error", {{"message", message}});
}

void TraceEvents::TrackContact(const std::string& kind, const std::string& object, int health) {
    trace_->Write("contact", {{"kind", kind}, {"object", object}, {"health", health}});
}

void TraceEvents::WallContact(const std::string& result, const std::string& object,
                              float multiplier) {
    trace_->Write("wall", {{"result", result}, {"object", object}, {"multiplier", multiplier}});
}

void TraceEvents::ShopChanged(const std::string& action, int item, int price,
                              const std::vector<int>& owned, int chosen) {
    nlohmann::ordered_json fields = {{"action", action}};
    if (item >= 0)
        fields["item"] = item;
    fields["price"] = price;
    fields["owned"] = owned;
    fields["chosen"] = chosen;
    trace_->Write("shop", std::move(fields));
}
