// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "info/TFileVersionInfo.h"

namespace farrowick {

// Overwrites all ten fields of `info` from the version resource of the file
// `fileName` (found as FindProgramFile finds it; empty = the running
// executable), in the first translation's string table only. Every failure
// leaves the fields concerned empty; nothing is reported or raised.
void ReadVersionInfo(const std::string& fileName, TFileVersionInfo& info);

}  // namespace farrowick
