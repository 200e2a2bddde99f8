#include "platform/services/LocalAdNetwork.h"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/log/Log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/Random.h"
#include "platform/services/AdConfig.h"
#include "platform/services/TimedWorker.h"

namespace platform {

// Shared by the network and every ad it made, so that an ad the game keeps after the network is
// gone still has something (stopped) to talk to.
struct LocalAdNetwork::Core {
    explicit Core(const LocalAdNetworkSettings& initial)
        : settings(initial),
          random(initial.fillSeed),
          worker(initial.manualTime ? TimedWorker::TimeMode::Manual : TimedWorker::TimeMode::Real,
                 initial.ownThread ? TimedWorker::ThreadMode::OwnThread
                                   : TimedWorker::ThreadMode::CallerThread) {}

    LocalAdNetworkSettings CurrentSettings() const {
        std::lock_guard lock(mutex);
        return settings;
    }

    // Called on the worker thread when a load finishes.
    bool DrawFill(bool validAdUnit) {
        std::lock_guard lock(mutex);
        bool filled = false;
        switch (settings.fill) {
            case AdFill::Always:
                filled = true;
                break;
            case AdFill::Never:
                filled = false;
                break;
            // Drawn even for an invalid unit, so one bad id does not shift the others' sequence.
            case AdFill::Rate:
                filled = random.Value() < static_cast<float>(settings.fillRate);
                break;
        }
        filled = filled && validAdUnit;
        ++(filled ? stats.fills : stats.noFills);
        return filled;
    }

    template <class Change>
    void Count(Change change) {
        std::lock_guard lock(mutex);
        change(stats);
    }

    // An ad on screen, as CloseShownAds reaches it.
    struct Shown {
        virtual ~Shown() = default;
        virtual void CloseEarly() = 0;
        // Whether it is on screen now (worker clock `nowNs`), and how.
        virtual bool Describe(std::int64_t nowNs, AdOnScreen& ad) const = 0;
    };

