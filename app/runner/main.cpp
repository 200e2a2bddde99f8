// The runner program: one subcommand per file (validate, play); RunnerMain dispatches.
#include <cstdio>
#include <exception>

#include "app/runner/RunnerMain.h"

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // The WebAssembly runtime reports an uncaught exception without its message.
    try {
        return RunnerMain(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "runner: stopped by an unexpected error: %s\n", error.what());
        return 1;
    }
#else
    return RunnerMain(argc, argv);
#endif
}
