/*
 * Checks that formatted messages reach the registered sinks with their level, that those less
 * severe than the setting are dropped, and that stderr output can be turned off. Recorded collects
 * what its sink receives while it lives, and the fixture restores the shared settings after each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/log/Log.h"

namespace {

using platform::Log;
using platform::LogLevel;

struct Recorded {
    std::vector<std::pair<LogLevel, std::string>> records;
    // The lambda captures this, so a Recorded must stay where it was built; records is declared
    // first and so outlives the sink.
    Log::ScopedSink sink{[this](LogLevel level, std::string_view message) {
        records.emplace_back(level, std::string(message));
    }};
};

class LogTest : public ::testing::Test {
  protected:
    ~LogTest() override {
        Log::SetLevel(LogLevel::Info);
        Log::SetStderr(true);
    }
};

TEST_F(LogTest, SinksGetLevelAndMessageUntilTheyGoAndLevelsBeyondTheSettingAreDropped) {
    Recorded recorded;
    {
        Recorded shortLived;
        Log::Error("store {} failed", "write");
        EXPECT_EQ(shortLived.records.size(), 1u);
    }
    Log::Warning("{} of {}", 3, 4);
    Log::Info("plain");
    Log::Debug("hidden {}", 1);  // Info is the default setting
    Log::SetLevel(LogLevel::Debug);
    Log::Debug("shown {}", 2);
    // Error is stricter than Warning, so the next message must be missing from the expected list.
    Log::SetLevel(LogLevel::Error);
    Log::Warning("dropped");

    const std::vector<std::pair<LogLevel, std::string>> expected{
        {LogLevel::Error, "store write failed"},
        {LogLevel::Warning, "3 of 4"},
        {LogLevel::Info, "plain"},
        {LogLevel::Debug, "shown 2"},
    };
    EXPECT_EQ(recorded.records, expected);
    EXPECT_EQ(platform::LogLevelName(LogLevel::Warning), "warning");
}

TEST_F(LogTest, StderrShowsTheLevelAndTheMessageOnlyAndCanBeSilenced) {
    testing::internal::CaptureStderr();
    Log::Warning("ad unit '{}' is not loaded", "a/1");
    Log::SetStderr(false);
    Log::Error("not on stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[warning] ad unit 'a/1' is not loaded\n");
}

}  // namespace
