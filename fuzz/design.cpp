// SPDX-License-Identifier: GPL-3.0-or-later
// ComputeDesign on arbitrary finite inputs: F, B, h and d from 4 x 10 bytes
// as 80-bit patterns, F above the frequency guard (as Recalculate calls it).
//
// - It either completes, with every derived field finite, the rod no wider
//   than the box is deep and no fault left pending, or raises
//   FloatingPointError with one of the three texts; nothing else escapes.
// - The same inputs give the same outcome, bit for bit, a second time: no
//   state leaks from one run into the next.
// The x87 control word must stay at 64-bit precision, round to nearest.

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "design/DesignComputation.h"
#include "numbers/FloatingPointError.h"

namespace {

using namespace farrowick;
using fuzz::Fail;

unsigned short ControlWord()
{
    unsigned short word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

struct Outcome {
    FilterDesign design;
    bool completed = false;
    FloatingPointError::Kind kind{};
};

Outcome Run(const FilterDesign& inputs)
{
    Outcome outcome;
    outcome.design = inputs;
    try {
        ComputeDesign(outcome.design);
        outcome.completed = true;
    } catch (const FloatingPointError& error) {
        const std::string text = error.what();
        if (text != "Invalid floating point operation" && text != "Floating point division by zero" &&
            text != "Floating point overflow")
            Fail("ComputeDesign raised \"%s\"", text.c_str());
        if (text != FloatingPointError::text(error.kind()))
            Fail("ComputeDesign raised \"%s\" for another kind", text.c_str());
        outcome.kind = error.kind();
    }
    return outcome;
}

bool SameBits(const FilterDesign& a, const FilterDesign& b)
{
    // Compare the ten significant bytes of each field, not the padding.
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    for (std::size_t offset = 0; offset < sizeof(FilterDesign); offset += sizeof(long double)) {
        if (std::memcmp(pa + offset, pb + offset, 10) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 40)
        return 0;
    FilterDesign inputs;
    inputs.CentreFrequency = fuzz::ExtendedFromBytes(data);
    inputs.Bandwidth = fuzz::ExtendedFromBytes(data + 10);
    inputs.BoxDepth = fuzz::ExtendedFromBytes(data + 20);
    inputs.RodDiameter = fuzz::ExtendedFromBytes(data + 30);
    for (long double input : {inputs.CentreFrequency, inputs.Bandwidth, inputs.BoxDepth, inputs.RodDiameter}) {
        if (!fuzz::IsCanonicalFinite(input))
            return 0;
    }
    if (!PassesFrequencyGuard(inputs))
        return 0;
    const std::string described = "F " + fuzz::Hex(inputs.CentreFrequency) + " B " + fuzz::Hex(inputs.Bandwidth) +
                                  " h " + fuzz::Hex(inputs.BoxDepth) + " d " + fuzz::Hex(inputs.RodDiameter);

    // Precision control 11 (64 bits), rounding control 00 (nearest).
    if ((ControlWord() & 0x0F00) != 0x0300)
        Fail("x87 control word is %04X", ControlWord());

    const Outcome first = Run(inputs);
    if (first.completed) {
        const FilterDesign& r = first.design;
        const long double derived[] = {r.RodDiameter,  r.FractionalBandwidth, r.Bandwidth40dB, r.Coupling12,
                                       r.Coupling23,   r.ExternalQ,           r.Spacing12,     r.Spacing23,
                                       r.Spacing34,    r.EndClearance,        r.BoxWidth,      r.QuarterWave,
                                       r.RodLength,    r.RodImpedance,        r.TapAngle,      r.TapLine,
                                       r.TapHeight};
        for (std::size_t i = 0; i < std::size(derived); ++i) {
            if (!std::isfinite(derived[i]))
                Fail("%s: derived field %zu is %Lg", described.c_str(), i, derived[i]);
        }
        if (r.RodDiameter > r.BoxDepth)
            Fail("%s: the rod is wider than the box is deep", described.c_str());
        if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0)
            Fail("%s: completed with a fault pending (%d)", described.c_str(),
                 std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
    }

    const Outcome second = Run(inputs);
    if (second.completed != first.completed || (!first.completed && second.kind != first.kind) ||
        (first.completed && !SameBits(first.design, second.design)))
        Fail("%s: a second run differs", described.c_str());
    std::feclearexcept(FE_ALL_EXCEPT);
    return 0;
}
