/*
 * Logs the failed check's place and message, then aborts the process.
 */
#include "platform/log/Check.h"

#include <cstdlib>

#include "platform/log/Log.h"

namespace platform {

void FailCheck(const char* message, const char* file, int line) {
    Log::Error("{}:{}: {}", file, line, message);
    std::abort();
}

}  // namespace platform
