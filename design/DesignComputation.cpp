// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/DesignComputation.h"

#include "numbers/CheckedSteps.h"
#include "numbers/FloatingPointError.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

Extended RodSpacing(Extended k, Extended d, Extended h)
{
    return Checked(((d / h) * 0.91L - Log10(k) - 0.048L) * (h / 1.37L));
}

Extended RodImpedance(Extended h, Extended d)
{
    return Checked(Log10((h * 1.25L) / d) * 138);
}

// I is the sine of the tap angle; the arcsine goes through the arctangent,
// so I of 1 or more faults (invalid root, or division by a zero root).
Extended TapAngle(Extended rodImpedance, Extended externalQ)
{
    const Extended I = Checked(Sqrt(157.07963267948966192L / (rodImpedance * 4 * externalQ)));
    const Extended root = Checked(Sqrt((-I) * I + 1));
    const Extended tangent = Checked(I / root);
    return Checked(ArcTan(tangent) / 0.017453292519943295769L);
}

Extended FitRod(Extended d, Extended h)
{
    if (d > h)
        d = Checked(h - 1);
    if (d == 0)
        d = 1;
    return d;
}

Extended EndClearance(Extended h) { return Checked(0.7L * h); }

Extended Wavelength(Extended F) { return Checked(299.793L / F); }

Extended RodLength(Extended lambda) { return Checked(lambda * 950 / 4); }

Extended QuarterWave(Extended lambda) { return Checked(lambda * 1000 / 4); }

Extended TapLine(Extended lambda) { return Checked(lambda * 100 * 10 * 0.98L / 4); }

Extended TapHeight(Extended tapLine, Extended tapAngle) { return Checked(tapLine / 90 * tapAngle); }

bool PassesFrequencyGuard(const FilterDesign& design) noexcept
{
    return design.CentreFrequency > kLowestFrequency;
}

void ComputeDesign(FilterDesign& fd)
{
    ClearFloatingPointFaults();

    fd.RodDiameter = FitRod(fd.RodDiameter, fd.BoxDepth);

    const Extended F = fd.CentreFrequency;
    const Extended B = fd.Bandwidth;
    const Extended h = fd.BoxDepth;
    const Extended d = fd.RodDiameter;

    // Each formula is one step: its fault flags are looked at when it is done.
    fd.FractionalBandwidth = Checked((B * 2) / F);
    const Extended w = fd.FractionalBandwidth;
    fd.Bandwidth40dB = Checked(B * 3.875L);

    fd.Coupling12 = Checked(0.84L * w);
    fd.Coupling23 = Checked(0.542L * w);
    fd.ExternalQ = Checked(0.766L / w);

    fd.Spacing12 = RodSpacing(fd.Coupling12, d, h);
    fd.Spacing23 = RodSpacing(fd.Coupling23, d, h);
    fd.Spacing34 = fd.Spacing12;

    fd.EndClearance = EndClearance(h);
    // Left to right, the end terms recomputed rather than taken from EndClearance.
    const Extended spacings[] = {fd.Spacing12, fd.Spacing23, fd.Spacing34};
    fd.BoxWidth = BoxWidth(h, spacings);

    const Extended lambda = Wavelength(F);
    fd.RodLength = RodLength(lambda);
    fd.QuarterWave = QuarterWave(lambda);

    fd.RodImpedance = RodImpedance(h, d);
    fd.TapAngle = TapAngle(fd.RodImpedance, fd.ExternalQ);

    fd.TapLine = TapLine(lambda);
    fd.TapHeight = TapHeight(fd.TapLine, fd.TapAngle);
}

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
