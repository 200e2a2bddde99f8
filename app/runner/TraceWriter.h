#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/GameEvents.h"

// Writes the run's trace: one JSON object a line, {"t": game seconds, "event": name, ...}.
// The format is stable; tools read it.
class TraceWriter {
  public:
    // `clock` gives the game time for each line. A null file writes nothing.
    TraceWriter(std::FILE* file, std::function<double()> clock)
        : file_(file), clock_(std::move(clock)) {}

    void Write(const std::string& event,
               nlohmann::ordered_json fields = nlohmann::ordered_json::object());

    // Keeps the lines written from now on in memory until Attach, for a start whose output file
    // is opened only once the start is known to be good.
    void Hold() { holding_ = true; }
    // Writes the kept lines to `file` (null: drops them) and every later line after them.
    void Attach(std::FILE* file);

    // Pushes what is buffered to the file. False, with Error() set, once any line could not be
    // written (a full disk, a closed output); the trace is then incomplete.
    bool Flush();
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

  private:
    void Put(const std::string& text);

    std::FILE* file_;
    std::function<double()> clock_;
    bool holding_ = false;
    std::string held_;
    std::string error_;
};

// Turns what the game reports into trace lines, and keeps the first data error.
class TraceEvents : public GameEvents {
  public:
    explicit TraceEvents(TraceWriter& trace) : trace_(&trace) {}

    void LevelLoaded(int level, const std::string& name, bool blocking) override;
    void LevelPreloaded(const std::string& path, bool ok) override;
    void RunStarted() override;
    void HealthChanged(int health) override;
    void RunEnded(const std::string& outcome) override;
    void PopupShown(const std::string& kind) override;
    void PopupOpened(const PopupView& view) override;
    void AdStep(const std::string& kind, const std::string& step) override;
    void DataError(const std::string& message) override;
    void TrackContact(const std::string& kind, const std::string& object, int health) override;
    void WallContact(const std::string& result, const std::string& object,
                     float multiplier) override;
    void ShopChanged(const std::string& action, int item, int price, const std::vector<int>& owned,
                     int chosen) override;

    const std::string& FirstDataError() const { return firstDataError_; }

  private:
    TraceWriter* trace_;
    std::string firstDataError_;
};
