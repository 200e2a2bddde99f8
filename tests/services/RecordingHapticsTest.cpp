/*
 * Plays haptics through the Haptics interface and reads them back from the recorder, checking that
 * each call lands both in the stored list and in the observer, then pins the text names of two
 * haptic types.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/services/RecordingHaptics.h"

namespace platform {
namespace {

TEST(RecordingHaptics, RecordsCallsInOrderCountsByTypeAndForwardsToTheObserver) {
    std::vector<HapticType> observed;
    // The lambda holds a reference to the vector, so the vector is declared first and outlives the
    // recorder.
    RecordingHaptics haptics([&](HapticType type) { observed.push_back(type); });
    Haptics& service = haptics;

    service.Play(HapticType::Selection);
    service.Play(HapticType::LightImpact);
    service.Play(HapticType::Selection);

    const std::vector<HapticType> expected{HapticType::Selection, HapticType::LightImpact,
                                           HapticType::Selection};
    EXPECT_EQ(haptics.Calls(), expected);
    EXPECT_EQ(observed, expected);
    EXPECT_EQ(haptics.Count(HapticType::Selection), 2);
    EXPECT_EQ(haptics.Count(HapticType::LightImpact), 1);
    EXPECT_EQ(haptics.TotalCount(), 3);

    // An observer may read the recorder back (it is called outside the lock), and clearing or
    // removing the observer leaves the other half working.
    int seenInside = -1;
    haptics.SetObserver([&](HapticType) { seenInside = haptics.TotalCount(); });
    service.Play(HapticType::LightImpact);
    // Three earlier plays plus this one: 4 proves the call is recorded before the observer runs,
    // while -1 would mean it never ran.
    EXPECT_EQ(seenInside, 4);

    haptics.Clear();
    haptics.SetObserver({});
    service.Play(HapticType::Selection);
    EXPECT_EQ(haptics.Calls(), std::vector<HapticType>{HapticType::Selection});
    // Still 3 after five plays: the fourth went to the replacement observer and the fifth to none.
    EXPECT_EQ(observed.size(), 3u);
}

TEST(RecordingHaptics, TypesHaveStableTraceNames) {
    EXPECT_EQ(HapticTypeName(HapticType::Selection), "selection");
    EXPECT_EQ(HapticTypeName(HapticType::LightImpact), "light_impact");
}

}  // namespace
}  // namespace platform
