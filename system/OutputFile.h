// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace farrowick::system {

// An output that could not be written. The text names the file and the
// cause, "cannot write NAME: CAUSE", without a full stop.
class OutputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one writer of the programs' output files. The contents go to a
// temporary file with a short name beside the target; every write, the
// fsync and the close are checked, and only then is it renamed over the
// target, so the target is either the old file, untouched, or the new one
// whole. A symbolic link is written through (its target is replaced, the
// link stays); an existing file keeps its permission bits, a new one gets
// 0666 less the umask. A target that exists but is not a regular file (a
// folder, a device, a named pipe, a socket) is refused before anything is
// written. Throws OutputFileError naming `path` as given.
void WriteOutputFile(const std::string& path, std::string_view contents);

// Why `path` cannot take an output, or nothing when it can as far as can be
// told without writing: its folder is missing or not writable, or it exists
// and is not a writable regular file. For checking outputs before long work.
std::optional<std::string> OutputFileProblem(const std::string& path);

// True when the two names reach the same file: the same device and inode
// where both exist (links followed), otherwise the same absolute path once
// the folders are resolved. "./x.png" and "x.png" are the same file.
bool SameOutputFile(const std::string& a, const std::string& b);

}  // namespace farrowick::system

// Their former home, until every caller names system::.
namespace farrowick::platform {
using system::OutputFileError;
using system::WriteOutputFile;
using system::OutputFileProblem;
using system::SameOutputFile;
}  // namespace farrowick::platform
