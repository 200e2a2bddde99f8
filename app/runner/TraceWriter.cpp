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

void TraceEvents::PopupOpened(const PopupView& view) {
    nlohmann::ordered_json fields = {{"kind", view.kind}, {"winTxt", view.winTxt}};
    // The price text the popup shows: the doubled reward on a win, the crystals on a loss.
    if (view.kind == "win") {
        fields["priceTxt"] = view.priceTxt;
    } else {
        fields["priceLoseTxt"] = view.priceLoseTxt;
    }
    fields["buyBtn"] = view.buyBtn;
    fields["okBtn"] = view.okBtn;
    fields["okLoseBtn"] = view.okLoseBtn;
    trace_->Write("popup", std::move(fields));
}

void TraceEvents::AdStep(const std::string& kind, const std::string& step) {
    trace_->Write("ad", {{"kind", kind}, {"step", step}});
}

void TraceEvents::DataError(const std::string& message) {
    if (firstDataError_.empty())
        firstDataError_ = message;
    trace_->Write("data_error", {{"message", message}});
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
