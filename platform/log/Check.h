#pragma once

// Stops the program when a caller misused the engine in a way that would otherwise crash later
// somewhere else. Unlike assert it stays in release builds; the message says what to fix:
//
//     PLATFORM_CHECK(object != nullptr, "ObjectRef: dereferenced an empty handle; test it first");
#define PLATFORM_CHECK(condition, message) \
    ((condition) ? static_cast<void>(0) : ::platform::FailCheck((message), __FILE__, __LINE__))

namespace platform {

// Writes "<file>:<line>: <message>" as an error record to the log (and so to stderr), then
// aborts.
[[noreturn]] void FailCheck(const char* message, const char* file, int line);

}  // namespace platform