    mutable std::mutex mutex;
    std::vector<std::weak_ptr<Shown>> shown;  // ads whose show has not ended yet
    LocalAdNetworkSettings settings;
    Random random;
    LocalAdNetworkStats stats;
    bool initialized = false;
    // Last member: destroyed first, so its thread is joined before the rest goes away.
    TimedWorker worker;
};

namespace {

std::int64_t DelayNanoseconds(double seconds) {
    return seconds > 0.0 ? Clock::FromSeconds(seconds) : 0;
}

// One ad object of the local network; AdBase is RewardedAd or InterstitialAd. Its worker tasks
// hold it weakly: an ad the game let go of raises nothing more.
template <class AdBase>
class LocalAd final : public AdBase,
                      public LocalAdNetwork::Core::Shown,
                      public std::enable_shared_from_this<LocalAd<AdBase>> {
  public:
    static constexpr bool kRewarded = std::is_same_v<AdBase, RewardedAd>;

    LocalAd(std::shared_ptr<LocalAdNetwork::Core> core, const std::string& adUnitId)
        : AdBase(adUnitId), core_(std::move(core)), validAdUnit_(IsValidAdUnitId(adUnitId)) {
        if (!validAdUnit_) {
            Log::Warning(
                "LocalAdNetwork: ad unit id '{}' is not of the form <publisher account "
                "id>/<ten-digit unit number>; its ads never fill",
                adUnitId);
        }
    }

    void Load(const AdRequest&) override {
        {
            std::lock_guard lock(mutex_);
            if (loading_ || loaded_.load())
                return;
            loading_ = true;
        }
        core_->Count([](LocalAdNetworkStats& stats) { ++stats.loadsStarted; });
        const auto delay = DelayNanoseconds(core_->CurrentSettings().loadDelaySeconds);
        core_->worker.Schedule(delay, [weak = this->weak_from_this()] {
            if (const auto self = weak.lock())
                self->FinishLoad();
        });
    }

    bool IsLoaded() const override { return loaded_.load(); }

    void Show() override {
        std::uint64_t show = 0;
        const auto delay = DelayNanoseconds(core_->CurrentSettings().showSeconds);
        const std::int64_t now = core_->worker.NowNanoseconds();
        {
            std::lock_guard lock(mutex_);
            if (!loaded_.load()) {
                Log::Warning(
                    "LocalAdNetwork: Show on ad unit '{}' that is not loaded; check IsLoaded "
                    "first",
                    this->AdUnitId());
                core_->Count([](LocalAdNetworkStats& stats) { ++stats.showsRefused; });
                return;
            }
            loaded_.store(false);
            show = ++showNumber_;
            showing_ = show;
            showEndNs_ = now + delay;
            timeUp_ = false;
            rewardEarned_ = false;
        }
        {
            std::lock_guard lock(core_->mutex);
            ++(kRewarded ? core_->stats.rewardedShows : core_->stats.interstitialShows);
            std::erase_if(core_->shown, [](const auto& weak) { return weak.expired(); });
            core_->shown.push_back(this->weak_from_this());
        }
        core_->worker.Schedule(delay, [weak = this->weak_from_this(), show] {
            if (const auto self = weak.lock())
                self->EndShowTime(show);
        });
    }

    void CloseEarly() override {
        std::uint64_t show = 0;
        {
            std::lock_guard lock(mutex_);
            show = showing_;
        }
        if (show == 0)
            return;
        core_->worker.Schedule(0, [weak = this->weak_from_this(), show] {
            if (const auto self = weak.lock())
                self->UserClose(show);
        });
    }

    bool Describe(std::int64_t nowNs, AdOnScreen& ad) const override {
        std::lock_guard lock(mutex_);
        if (showing_ == 0)
            return false;
        ad.rewarded = kRewarded;
        ad.adUnitId = this->AdUnitId();
        ad.closable = timeUp_;
        ad.rewardEarned = rewardEarned_;
        ad.remainingSeconds =
            timeUp_ ? 0.0 : Clock::ToSeconds(std::max<std::int64_t>(0, showEndNs_ - nowNs));
        return true;
    }

  private:
    void FinishLoad() {
        const bool filled = core_->DrawFill(validAdUnit_);
        std::lock_guard lock(mutex_);
        loading_ = false;
        if (filled)
            loaded_.store(true);
    }

    // The end of show number `show`'s time: it pays its reward, and closes unless the user is
    // to close it.
    void EndShowTime(std::uint64_t show) {
        // Decided when the video ends, so a test may change its mind while the ad shows.
        const LocalAdNetworkSettings settings = core_->CurrentSettings();
        const bool pays = kRewarded && settings.userEarnsReward;
        {
            std::lock_guard lock(mutex_);
            if (showing_ != show || timeUp_)
                return;
            if (settings.userClosesAfterShow) {
                timeUp_ = true;
                rewardEarned_ = pays;
            } else {
                showing_ = 0;
            }
        }
        if constexpr (kRewarded) {
            if (pays) {
                core_->Count([](LocalAdNetworkStats& stats) { ++stats.rewardsEarned; });
                this->RaiseEarnedReward(settings.reward);
            }
        }
        if (!settings.userClosesAfterShow)
            this->RaiseClosed();
    }

    // The user closes show number `show`: early (no reward) unless its time was over.
    void UserClose(std::uint64_t show) {
        bool early = false;
        {
            std::lock_guard lock(mutex_);
            if (showing_ != show)
                return;
            early = !timeUp_;
            showing_ = 0;
            timeUp_ = false;
            rewardEarned_ = false;
        }
        if (early)
            core_->Count([](LocalAdNetworkStats& stats) { ++stats.closedEarly; });
        this->RaiseClosed();
    }

    const std::shared_ptr<LocalAdNetwork::Core> core_;
    const bool validAdUnit_;
    // loading_, the show's numbers, times and state, and the check-and-clear of loaded_ in Show
    mutable std::mutex mutex_;
    bool loading_ = false;
    std::uint64_t showNumber_ = 0;
    std::uint64_t showing_ = 0;   // number of the show on screen, 0 when none
    std::int64_t showEndNs_ = 0;  // worker clock at which its show time is over
    bool timeUp_ = false;         // its show time is over; it waits for the user's close
    bool rewardEarned_ = false;
    std::atomic<bool> loaded_{false};  // read by IsLoaded from any thread without the lock
};

}  // namespace

LocalAdNetwork::LocalAdNetwork(MainThreadQueue& mainQueue, LocalAdNetworkSettings settings)
    : core_(std::make_shared<Core>(settings)), mainQueue_(&mainQueue) {}

LocalAdNetwork::~LocalAdNetwork() {
    core_->worker.Stop();
}

void LocalAdNetwork::Initialize(InitializationHandler onComplete) {
    std::int64_t delay = 0;
    {
        std::lock_guard lock(core_->mutex);
        ++core_->stats.initializeCalls;
        if (!core_->initialized)
            delay = DelayNanoseconds(core_->settings.initializeDelaySeconds);
    }
    // The core outlives every task: its worker is joined before the core is destroyed.
    core_->worker.Schedule(delay, [core = core_.get(), onComplete = std::move(onComplete)] {
        {
            std::lock_guard lock(core->mutex);
            core->initialized = true;
        }
        if (onComplete) {
            onComplete(InitializationStatus{
                {{kSdkName, AdapterState::Ready, "local backend, no network traffic"}}});
        }
    });
}

void LocalAdNetwork::RunOnMainThread(std::function<void()> work) {
    assert(work && "LocalAdNetwork::RunOnMainThread: pass the work to run, not an empty function");
    if (work)
        mainQueue_->Post(std::move(work));
}

std::shared_ptr<RewardedAd> LocalAdNetwork::CreateRewardedAd(const std::string& adUnitId) {
    return std::make_shared<LocalAd<RewardedAd>>(core_, adUnitId);
}

std::shared_ptr<InterstitialAd> LocalAdNetwork::CreateInterstitialAd(const std::string& adUnitId) {
    return std::make_shared<LocalAd<InterstitialAd>>(core_, adUnitId);
}

void LocalAdNetwork::CloseShownAds() {
    std::vector<std::weak_ptr<Core::Shown>> shown;
    {
        std::lock_guard lock(core_->mutex);
        shown.swap(core_->shown);
    }
    for (const auto& weak : shown) {
        if (const auto ad = weak.lock())
            ad->CloseEarly();
    }
}

std::vector<AdOnScreen> LocalAdNetwork::AdsOnScreen() const {
    std::vector<std::weak_ptr<Core::Shown>> shown;
    {
        std::lock_guard lock(core_->mutex);
        shown = core_->shown;
    }
    const std::int64_t now = core_->worker.NowNanoseconds();
    std::vector<AdOnScreen> ads;
    for (const auto& weak : shown) {
        AdOnScreen ad;
        if (const auto held = weak.lock(); held && held->Describe(now, ad))
            ads.push_back(std::move(ad));
    }
    return ads;
}

void LocalAdNetwork::AdvanceTime(std::int64_t nanoseconds) {
    core_->worker.AdvanceTime(nanoseconds);
}

void LocalAdNetwork::RunDueWork() {
    core_->worker.RunDueTasks();
}

void LocalAdNetwork::AdvanceSeconds(double seconds) {
    AdvanceTime(DelayNanoseconds(seconds));
}

bool LocalAdNetwork::WaitUntilIdle(std::chrono::nanoseconds timeout) {
    return core_->worker.WaitUntilIdle(timeout);
}

void LocalAdNetwork::UpdateSettings(const LocalAdNetworkSettings& settings) {
    std::lock_guard lock(core_->mutex);
    const bool manualTime = core_->settings.manualTime;
    const bool ownThread = core_->settings.ownThread;
    core_->settings = settings;
    core_->settings.manualTime = manualTime;
    core_->settings.ownThread = ownThread;
    core_->random.Seed(settings.fillSeed);
}

LocalAdNetworkSettings LocalAdNetwork::Settings() const {
    return core_->CurrentSettings();
}

LocalAdNetworkStats LocalAdNetwork::Stats() const {
    std::lock_guard lock(core_->mutex);
    return core_->stats;
}

bool LocalAdNetwork::IsInitialized() const {
    std::lock_guard lock(core_->mutex);
    return core_->initialized;
}

std::thread::id LocalAdNetwork::NetworkThreadId() const {
    return core_->worker.ThreadId();
}

}  // namespace platform
