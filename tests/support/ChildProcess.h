// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace farrowick::testing {

struct ProcessResult {
    std::string out;
    std::string err;
    int exitCode = -1;  // -1 when the process did not exit normally
    int signal = 0;     // the signal that ended it, if one did
};

// Runs the program with the arguments and the C locale, and collects both
// output streams and the exit code.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

struct ProcessOptions {
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child
    int interruptAfterMs = -1;  // >= 0: SIGINT to the child after this long, as Ctrl-C would
    std::string interruptOnceExists;  // non-empty: the signal goes once this file exists, not after a time
    int interruptSignal = SIGINT;  // the signal sent then (SIGINT; SIGTERM a kill, SIGHUP a closed terminal)
    std::string standardOutput;  // non-empty: the child's stdout goes to this file (/dev/full) uncollected
    unsigned long addressSpaceKiB = 0;  // > 0: the child's address space is limited to this, as ulimit -v does
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options);

}  // namespace farrowick::testing
