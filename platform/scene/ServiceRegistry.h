#pragma once

#include <cassert>
#include <unordered_map>

namespace platform {

// Engine services that components reach from their scene (tweens, routines, physics, the
// store...). One instance of each type; the owner provides it and keeps it alive longer than
// the scene's components. Look a service up once (on creation) and keep the pointer.
class ServiceRegistry {
  public:
    template <class T>
    void Provide(T* service) {
        services_[Key<T>()] = service;
    }
    template <class T>
    T* Find() const {
        auto it = services_.find(Key<T>());
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T>
    T& Get() const {
        T* service = Find<T>();
        assert(service &&
               "ServiceRegistry::Get: the service was never provided; build the scene "
               "through platform::Engine or Provide it first");
        return *service;
    }

  private:
    template <class T>
    static const void* Key() {
        static const char key = 0;
        return &key;
    }
    std::unordered_map<const void*, void*> services_;
};

}  // namespace platform
