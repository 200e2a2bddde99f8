#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/EventSource.h"

namespace platform {
namespace {

TEST(EventSource, HandlersChangedDuringARaiseTakeEffectAtOnceForRemovalAndNextRaiseForAddition) {
    EventSource<int> event;
    std::vector<std::string> log;
    SubscriptionId second = 0;
    SubscriptionId first = 0;
    first = event.Subscribe([&](int value) {
        log.push_back("first:" + std::to_string(value));
        event.Unsubscribe(first);   // removes itself
        event.Unsubscribe(second);  // and a later one, which is then not called
        event.Subscribe([&](int v) { log.push_back("added:" + std::to_string(v)); });
    });
    second = event.Subscribe([&](int value) { log.push_back("second:" + std::to_string(value)); });
    const SubscriptionId third =
        event.Subscribe([&](int value) { log.push_back("third:" + std::to_string(value)); });

    event.Raise(1);
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "third:1", "third:2", "added:2"}));
    EXPECT_NE(first, 0u);
    EXPECT_FALSE(event.Unsubscribe(first));  // already gone: exact, removes nothing else
    EXPECT_TRUE(event.Unsubscribe(third));
    EXPECT_EQ(event.HandlerCount(), 1u);
}

// The promise that lets an ad's owner tear down: once Unsubscribe returns, the handler is not
// running on the raising thread and never runs again.
TEST(EventSource, NoCallAfterUnsubscribeReturnsWhileAnotherThreadRaises) {
    EventSource<> event;
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        while (!stop.load())
            event.Raise();
    });

    for (int round = 0; round < 200; ++round) {
        std::atomic<int> calls{0};
        const SubscriptionId id = event.Subscribe([&calls] { calls.fetch_add(1); });
        while (calls.load() == 0)
            std::this_thread::yield();
        ASSERT_TRUE(event.Unsubscribe(id));
        const int afterUnsubscribe = calls.load();
        // Give the raiser many more raises; none may reach the removed handler (whose captured
        // counter goes out of scope with this iteration).
        for (int spin = 0; spin < 20; ++spin)
            std::this_thread::yield();
        EXPECT_EQ(calls.load(), afterUnsubscribe);
    }
    stop.store(true);
    raiser.join();
}

}  // namespace
}  // namespace platform
