#pragma once

namespace platform {

// Whether this build may start threads of its own. A WebAssembly build without pthreads cannot
// (a browser gives them only to pages served with cross-origin isolation headers): there the
// asset loader and the local ad network do their work on the main thread, behind the same
// interfaces and with the same handover frames.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kWorkerThreadsAvailable = false;
#else
inline constexpr bool kWorkerThreadsAvailable = true;
#endif

}  // namespace platform
