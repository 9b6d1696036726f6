#pragma once

#include <string>
#include <vector>

namespace farrowick::testing {

struct ProcessResult {
    std::string out;
    std::string err;
    int exitCode = -1;  // -1 when the process did not exit normally
};

// Runs the program with the arguments and the C locale, and collects both
// output streams and the exit code.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace farrowick::testing
