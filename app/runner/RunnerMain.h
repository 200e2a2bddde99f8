#pragma once

// The runner program's whole work, for main() and for tests that run it as a user would:
// parses the command line and runs one subcommand. Returns the exit status; a usage error
// (an unknown option, a value that does not parse) prints a short message and gives 2.
int RunnerMain(int argc, char** argv);
