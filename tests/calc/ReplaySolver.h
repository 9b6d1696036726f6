// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <fstream>

#include "support/ChildProcess.h"

namespace farrowick::testing {

// The calculator's options for a stand-in openEMS, written into folder, that
// hands back the probes of a recorded copper draft run whatever model it is
// given.
inline ProcessOptions ReplayingCopperDraft(const std::filesystem::path& folder)
{
    const std::filesystem::path solver = folder / "fake-openEMS";
    std::ofstream(solver) << "#!/bin/sh\ncp '" FARROWICK_FIELDSOLVER_DATA "/copper-draft/'port_* .\n";
    std::filesystem::permissions(solver, std::filesystem::perms::owner_all);
    ProcessOptions options;
    options.environment = {{"FARROWICK_OPENEMS", solver.string()}};
    return options;
}

}  // namespace farrowick::testing
