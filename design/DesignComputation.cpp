// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/DesignComputation.h"

#include "numbers/FloatingPointError.h"
#include "numbers/X87.h"

namespace farrowick {
namespace {

// Forces a value out to memory here, so that its operations have run (and
// raised their flags) before the fault check that follows.
inline void Settle(long double& x) noexcept
{
    asm volatile("" : "+m"(x));
}

inline long double Checked(long double x)
{
    Settle(x);
    ThrowOnFloatingPointFault();
    return x;
}

// ln 10 by the same instruction as every other logarithm; it cannot fault.
const long double kLn10 = x87::Ln(10.0L);

// log10 as the quotient of two natural logarithms.
inline long double Log10(long double x)
{
    return x87::Ln(x) / kLn10;
}

// Rod spacing in mm for a coupling coefficient k.
long double Spacing(long double k, long double d, long double h)
{
    return Checked(((d / h) * 0.91L - Log10(k) - 0.048L) * (h / 1.37L));
}

}  // namespace

bool PassesFrequencyGuard(const FilterDesign& design) noexcept
{
    return design.CentreFrequency > kLowestFrequency;
}

void ComputeDesign(FilterDesign& fd)
{
    ClearFloatingPointFaults();

    // Fit the rod: 1 mm thinner than the box is deep when it does not fit.
    if (fd.RodDiameter > fd.BoxDepth)
        fd.RodDiameter = Checked(fd.BoxDepth - 1);
    if (fd.RodDiameter == 0)
        fd.RodDiameter = 1;

    const long double F = fd.CentreFrequency;
    const long double B = fd.Bandwidth;
    const long double h = fd.BoxDepth;
    const long double d = fd.RodDiameter;

    // Each formula is one step: its fault flags are looked at when it is done.
    fd.FractionalBandwidth = Checked((B * 2) / F);
    const long double w = fd.FractionalBandwidth;
    fd.Bandwidth40dB = Checked(B * 3.875L);

    fd.Coupling12 = Checked(0.84L * w);
    fd.Coupling23 = Checked(0.542L * w);
    fd.ExternalQ = Checked(0.766L / w);

    fd.Spacing12 = Spacing(fd.Coupling12, d, h);
    fd.Spacing23 = Spacing(fd.Coupling23, d, h);
    fd.Spacing34 = fd.Spacing12;

    fd.EndClearance = Checked(0.7L * h);
    // Left to right, the end terms recomputed rather than taken from EndClearance.
    fd.BoxWidth = Checked(0.7L * h + fd.Spacing12 + fd.Spacing23 + fd.Spacing34 + 0.7L * h);

    // Free-space wavelength in metres for F in MHz.
    const long double lambda = Checked(299.793L / F);
    fd.RodLength = Checked(lambda * 950 / 4);
    fd.QuarterWave = Checked(lambda * 1000 / 4);

    fd.RodImpedance = Checked(Log10((h * 1.25L) / d) * 138);

    // I is the sine of the tap angle; the arcsine goes through the arctangent,
    // so I of 1 or more faults (invalid root, or division by a zero root).
    const long double I = Checked(x87::Sqrt(157.07963267948966192L / (fd.RodImpedance * 4 * fd.ExternalQ)));
    const long double root = Checked(x87::Sqrt((-I) * I + 1));
    const long double tangent = Checked(I / root);
    fd.TapAngle = Checked(x87::ArcTan(tangent) / 0.017453292519943295769L);

    fd.TapLine = Checked(lambda * 100 * 10 * 0.98L / 4);
    fd.TapHeight = Checked(fd.TapLine / 90 * fd.TapAngle);
}

}  // namespace farrowick
