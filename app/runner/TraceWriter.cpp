/*
 * Turns game reports into JSON lines and puts them in a file or, while holding, in memory. Each
 * TraceEvents method builds the fields of one event and passes them to Write, which adds the time
 * and name and chooses between the held text and Put. Attach ends the holding and sends the kept
 * text out first, so the order of lines survives. The first write error is kept and stops later
 * output.
 */
#include "app/runner/TraceWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>

// Without a file and without holding, it returns before the clock is asked. The ordered JSON keeps
// insertion order, so "t" and "event" lead each line and the fields follow as given.
void TraceWriter::Write(const std::string& event, nlohmann::ordered_json fields) {
    if (file_ == nullptr && !holding_)
        return;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    // Game seconds rounded to the microsecond, so lines read the same on every machine.
    line["t"] = std::round(clock_() * 1e6) / 1e6;
    line["event"] = event;
    // A field named "t" or "event" would overwrite the value set above.
    for (auto& [key, value] : fields.items())
        line[key] = std::move(value);
    std::string text = line.dump();
    text += '\n';
    // The time was taken when the event happened, so a held line keeps its own time rather than
    // that of Attach.
    if (holding_) {
        held_ += text;
        return;
    }
    Put(text);
}

// Once an error is set nothing more is written, so the output has no later lines after a gap and
// the first cause is not replaced.
void TraceWriter::Put(const std::string& text) {
    if (file_ == nullptr || Failed())
        return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        error_ = std::strerror(errno);
}

// The file is set before Put, which writes to it. With a null file Put returns at once and the
// kept text is simply cleared.
void TraceWriter::Attach(std::FILE* file) {
    file_ = file;
    holding_ = false;
    Put(held_);
    held_.clear();
    held_.shrink_to_fit();
}

// Checks the stream's error flag as well as the flush result. EIO stands in when errno is 0,
// because strerror then describes success and would hide the failure.
bool TraceWriter::Flush() {
    if (file_ != nullptr && !Failed() && (std::fflush(file_) != 0 || std::ferror(file_) != 0))
        error_ = std::strerror(errno != 0 ? errno : EIO);
    return !Failed();
}

void TraceEvents::LevelLoaded(int level, const std::string& name, bool blocking) {
    trace_->Write("level_load", {{"level", level}, {"name", name}, {"blocking", blocking}});
}

void TraceEvents::LevelPreloaded(const std::string& path, bool ok) {
    trace_->Write("preload", {{"path", path}, {"ok", ok}});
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

// Shares the event name "popup" with PopupShown but carries the view's texts and buttons; a reader
// tells them apart by the fields.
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

// Every error is traced, but only the first non-empty one is remembered.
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

// A negative item means the action concerns no single item, and the field is left out rather than
// written as -1.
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
