// SPDX-License-Identifier: GPL-3.0-or-later
// ReadTouchstone on arbitrary bytes, as a one-port, a two-port and by its
// first record.
//
// - Only TouchstoneError escapes, and its text says it is Touchstone's.
// - An accepted curve passes CheckCurve (two samples or more, rising
//   positive finite frequencies, finite values), holds no more than
//   kTouchstoneMaxFrequencies, and a one-port's S21 is zero.

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "response/Touchstone.h"

namespace {

void ReadAs(std::string_view text, std::optional<int> ports)
{
    using namespace farrowick::response;
    TouchstoneData data;
    try {
        data = ReadTouchstone(text, ports);
    } catch (const TouchstoneError& e) {
        if (std::string(e.what()).rfind("Touchstone ", 0) != 0)
            farrowick::fuzz::Fail("error does not say Touchstone: %s", e.what());
        return;
    }
    try {
        CheckCurve(data.curve);
    } catch (const std::invalid_argument& e) {
        farrowick::fuzz::Fail("accepted a curve CheckCurve refuses: %s", e.what());
    }
    if (data.curve.size() > kTouchstoneMaxFrequencies)
        farrowick::fuzz::Fail("accepted %zu frequencies", data.curve.size());
    if (data.ports != 1 && data.ports != 2)
        farrowick::fuzz::Fail("accepted %d ports", data.ports);
    if (ports && data.ports != *ports)
        farrowick::fuzz::Fail("asked for %d ports, read %d", *ports, data.ports);
    if (data.ports == 1)
        for (const SParameterSample& s : data.curve)
            if (s.s21 != Complex()) farrowick::fuzz::Fail("a one-port with S21 at %Lg MHz", s.frequencyMHz);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadAs(text, std::nullopt);
    ReadAs(text, 1);
    ReadAs(text, 2);
    return 0;
}
