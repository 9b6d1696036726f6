// SPDX-License-Identifier: GPL-3.0-or-later
// ParseDesignFile on arbitrary bytes, as a damaged disk, an editor or a
// stranger's file may give it.
//
// - Only DesignFileError escapes, and never without its reason.
// - A file that reads keeps its inputs in range, a metal of the chart's
//   and a confirmed set of one rod per pole.
// - What reads writes back to a file that reads to the same design.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "correction/DesignFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace farrowick;
    using farrowick::fuzz::Fail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    correction::DesignFile file;
    try {
        file = correction::ParseDesignFile(text);
    } catch (const correction::DesignFileError& error) {
        if (std::string_view(error.what()).empty())
            Fail("refused without a reason");
        return 0;
    }
    const poles::PoleInputs& in = file.inputs;
    for (const long double v : {in.centreFrequency, in.bandwidth, in.boxDepth, in.rodDiameter, in.rippleDb})
        if (!std::isfinite(v))
            Fail("kept a number that is not finite");
    if (in.poles < poles::kMinPoles || in.poles > poles::kMaxPoles)
        Fail("kept %d poles", in.poles);
    if (file.confirmed && file.confirmed->dimensions.rodLengths.size() != static_cast<std::size_t>(in.poles))
        Fail("kept %zu confirmed rods for %d poles", file.confirmed->dimensions.rodLengths.size(), in.poles);
    const std::string written = correction::DesignFileText(file);
    try {
        if (!(correction::ParseDesignFile(written) == file))
            Fail("its own file reads back to another design");
    } catch (const correction::DesignFileError& error) {
        Fail("its own file does not read: %s", error.what());
    }
    return 0;
}
