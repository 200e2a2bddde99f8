#pragma once

#include <atomic>

namespace platform {

// A banner strip. The seam carries the type and its two operations so a backend can offer
// banners; AdNetwork has no call that creates one.
class BannerAd {
  public:
    virtual ~BannerAd() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

// Local banner: only remembers whether it is shown. Thread-safe.
class LocalBannerAd final : public BannerAd {
  public:
    void Show() override { visible_.store(true); }
    void Hide() override { visible_.store(false); }
    bool Visible() const { return visible_.load(); }

  private:
    std::atomic<bool> visible_{false};
};

}  // namespace platform
