/*
 * Sends ad events through JsonLinesAnalytics into real files and reads them back as parsed JSON,
 * one object per line. The fixture supplies a folder for each test, and a fixed clock function
 * handed to the constructor makes the timestamps predictable. The file is opened by Initialize, so
 * that call comes before the events; when opening fails, the events are counted as dropped. Tests
 * without the fixture cover the timestamp format, the conversion between enum values and names,
 * and the recorder that keeps events in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/services/JsonLinesAnalytics.h"
#include "platform/services/MemoryAnalytics.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// Gives each test a fresh folder of its own (tests run in parallel processes) and removes it.
class JsonLinesAnalyticsTest : public testing::Test {
  protected:
    // Removes the folder before creating it, because a run that ended before TearDown may have
    // left files under a process id now in use again. The writer appends, so an old events file
    // would upset the line counts.
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(RUNNER_TEST_BINARY_DIR) /
               (std::string("analytics-") + info->name() + "-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Builds a path without creating anything, so a test can also use it to name a folder that
    // does not exist.
    fs::path TestFile(const char* name = "events.jsonl") const { return dir_ / name; }

    fs::path dir_;
};

// Also serves as a validity check: parse throws on a line that is not JSON, which fails the test.
// A file that cannot be opened gives an empty list, so callers assert the size before they index.
std::vector<nlohmann::json> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Passed to the writer as its clock. 1769860800 seconds are 20484.5 days after the epoch, hence
// noon; the 250 ms show that the fraction is written too.
system_clock::time_point FixedTime() {
    // 2026-01-31T12:00:00.250Z
    return system_clock::time_point(std::chrono::seconds(1769860800)) + milliseconds(250);
}

TEST_F(JsonLinesAnalyticsTest, WritesOneObjectPerLineAndAppendsToEarlierRuns) {
    const fs::path path = TestFile();
    {
        // The inner scope destroys this writer before the next one opens the same path, as two
        // runs of a program would.
        JsonLinesAnalytics analytics(path, FixedTime);
        analytics.Initialize();
        analytics.AdEvent(AdAction::RewardReceived, AdType::RewardedVideo, "LocalAdNetwork",
                          "double_coins");
        EXPECT_TRUE(analytics.Writing());
    }
    {
        JsonLinesAnalytics analytics(path, FixedTime);
        analytics.Initialize();
        analytics.Initialize();  // a second call does not reopen or truncate
        analytics.AdEvent(AdAction::Show, AdType::Interstitial, "Other \"quoted\" sdk", "");
    }

    const std::vector<nlohmann::json> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    // Compares the whole object, so an extra or missing key fails as well. The order of the keys
    // in the line does not matter to this comparison.
    EXPECT_EQ(lines[0], (nlohmann::json{{"event", "ad_event"},
                                        {"action", "reward_received"},
                                        {"ad_type", "rewarded_video"},
                                        {"sdk", "LocalAdNetwork"},
                                        {"placement", "double_coins"},
                                        {"timestamp", "2026-01-31T12:00:00.250Z"}}));
    EXPECT_EQ(lines[1]["action"], "show");
    EXPECT_EQ(lines[1]["ad_type"], "interstitial");
    EXPECT_EQ(lines[1]["sdk"], "Other \"quoted\" sdk");
    EXPECT_EQ(lines[1]["placement"], "");
}

TEST_F(JsonLinesAnalyticsTest, TextsThatAreNotUtf8AreReplacedAndTheLineStaysValid) {
    const fs::path path = TestFile();
    JsonLinesAnalytics analytics(path, FixedTime);
    analytics.Initialize();
    analytics.AdEvent(AdAction::Clicked, AdType::Banner, "sdk", std::string("bad\xff\xfe"));
    // A second event shows that the writer goes on after a text it had to repair.
    analytics.AdEvent(AdAction::Closed, AdType::Banner, "sdk", "next");

    // The writer is still alive here, so the lines must have reached the file when AdEvent returns
    // and not first on destruction.
    const std::vector<nlohmann::json> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    // The two invalid bytes are replaced one by one: FF and FE each become EF BF BD, the UTF-8
    // form of U+FFFD.
    EXPECT_EQ(lines[0]["placement"], "bad\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(lines[1]["placement"], "next");
}

TEST_F(JsonLinesAnalyticsTest, AFileThatCannotBeOpenedIsReportedOnceAndEventsAreDropped) {
    // SetUp does not create this subfolder, so the file cannot be opened. The last check of the
    // test shows that the writer does not create it either.
    const fs::path path = TestFile("missing-folder") / "events.jsonl";
    JsonLinesAnalytics analytics(path);
    // Capturing runs over Initialize and all three events, so a message repeated for each event
    // would show up in the text.
    testing::internal::CaptureStderr();
    analytics.Initialize();
    for (int i = 0; i < 3; ++i)
        analytics.AdEvent(AdAction::Request, AdType::Interstitial, "s", "p");
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(analytics.Writing());
    EXPECT_EQ(analytics.DroppedEventCount(), 3);
    EXPECT_NE(err.find(path.string()), std::string::npos) << err;
    // The first line break must be the last character, which means one line. For an empty text
    // both sides would be npos, so it is the path check above that catches a missing report.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "expected exactly one line: " << err;
    EXPECT_FALSE(fs::exists(path));
}

TEST(JsonLinesAnalytics, TimestampsAreUtcWithMilliseconds) {
    struct Case {
        system_clock::time_point time;
        const char* expected;
    };
    // Fractions are cut, not rounded: 250 ms + 749 ms + 999 us is 999.999 ms and prints as .999.
    // One millisecond before the epoch floors to second -1, which leaves 999 ms.
    const Case cases[] = {
        {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
        {FixedTime(), "2026-01-31T12:00:00.250Z"},
        {FixedTime() + milliseconds(749) + std::chrono::microseconds(999),
         "2026-01-31T12:00:00.999Z"},
        // Before the epoch the milliseconds still count forward from the whole second.
        {system_clock::time_point{} - milliseconds(1), "1969-12-31T23:59:59.999Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonLinesAnalytics::FormatTimestamp(c.time), c.expected);
    }
}

TEST(AnalyticsNames, EveryNameIsDistinctAndReadsBack) {
    // Written out by hand, so a new action has to be added here to be checked.
    const AdAction actions[] = {AdAction::Request, AdAction::Loaded,        AdAction::FailedLoad,
                                AdAction::Show,    AdAction::FailedShow,    AdAction::Clicked,
                                AdAction::Closed,  AdAction::RewardReceived};
    std::vector<std::string_view> seen;
    for (AdAction action : actions) {
        const std::string_view name = AdActionName(action);
        EXPECT_EQ(AdActionFromName(name), action) << name;
        // Counted before the name is added, otherwise it would find itself.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name;
        seen.push_back(name);
    }
    for (AdType type : {AdType::RewardedVideo, AdType::Interstitial, AdType::Banner}) {
        EXPECT_EQ(AdTypeFromName(AdTypeName(type)), type);
    }
    // Reading back takes the written form, "reward_received", and not the spelling of the
    // enumerator. Unknown and empty names give an empty optional.
    EXPECT_FALSE(AdActionFromName("RewardReceived").has_value());
    EXPECT_FALSE(AdTypeFromName("").has_value());
}

TEST(MemoryAnalytics, RecordsEventsInOrderAndNoticesEventsBeforeInitialize) {
    MemoryAnalytics analytics;
    analytics.AdEvent(AdAction::Request, AdType::RewardedVideo, "sdk", "early");
    EXPECT_FALSE(analytics.InitializedBeforeFirstEvent());

    // Clear forgets the early event, so the flag can turn true once Initialize comes first, and
    // Events() holds just the two events that follow.
    analytics.Clear();
    analytics.Initialize();
    analytics.AdEvent(AdAction::Show, AdType::RewardedVideo, "sdk", "a");
    analytics.AdEvent(AdAction::RewardReceived, AdType::RewardedVideo, "sdk", "a");
    EXPECT_TRUE(analytics.InitializedBeforeFirstEvent());
    EXPECT_EQ(analytics.InitializeCount(), 1);
    EXPECT_EQ(analytics.Events(),
              (std::vector<RecordedAdEvent>{
                  {AdAction::Show, AdType::RewardedVideo, "sdk", "a"},
                  {AdAction::RewardReceived, AdType::RewardedVideo, "sdk", "a"}}));
}

}  // namespace
}  // namespace platform
