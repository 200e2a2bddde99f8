// The runner program: one subcommand per file (validate, play); RunnerMain dispatches.
#include "app/runner/RunnerMain.h"

int main(int argc, char** argv) {
    return RunnerMain(argc, argv);
}
