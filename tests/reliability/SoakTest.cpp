// Many levels in one process with an ad network that fails, fills late and is closed at random:
// the game never stops going from level to level, reports no data error, and its heap stays
// flat. Run under the address sanitizer in CI, which also fails the program on any leak.
// RUNNER_SOAK_LEVELS sets the number of levels (the CI size by default; 500 for the long soak).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/reliability/HeadlessGame.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of live heap bytes (its allocator interface).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace reliability {
namespace {

std::size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The heap the scripted input's own logs take (every click and problem it recorded, kept for
// the whole run): the test's, not the game's, so left out of the measure.
std::size_t InputLogBytes(const platform::ScriptedInput& input) {
    auto text = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    std::size_t bytes = input.Clicks().capacity() * sizeof(platform::ScriptedInput::ClickRecord) +
                        input.Problems().capacity() * sizeof(std::string);
    for (const auto& click : input.Clicks())
        bytes += text(click.target);
    for (const std::string& problem : input.Problems())
        bytes += text(problem);
    return bytes;
}

int SoakLevels() {
    const char* text = std::getenv("RUNNER_SOAK_LEVELS");
    const int levels = text != nullptr ? std::atoi(text) : 0;
    return levels > 0 ? levels : 40;
}

TEST(Soak, LevelAfterLevelWithAFlakyAdNetworkKeepsTheHeapFlat) {
    const int levels = SoakLevels();
    const int early = std::max(5, levels / 10);  // the heap's peak after this many is the base
    GameSetup setup;
    setup.seed = 7;
    setup.ads.initializeDelaySeconds = 1.0;
    setup.ads.loadDelaySeconds = 4.0;  // often later than the popup opens
    setup.ads.fill = platform::AdFill::Rate;
    setup.ads.fillRate = 0.97;
    setup.ads.fillSeed = 12;
    setup.ads.showSeconds = 3.0;
    HeadlessGame game(setup);
    ScriptedPlayer player(3);
    std::mt19937_64 random(5);
    std::bernoulli_distribution closeNow(1.0 / 90.0);

    std::size_t peak = 0;
    std::size_t earlyPeak = 0;
    const long frameLimit = static_cast<long>(levels) * 90 * 60;  // 90 s of game per level
    long frame = 0;
    for (; game.Log().runsEnded < levels && frame < frameLimit; ++frame) {
        player.BeforeFrame(game);
        if (closeNow(random))
            game.Engine().Ads().CloseShownAds();  // the user leaves the ad, if one is on
        game.Step();
        if (frame % 60 == 0) {
            peak = std::max(peak, LiveHeapBytes() - InputLogBytes(game.Input()));
            if (game.Log().runsEnded < early)
                earlyPeak = peak;
        }
    }
    ASSERT_EQ(game.Log().runsEnded, levels)
        << "the game stopped going on after " << game.Log().runsEnded << " levels, at frame "
        << frame << "; " << game.Describe();
    EXPECT_GE(game.Log().levelsLoaded, levels);
    EXPECT_TRUE(game.Log().dataErrors.empty()) << game.Log().dataErrors.front();
    const platform::LocalAdNetworkStats stats = game.Engine().Ads().Stats();
    RecordProperty("heap_peak_early", std::to_string(earlyPeak));
    RecordProperty("heap_peak", std::to_string(peak));
    std::printf(
        "%d levels in %ld frames; heap peak %zu bytes after %d levels, %zu after %d; "
        "%d won; %d rewarded and %d interstitial shows, %d closed early\n",
        levels, frame, earlyPeak, early, peak, levels, game.Log().wins, stats.rewardedShows,
        stats.interstitialShows, stats.closedEarly);
    EXPECT_LE(static_cast<double>(peak), 1.10 * static_cast<double>(earlyPeak))
        << "the heap grew from " << earlyPeak << " bytes after " << early << " levels to " << peak;
}

}  // namespace
}  // namespace reliability
