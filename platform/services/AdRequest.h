#pragma once

namespace platform {

// What a load asks the ad network for. The game sends empty requests: no keywords, no
// targeting. Build one with `AdRequest::Builder().Build()`; the builder is where request options
// would go if the game ever set any.
class AdRequest {
  public:
    class Builder {
      public:
        AdRequest Build() const { return AdRequest(); }
    };

  private:
    AdRequest() = default;
};

}  // namespace platform
