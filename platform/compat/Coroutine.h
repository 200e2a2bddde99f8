#pragma once

// The C++20 coroutine support library under one name: `<coroutine>` where the standard library
// has it, else `<experimental/coroutine>` (libc++ before 14, as in the WebAssembly toolchain),
// whose types the compiler's coroutines use there. Code names them as platform::coro::X.
#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace platform::coro
#else
#include <experimental/coroutine>
namespace platform::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace platform::coro
#endif
