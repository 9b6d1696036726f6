#include "design/DesignComputation.h"

#include "design/FloatingPointError.h"
#include "design/X87.h"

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
    const long double num = Checked(x87::Ln(x));
    return Checked(num / kLn10);
}

// Rod spacing in mm for a coupling coefficient k.
long double Spacing(long double k, long double d, long double h)
{
    const long double ratioTerm = Checked(Checked(d / h) * 0.91L);
    const long double logK = Log10(k);
    const long double inner = Checked(Checked(ratioTerm - logK) - 0.048L);
    return Checked(inner * Checked(h / 1.37L));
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

    fd.FractionalBandwidth = Checked(Checked(B * 2) / F);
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
    long double width = Checked(0.7L * h);
    width = Checked(width + fd.Spacing12);
    width = Checked(width + fd.Spacing23);
    width = Checked(width + fd.Spacing34);
    width = Checked(width + Checked(0.7L * h));
    fd.BoxWidth = width;

    // Free-space wavelength in metres for F in MHz.
    const long double lambda = Checked(299.793L / F);
    fd.RodLength = Checked(Checked(lambda * 950) / 4);
    fd.QuarterWave = Checked(Checked(lambda * 1000) / 4);

    fd.RodImpedance = Checked(Log10(Checked(Checked(h * 1.25L) / d)) * 138);

    // I is the sine of the tap angle; the arcsine goes through the arctangent,
    // so I of 1 or more faults (invalid root, or division by a zero root).
    const long double Z0 = fd.RodImpedance;
    const long double denominator = Checked(Checked(Z0 * 4) * fd.ExternalQ);
    const long double I = Checked(x87::Sqrt(Checked(157.07963267948966192L / denominator)));
    const long double oneMinusISquared = Checked(Checked(-I * I) + 1);
    const long double root = Checked(x87::Sqrt(oneMinusISquared));
    const long double tangent = Checked(I / root);
    fd.TapAngle = Checked(Checked(x87::ArcTan(tangent)) / 0.017453292519943295769L);

    fd.TapLine = Checked(Checked(Checked(Checked(lambda * 100) * 10) * 0.98L) / 4);
    fd.TapHeight = Checked(Checked(fd.TapLine / 90) * fd.TapAngle);
}

}  // namespace farrowick
