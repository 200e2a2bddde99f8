#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

// Base of a manager component with one class-wide Instance slot:
//   class TopBarController : public platform::Manager<TopBarController> { ... };
// Call RegisterInstance() first in Created. The first instance registers; a later one destroys
// its own object (at the end of the frame) and the rest of its Created still runs. The slot is
// cleared when the registered instance goes away.
template <class T>
class Manager : public Component {
  public:
    static T* Instance() { return instance_; }

  protected:
    ~Manager() override {
        // Compared through the base: the derived part is already gone here.
        if (registered_ == this) {
            registered_ = nullptr;
            instance_ = nullptr;
        }
    }

    // Returns true when this component became the registered instance.
    bool RegisterInstance() {
        T* self = static_cast<T*>(this);
        if (instance_ != nullptr && instance_ != self) {
            GetScene().Destroy(Object());
            return false;
        }
        instance_ = self;
        registered_ = this;
        return true;
    }

  private:
    static inline T* instance_ = nullptr;
    static inline Manager* registered_ = nullptr;
};

}  // namespace platform
