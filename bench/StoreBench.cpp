// Latency of one durable settings write and one read, on a store file in a temporary folder.
// Run: build/<dir>/bench/store_bench   (prints mean, median and spread of 10 repetitions)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/store/SettingsStore.h"

namespace {

// Times writes and reads against a real store file that lives only as long as one benchmark call.
// The fixture makes a uniquely named folder and opens the store in it; each benchmark then borrows
// the store by reference, so the fixture must outlive the loop. Both benchmarks stop before timing
// if the store reports that it isn't persistent, since the figures would then not describe a store
// on disk.
class TempStore {
  public:
    TempStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "store_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
        result_ = platform::SettingsStore::Open(folder_ / "settings.db");
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;
    ~TempStore() {
        // Closes the store before its folder is deleted: members are destroyed only after this
        // body has run, which would be too late.
        result_.store.reset();
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    platform::SettingsStoreOpenResult& Result() { return result_; }

  private:
    std::filesystem::path folder_;
    platform::SettingsStoreOpenResult result_;
};

void BM_SettingsDurableWrite(benchmark::State& state) {
    TempStore temp;
    if (!temp.Result().persistent) {
        state.SkipWithError(temp.Result().warning.c_str());
        return;
    }
    platform::SettingsStore& store = *temp.Result().store;
    int value = 0;
    for (auto _ : state) {
        // A new value each time, committed before SetInt returns.
        if (!store.SetInt("coins", ++value))
            state.SkipWithError(store.LastError().c_str());
    }
}
BENCHMARK(BM_SettingsDurableWrite)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_SettingsRead(benchmark::State& state) {
    TempStore temp;
    if (!temp.Result().persistent) {
        state.SkipWithError(temp.Result().warning.c_str());
        return;
    }
    platform::SettingsStore& store = *temp.Result().store;
    // Both keys are written before the loop, so the timed read finds a stored value, not the
    // fallback 0.
    store.SetInt("coins", 1234);
    store.SetString("hat", "crown");
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetInt("coins", 0));
    }
}
BENCHMARK(BM_SettingsRead)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
