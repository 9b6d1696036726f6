// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace farrowick::system {

// Full path of the running executable, or empty when the system will not say.
std::string RunningExecutablePath();

// Where a program file named without a directory is looked for: the running
// program's own directory, then the current directory; in each, the name as
// given and then without a trailing ".exe", because executables here carry no
// suffix. A name with a directory is tried as given and without ".exe" only.
// Only regular files count. Empty when none is found.
std::string FindProgramFile(const std::string& name);

// The same search with the two directories given; an empty directory is skipped.
std::string FindProgramFile(const std::string& name, const std::string& programDirectory,
                            const std::string& currentDirectory);

}  // namespace farrowick::system

// Their former home, until every caller names system::.
namespace farrowick::platform {
using system::RunningExecutablePath;
using system::FindProgramFile;
}  // namespace farrowick::platform
