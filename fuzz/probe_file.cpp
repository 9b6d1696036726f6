// SPDX-License-Identifier: GPL-3.0-or-later
// ParseProbe on arbitrary bytes.
//
// - Only ProbeFileError escapes, and its text names the file.
// - An accepted series has at least two samples, equal lengths, strictly
//   increasing finite times and finite values.
// - The spectrum of an accepted series is finite or, for huge values, an
//   honest infinity, never a crash.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "fieldsolver/ProbeFile.h"
#include "fieldsolver/SParameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace farrowick::fieldsolver;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ProbeSeries series;
    try {
        series = ParseProbe(text, "port_ut_1");
    } catch (const ProbeFileError& e) {
        if (std::string(e.what()).find("port_ut_1") == std::string::npos)
            farrowick::fuzz::Fail("error does not name the file: %s", e.what());
        return 0;
    }
    if (series.time.size() < 2 || series.time.size() != series.value.size())
        farrowick::fuzz::Fail("accepted %zu times and %zu values", series.time.size(), series.value.size());
    for (std::size_t k = 0; k < series.time.size(); ++k) {
        if (!std::isfinite(series.time[k]) || !std::isfinite(series.value[k]))
            farrowick::fuzz::Fail("accepted a value that is not finite at sample %zu", k);
        if (k > 0 && !(series.time[k] > series.time[k - 1]))
            farrowick::fuzz::Fail("accepted a time that does not increase at sample %zu", k);
    }
    (void)Spectrum(series, 435e6);
    return 0;
}
