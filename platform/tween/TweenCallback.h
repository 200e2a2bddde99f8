#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// A move-only `void()` callable for sequence callbacks. A callable of at most kInlineBytes
// whose move cannot throw (a lambda capturing `this`, a couple of pointers, an ObjectRef, a few
// numbers, or a whole std::function) is stored inside the object, so appending it does not
// allocate; a larger one is moved to the heap once, when it is stored. An empty callback (or one
// made from an empty std::function) does nothing when called.
class TweenCallback {
  public:
    static constexpr std::size_t kInlineBytes = 48;

    TweenCallback() = default;

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TweenCallback> &&
             std::is_invocable_r_v<void, std::remove_cvref_t<F>&>)
        TweenCallback(F&& callable) {  // NOLINT: implicit, like std::function
        using Fn = std::remove_cvref_t<F>;
        if constexpr (std::is_constructible_v<bool, const Fn&> && !std::is_class_v<Fn>) {
            if (!static_cast<bool>(callable))
                return;  // null function pointer
        } else if constexpr (requires(const Fn& f) { f == nullptr; }) {
            if (callable == nullptr)
                return;  // empty std::function
        }
        if constexpr (kFitsInline<Fn>) {
            ::new (static_cast<void*>(buffer_)) Fn(std::forward<F>(callable));
            ops_ = &kInlineOps<Fn>;
        } else {
            ::new (static_cast<void*>(buffer_)) Fn*(new Fn(std::forward<F>(callable)));
            ops_ = &kHeapOps<Fn>;
        }
    }

    TweenCallback(TweenCallback&& other) noexcept { TakeFrom(other); }
    TweenCallback& operator=(TweenCallback&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    TweenCallback(const TweenCallback&) = delete;
    TweenCallback& operator=(const TweenCallback&) = delete;
    ~TweenCallback() { Reset(); }

    void operator()() {
        if (ops_ != nullptr)
            ops_->invoke(buffer_);
    }
    explicit operator bool() const { return ops_ != nullptr; }

    void Reset() {
        if (ops_ != nullptr) {
            ops_->destroy(buffer_);
            ops_ = nullptr;
        }
    }

  private:
    struct Ops {
        void (*invoke)(void* storage);
        void (*moveTo)(void* from, void* to) noexcept;  // leaves `from` destroyed
        void (*destroy)(void* storage) noexcept;
    };

    template <class Fn>
    static constexpr bool kFitsInline =
        sizeof(Fn) <= kInlineBytes &&
        alignof(Fn) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<Fn>;

    template <class Fn>
    static constexpr Ops kInlineOps{
        [](void* s) { (*std::launder(static_cast<Fn*>(s)))(); },
        [](void* from, void* to) noexcept {
            Fn* source = std::launder(static_cast<Fn*>(from));
            ::new (to) Fn(std::move(*source));
            source->~Fn();
        },
        [](void* s) noexcept { std::launder(static_cast<Fn*>(s))->~Fn(); },
    };

    template <class Fn>
    static constexpr Ops kHeapOps{
        [](void* s) { (**std::launder(static_cast<Fn**>(s)))(); },
        [](void* from, void* to) noexcept {
            ::new (to) Fn*(*std::launder(static_cast<Fn**>(from)));
        },
        [](void* s) noexcept { delete *std::launder(static_cast<Fn**>(s)); },
    };

    void TakeFrom(TweenCallback& other) noexcept {
        if (other.ops_ == nullptr)
            return;
        other.ops_->moveTo(other.buffer_, buffer_);
        ops_ = other.ops_;
        other.ops_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char buffer_[kInlineBytes];
    const Ops* ops_ = nullptr;
};

}  // namespace platform
