/*
 * Feeds JSON texts and files to the ad config reader and checks both parts of what comes back, the
 * settings and the list of error texts. The fault table puts one fault in a JSON text at a time,
 * so a single error can be matched against its expected start and the checked settings compared
 * with a default-built AdConfig. Loading from disk is tried with a real file and a missing one.
 * The ad unit id check is also called directly, with a table of ids and the length limit of the
 * publisher part.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/services/AdConfig.h"

namespace platform {
namespace {

TEST(AdConfig, ReadsEveryField) {
    const AdConfigResult result = ParseAdConfig(R"({
        "adUnits": {"rewarded": "pub-0000000000000001/1000000001",
                    "interstitial": "pub-0000000000000001/1000000002"},
        "localNetwork": {"initializeDelaySeconds": 0, "loadDelaySeconds": 0.25, "fill": "rate",
                         "fillRate": 0.75, "fillSeed": 42, "showSeconds": 3,
                         "userEarnsReward": false, "reward": {"type": "coins", "amount": 50},
                         "manualTime": true}
    })",
                                                "ads.json");
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list in a passing run.
    ASSERT_TRUE(result.Ok()) << result.errors.front();
    const AdConfig& config = result.config;
    EXPECT_EQ(config.adUnits.rewarded, "pub-0000000000000001/1000000001");
    EXPECT_EQ(config.adUnits.interstitial, "pub-0000000000000001/1000000002");
    // The JSON leaves banner out. A missing key is no error and leaves the field empty.
    EXPECT_EQ(config.adUnits.banner, "");
    const LocalAdNetworkSettings& local = config.localNetwork;
    EXPECT_EQ(local.initializeDelaySeconds, 0.0);
    // 0.25 and 0.75 are exact binary fractions, so plain equality on the doubles needs no
    // tolerance.
    EXPECT_EQ(local.loadDelaySeconds, 0.25);
    EXPECT_EQ(local.fill, AdFill::Rate);
    EXPECT_EQ(local.fillRate, 0.75);
    EXPECT_EQ(local.fillSeed, 42u);
    EXPECT_EQ(local.showSeconds, 3.0);
    EXPECT_FALSE(local.userEarnsReward);
    EXPECT_EQ(local.reward, (Reward{"coins", 50.0}));
    EXPECT_TRUE(local.manualTime);
}

TEST(AdConfig, BadFieldsAreNamedWithTheFileAndKeepTheirDefaults) {
    struct Case {
        const char* json;
        const char* error;  // the one expected error
    };
    // Faults of the whole document are reported under "(file)", faults of a field under its dotted
    // path, such as localNetwork.reward.kind for a key two objects deep.
    const Case cases[] = {
        {"{", "ads.json: (file): not valid JSON"},
        {"[1]", "ads.json: (file): must be a JSON object"},
        {R"({"adUnit": {}})", "ads.json: adUnit: unknown key"},
        {R"({"adUnits": "x"})", "ads.json: adUnits: must be an object"},
        {R"({"adUnits": {"rewarded": 5}})", "ads.json: adUnits.rewarded: must be a text"},
        {R"({"adUnits": {"rewarded": "pub-1/123"}})", "ads.json: adUnits.rewarded: 'pub-1/123'"},
        {R"({"localNetwork": {"loadDelaySeconds": -1}})",
         "ads.json: localNetwork.loadDelaySeconds: must be in [0, 86400], is -1"},
        {R"({"localNetwork": {"fillRate": 1.5}})", "ads.json: localNetwork.fillRate: must be in"},
        {R"({"localNetwork": {"fill": "sometimes"}})",
         "ads.json: localNetwork.fill: 'sometimes' is not one of always, never, rate"},
        {R"({"localNetwork": {"fillSeed": -3}})",
         "ads.json: localNetwork.fillSeed: must be a whole"},
        {R"({"localNetwork": {"fillSeed": 1.5}})",
         "ads.json: localNetwork.fillSeed: must be a whole"},
        {R"({"localNetwork": {"manualTime": 1}})",
         "ads.json: localNetwork.manualTime: must be true or false"},
        {R"({"localNetwork": {"reward": {"kind": "coins"}}})",
         "ads.json: localNetwork.reward.kind: unknown key"},
    };
    const AdConfig defaults;
    for (const Case& c : cases) {
        const AdConfigResult result = ParseAdConfig(c.json, "ads.json");
        // Stops the test on a wrong count, because the next line indexes the first error.
        ASSERT_EQ(result.errors.size(), 1u) << c.json;
        // rfind with position 0 can match only at the start, so this is a prefix test:
        // "localNetwork.fillRate: must be in" passes whatever range text follows.
        EXPECT_EQ(result.errors[0].rfind(c.error, 0), 0u) << result.errors[0];
        EXPECT_EQ(result.config.adUnits.rewarded, defaults.adUnits.rewarded) << c.json;
        EXPECT_EQ(result.config.localNetwork.loadDelaySeconds,
                  defaults.localNetwork.loadDelaySeconds);
        // A rejected number is not clamped into the config: fillRate 1.5 must leave the same value
        // as no fillRate at all.
        EXPECT_EQ(result.config.localNetwork.fillRate, defaults.localNetwork.fillRate);
        EXPECT_EQ(result.config.localNetwork.fillSeed, defaults.localNetwork.fillSeed);
        EXPECT_EQ(result.config.localNetwork.manualTime, defaults.localNetwork.manualTime);
    }

    // Good fields next to a bad one still apply.
    const AdConfigResult mixed = ParseAdConfig(
        R"({"localNetwork": {"loadDelaySeconds": 2, "showSeconds": "long"}})", "ads.json");
    // The bad text costs one error but does not throw away its neighbour: loadDelaySeconds becomes
    // 2.0 while showSeconds stays at its default.
    EXPECT_EQ(mixed.errors.size(), 1u);
    EXPECT_EQ(mixed.config.localNetwork.loadDelaySeconds, 2.0);
    EXPECT_EQ(mixed.config.localNetwork.showSeconds, defaults.localNetwork.showSeconds);
}

TEST(AdConfig, LoadsAFileAndNamesAMissingOne) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::path(RUNNER_TEST_BINARY_DIR) / ("adconfig-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "ads.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadAdConfig reads it.
    std::ofstream(path) << R"({"adUnits": {"interstitial": "acct_9/0123456789"}})";

    const AdConfigResult loaded = LoadAdConfig(path);
    EXPECT_TRUE(loaded.Ok());
    EXPECT_EQ(loaded.config.adUnits.interstitial, "acct_9/0123456789");

    const AdConfigResult missing = LoadAdConfig(dir / "absent.json");
    ASSERT_EQ(missing.errors.size(), 1u);
    // Searched as a part of the text, so the test does not depend on how much of the path stands
    // before the file name.
    EXPECT_NE(missing.errors[0].find("absent.json: cannot open the file"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(AdConfig, AdUnitIdsFollowThePublishedForm) {
    struct Case {
        const char* id;
        bool valid;
    };
    // A valid id is a publisher part, one slash and exactly ten digits. "A_b-9" shows that
    // letters, digits, underscore and hyphen may stand in the publisher part, while a space may
    // not.
    const Case cases[] = {
        {"pub-0000000000000001/1000000001", true},
        {"A_b-9/0123456789", true},
        {"pub/123456789", false},    // nine digits
        {"pub/12345678901", false},  // eleven digits
        {"/0123456789", false},      // no publisher
        {"pub0123456789", false},    // no slash
        {"pub/01234x6789", false},
        {"pub/a/0123456789", false},  // a second slash
        {"pub id/0123456789", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidAdUnitId(c.id), c.valid) << c.id;
    // The pair brackets the publisher limit: 65 characters before the slash fail and 64 pass,
    // which makes the longest accepted id here 64 + 1 + 10 = 75 characters.
    EXPECT_FALSE(IsValidAdUnitId(std::string(65, 'p') + "/0123456789"));
    EXPECT_TRUE(IsValidAdUnitId(std::string(64, 'p') + "/0123456789"));
}

}  // namespace
}  // namespace platform
