// SPDX-License-Identifier: GPL-3.0-or-later
#include "poles/PoleDesign.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "design/DesignComputation.h"
#include "design/DesignInputs.h"
#include "numbers/CheckedSteps.h"
#include "numbers/FloatingPointError.h"
#include "numbers/FixedText.h"
#include "numbers/NumberText.h"
#include "numbers/Extended.h"

namespace farrowick::poles {
namespace {

// Designs a filter of coupled rods from its inputs and judges whether it can be built. Design
// refuses bad inputs, takes the prototype values, and computes the dimensions either through the
// window's own computation or step by step in Extended arithmetic. Rod placement, band edges and
// the verdict follow in that order, reading what the earlier steps left in the PoleDesign. Bad
// inputs or an arithmetic fault end the chain early, with a reason in validity. FromRecord joins
// the chain after the computation, with dimensions taken from an existing record.
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kHalfPowerDb = 3.0102999566398119521L;  // 10 log10 2
constexpr std::array<long double, 4> kEdgeAttenuations = {3, 20, 40, 60};

std::string Number(long double value, int decimals)
{
    return FormatFixed(value, 18, decimals, '.');
}

bool PositiveFinite(long double x) noexcept
{
    // NaN fails the first test and infinity the second, so one call refuses zero, negative and
    // non-finite values alike.
    return x > 0 && std::isfinite(x);
}

// eps^2 of the response: 1 for Butterworth (its edge is the half-power point).
long double EpsilonSquared(const PoleInputs& in)
{
    if (in.response == Response::Butterworth)
        return 1;
    // At the Chebyshev band edge the attenuation equals the ripple: 1 dB gives 10^0.1 - 1, about
    // 0.259.
    return std::pow(10.0L, in.rippleDb / 10) - 1;
}

// NormalisedFrequencyAt with eps^2 given: the power costs more than the
// rest, and the band edges need it four times.
long double FrequencyAt(const PoleInputs& in, long double epsilonSquared, long double db)
{
    const long double n = in.poles;
    // Solves attenuation = 10 log10(1 + eps^2 T^2) for T^2. Four Butterworth poles at 40 dB give
    // 9999, whose eighth root is a normalised frequency of about 3.16.
    const long double ratio = (std::pow(10.0L, db / 10) - 1) / epsilonSquared;  // T_N(w')^2
    if (in.response == Response::Butterworth)
        return std::pow(ratio, 1 / (2 * n));
    const long double t = std::sqrt(ratio);
    // acosh needs an argument of at least 1. An attenuation at or below the ripple already occurs
    // inside the band, so it is answered with the band edge, 1.
    return t <= 1 ? 1 : std::cosh(std::acosh(t) / n);
}

}  // namespace

// The inverse of PrototypeAttenuationDb outside the passband. db must not be negative, or the root
// of a negative ratio gives NaN.
long double NormalisedFrequencyAt(const PoleInputs& in, long double db)
{
    return FrequencyAt(in, EpsilonSquared(in), db);
}

namespace {

BandFigures FiguresOf(const PoleInputs& in, long double centre, long double w)
{
    BandFigures figures;
    // The ripple input may hold a leftover value for Butterworth, which must not show up in the
    // figures.
    figures.rippleDb = in.response == Response::Chebyshev ? in.rippleDb : 0;
    const long double epsilonSquared = EpsilonSquared(in);
    for (std::size_t i = 0; i < kEdgeAttenuations.size(); ++i) {
        // The first edge is labelled 3 dB but computed at the exact half-power point, so that for
        // Butterworth it falls at normalised frequency 1.
        const long double db = i == 0 ? kHalfPowerDb : kEdgeAttenuations[i];
        // f/F - F/f = +-W, solved for f.
        const long double W = FrequencyAt(in, epsilonSquared, db) * w;
        // The two solutions multiply to centre squared and lie centre * W apart. With a centre of
        // 100 and W = 0.1 the root is about 2.0025, giving edges near 95.12 and 105.12.
        const long double root = std::sqrt(W * W + 4);
        figures.edges[i] = {kEdgeAttenuations[i], centre * (root - W) / 2, centre * (root + W) / 2};
    }
    return figures;
}

// Returns the first problem found, or nullopt. Design relies on this to keep PrototypeValues from
// throwing, so the limits on poles and ripple must agree in both.
std::optional<std::string> InputProblem(const PoleInputs& in)
{
    if (in.poles < kMinPoles || in.poles > kMaxPoles)
        return "the number of poles must be from " + std::to_string(kMinPoles) + " to " + std::to_string(kMaxPoles);
    // Written as a negated range so that a NaN ripple is refused too. Butterworth ignores the
    // ripple, so it is not checked there.
    if (in.response == Response::Chebyshev && !(in.rippleDb >= kMinRippleDb && in.rippleDb <= kMaxRippleDb))
        return "the ripple must be from 0.01 to 1 dB";
    if (!PositiveFinite(in.centreFrequency))
        return "the centre frequency must be a positive number of MHz";
    if (!PositiveFinite(in.bandwidth))
        return "the bandwidth must be a positive number of MHz";
    if (!PositiveFinite(in.boxDepth))
        return "the box depth must be a positive number of mm";
    if (!PositiveFinite(in.rodDiameter))
        return "the rod diameter must be a positive number of mm";
    if (!(in.centreFrequency > kLowestFrequency))
        return "the centre frequency must be above " + Number(kLowestFrequency, 0) + " MHz";
    return std::nullopt;
}

void CopyRecord(const FilterDesign& record, PoleDesign& pd)
{
    pd.rodDiameter = record.RodDiameter;
    pd.fractionalBandwidth = record.FractionalBandwidth;
    // The four-pole Butterworth prototype is symmetric, so the third coupling equals the first and
    // Coupling12 serves twice.
    pd.couplings = {record.Coupling12, record.Coupling23, record.Coupling12};
    pd.externalQ = record.ExternalQ;
    pd.spacings = {record.Spacing12, record.Spacing23, record.Spacing34};
    pd.endClearance = record.EndClearance;
    pd.boxWidth = record.BoxWidth;
    pd.quarterWave = record.QuarterWave;
    pd.rodLength = record.RodLength;
    pd.rodImpedance = record.RodImpedance;
    pd.tapAngle = record.TapAngle;
    pd.tapLine = record.TapLine;
    pd.tapHeight = record.TapHeight;
}

// Four Butterworth poles: the window's own computation, rounded constants and all.
void DesignAsTheWindow(PoleDesign& pd)
{
    FilterDesign record;
    record.CentreFrequency = pd.inputs.centreFrequency;
    record.Bandwidth = pd.inputs.bandwidth;
    record.BoxDepth = pd.inputs.boxDepth;
    record.RodDiameter = pd.inputs.rodDiameter;
    try {
        ComputeDesign(record);
    } catch (const FloatingPointError& fault) {
        pd.fault = ReportText(fault);
    }
    // Runs after a fault as well, so pd then carries whatever the record held when the computation
    // stopped.
    CopyRecord(record, pd);
}

// Any other prototype: the window's rules step by step, with the prototype's
// exact couplings and external Q, in the design's arithmetic, so that their
// values are the same bits on every machine.
void DesignByTheRules(PoleDesign& pd)
{
    ClearFloatingPointFaults();
    const PoleInputs& in = pd.inputs;
    const Extended h = in.boxDepth;
    // The fitted diameter, not the one entered, feeds every later step and the verdict; pd.inputs
    // keeps the entered value.
    const Extended d = FitRod(in.rodDiameter, h);
    pd.rodDiameter = d;

    const Extended F = in.centreFrequency;
    // The bandwidth is doubled, so it counts as the distance to each side of the centre: 5 MHz at
    // 100 MHz gives w = 0.1.
    const Extended w = Checked((in.bandwidth * 2) / F);
    pd.fractionalBandwidth = w;
    const std::size_t n = static_cast<std::size_t>(in.poles);
    pd.couplings.resize(n - 1);
    pd.spacings.resize(n - 1);
    for (std::size_t i = 1; i < n; ++i) {
        // Rods i and i + 1 use g[i] and g[i + 1], while the results are stored from index 0. Three
        // Butterworth poles have g = 1, 1, 2, 1, 1, so w = 0.1 gives k of about 0.0707 for both
        // pairs.
        const Extended k = Checked(w / Sqrt(Extended(pd.g[i]) * pd.g[i + 1]));
        pd.couplings[i - 1] = k;
        pd.spacings[i - 1] = RodSpacing(k, d, h);
    }
    // By the prototype's symmetry the far end has the same value, so one external Q serves both
    // taps. With g[0] = g[1] = 1 and w = 0.1 it is 10.
    pd.externalQ = Checked(Extended(pd.g[0]) * pd.g[1] / w);

    pd.endClearance = EndClearance(h);
    pd.boxWidth = BoxWidth(h, pd.spacings);

    const Extended lambda = Wavelength(F);
    pd.rodLength = RodLength(lambda);
    pd.quarterWave = QuarterWave(lambda);
    pd.rodImpedance = RodImpedance(h, d);
    // The impedance and external Q must already be in pd here: should this step fail, Design calls
    // TapBeyondTheRod, which reads both to explain the fault.
    pd.tapAngle = TapAngle(pd.rodImpedance, pd.externalQ);
    const Extended tapLine = TapLine(lambda);
    pd.tapLine = tapLine;
    pd.tapHeight = TapHeight(tapLine, Extended(pd.tapAngle));
}

// Needs the end clearance, the rod length and one spacing fewer than there are rods. Positions are
// running sums: a clearance of 20 with spacings 30 and 35 puts rods at 20, 50 and 85. Rods are
// numbered from 1 and alternate between walls, starting at the bottom.
void PlaceRods(PoleDesign& pd)
{
    pd.rods.resize(static_cast<std::size_t>(pd.inputs.poles));
    long double x = pd.endClearance;
    for (std::size_t i = 0; i < pd.rods.size(); ++i) {
        if (i > 0)
            x += pd.spacings[i - 1];
        pd.rods[i] = {static_cast<int>(i) + 1, x, pd.rodLength, i % 2 == 0 ? Wall::Bottom : Wall::Top};
    }
}

// The tap's sine reached 1: the tap would sit at or beyond a quarter wave.
bool TapBeyondTheRod(const PoleDesign& pd)
{
    // Both values are tested first because they are divisors, and a fault may have struck before
    // they were usable. An impedance of 70 with a Q of 0.5 gives 157.08 / 140, about 1.12, so the
    // tap is beyond reach.
    return PositiveFinite(pd.rodImpedance) && PositiveFinite(pd.externalQ) &&
           157.07963267948966192L / (pd.rodImpedance * 4 * pd.externalQ) >= 1;
}

// The rules a builder needs beyond the window's: the rods must be longer
// than they are thick and stop short of the wall they face, the box must be
// shallower than a quarter wave (else it carries modes of its own beside the
// rods'), and the taps must sit on the rods with room to solder them.
void JudgeTheBuild(const PoleDesign& pd, std::vector<std::string>& notValid)
{
    const long double d = pd.rodDiameter;
    if (pd.rodLength < d)
        notValid.push_back("the rods (" + Number(pd.rodLength, 2) + " mm long) are shorter than their diameter (" +
                           Number(d, 2) + " mm)");
    // The walls the rods stand between are taken to be a quarter wave apart; the box depth is a
    // separate dimension, tested below.
    const long double gap = pd.quarterWave - pd.rodLength;
    if (gap < kMinOpenGapMm)
        notValid.push_back("the rods' open ends come " + Number(gap, 2) + " mm short of the wall they face, less than " +
                           Number(kMinOpenGapMm, 1) + " mm");
    if (pd.inputs.boxDepth >= pd.quarterWave)
        notValid.push_back("the box (" + Number(pd.inputs.boxDepth, 2) + " mm deep) is not shallower than the quarter wave (" +
                           Number(pd.quarterWave, 2) + " mm)");
    if (pd.tapHeight >= pd.rodLength)
        notValid.push_back("the taps (" + Number(pd.tapHeight, 2) + " mm up) lie beyond the rods' open ends");
    else if (pd.tapHeight < kMinTapHeightMm)
        notValid.push_back("the taps sit " + Number(pd.tapHeight, 2) + " mm from the grounded wall, less than " +
                           Number(kMinTapHeightMm, 1) + " mm");
}

// The fractional bandwidth with four digits that mean something however
// narrow the band.
std::string FractionText(long double w)
{
    // Four decimals would reduce 0.00051234 to 0.0005, a single useful digit, so small values
    // switch to significant digits.
    return w >= 0.001L ? Number(w, 4) : SignificantText(w, 4);
}

// Collects every broken rule instead of stopping at the first, so that the reasons list them
// together. Expects the dimensions to be computed already.
Validity Judge(const PoleDesign& pd)
{
    Validity v;
    std::vector<std::string> notValid;
    const long double w = pd.fractionalBandwidth;
    const long double d = pd.rodDiameter;
    const long double h = pd.inputs.boxDepth;
    if (w > 0.1L)
        notValid.push_back("the fractional bandwidth (" + FractionText(w) + ") is above 0.1");
    if (d >= h - 1)
        notValid.push_back("the rod (" + Number(d, 2) + " mm) is too large for the box depth (" + Number(h, 2) +
                           " mm)");
    for (std::size_t i = 0; i < pd.spacings.size(); ++i) {
        // Spacings run between rod centres, so the free gap is the spacing less one diameter: 25
        // mm with 10 mm rods leaves 15 mm. A negative gap is reported as an overlap.
        const long double gap = pd.spacings[i] - d;
        const std::string pair = "rods " + std::to_string(i + 1) + " and " + std::to_string(i + 2);
        if (gap < 0)
            notValid.push_back(pair + " overlap by " + Number(-gap, 2) + " mm");
        else if (gap < kMinRodGapMm)
            notValid.push_back(pair + " are " + Number(gap, 2) + " mm apart, less than " + Number(kMinRodGapMm, 1) +
                               " mm");
    }
    if (pd.boxWidth > kMaxBoxWidthMm)
        notValid.push_back("the box is " + Number(pd.boxWidth, 1) + " mm long, more than " +
                           Number(kMaxBoxWidthMm, 0) + " mm");
    JudgeTheBuild(pd, notValid);
    // Broken rules outrank the narrow-band warning, which is given only to a design that passes
    // everything else. A fraction of exactly 0.01 is Valid, and exactly 0.1 is still allowed.
    if (!notValid.empty()) {
        v.standing = Standing::NotValid;
        v.reasons = std::move(notValid);
    } else if (w < 0.01L) {
        v.standing = Standing::Critical;
        v.reasons.push_back("the fractional bandwidth (" + FractionText(w) +
                            ") is below 0.01: construction is very critical");
    } else {
        v.standing = Standing::Valid;
    }
    return v;
}

}  // namespace

PoleInputs DefaultInputs() noexcept
{
    FilterDesign record;
    LoadDefaultDesign(record);
    return InputsOf(record);
}

// Chooses the route in Design: only this combination goes through ComputeDesign, everything else
// through DesignByTheRules.
bool WindowsPrototype(const PoleInputs& inputs) noexcept
{
    return inputs.poles == 4 && inputs.response == Response::Butterworth;
}

PoleInputs InputsOf(const FilterDesign& record) noexcept
{
    // The record supplies only four of the inputs; poles, response and ripple keep the defaults of
    // PoleInputs.
    PoleInputs in;
    in.centreFrequency = record.CentreFrequency;
    in.bandwidth = record.Bandwidth;
    in.boxDepth = record.BoxDepth;
    in.rodDiameter = record.RodDiameter;
    return in;
}

std::string ResponseName(Response response)
{
    return response == Response::Chebyshev ? "chebyshev" : "butterworth";
}

// Reverses ResponseName. The match is exact, so other spellings or capitals give nullopt.
std::optional<Response> ParseResponse(const std::string& name)
{
    if (name == "butterworth")
        return Response::Butterworth;
    if (name == "chebyshev")
        return Response::Chebyshev;
    return std::nullopt;
}

std::vector<long double> PrototypeValues(int poles, Response response, long double rippleDb)
{
    if (poles < kMinPoles || poles > kMaxPoles)
        throw std::invalid_argument("the number of poles must be from 2 to 10");
    const long double n = poles;
    // Two more values than poles: g[0] and the last are the terminations, with the elements
    // between them. Four Butterworth poles give 1, 0.765, 1.848, 1.848, 0.765, 1.
    std::vector<long double> g(static_cast<std::size_t>(poles) + 2);
    g[0] = 1;
    if (response == Response::Butterworth) {
        for (int k = 1; k <= poles; ++k)
            g[static_cast<std::size_t>(k)] = 2 * std::sin((2 * k - 1) * kPi / (2 * n));
        g.back() = 1;
        return g;
    }
    if (!(rippleDb >= kMinRippleDb && rippleDb <= kMaxRippleDb))
        throw std::invalid_argument("the ripple must be from 0.01 to 1 dB");
    // 40 / ln 10 turns the ripple in dB into the argument of coth.
    const long double beta = std::log(1 / std::tanh(rippleDb * std::log(10.0L) / 40));
    const long double gamma = std::sinh(beta / (2 * n));
    auto a = [&](int k) { return std::sin((2 * k - 1) * kPi / (2 * n)); };
    auto b = [&](int k) { return gamma * gamma + std::pow(std::sin(k * kPi / n), 2); };
    long double before = a(1);  // a(k - 1), each sine taken once
    g[1] = 2 * before / gamma;
    for (int k = 2; k <= poles; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        const long double here = a(k);
        // Each element needs the one before it, so the loop must run upwards. Three poles with 0.5
        // dB ripple give about 1.596, 1.097 and 1.596.
        g[i] = 4 * before * here / (b(k - 1) * g[i - 1]);
        before = here;
    }
    const long double c = 1 / std::tanh(beta / 4);
    // An even Chebyshev response has its full ripple at the centre, which calls for unequal
    // terminations: two poles at 1 dB end in about 2.66.
    g.back() = poles % 2 == 1 ? 1 : c * c;
    return g;
}

long double PrototypeAttenuationDb(const PoleInputs& in, long double normalised)
{
    const long double x = std::fabs(normalised);
    const long double n = in.poles;
    long double t = 0;
    // Four poles at twice the band edge give t = 16 and 10 log10(257), about 24.1 dB.
    if (in.response == Response::Butterworth)
        t = std::pow(x, n);
    else
        t = x <= 1 ? std::cos(n * std::acos(x)) : std::cosh(n * std::acosh(x));
    return 10 * std::log10(1 + EpsilonSquared(in) * t * t);
}

PoleDesign Design(const PoleInputs& inputs)
{
    PoleDesign pd;
    pd.inputs = inputs;
    if (const std::optional<std::string> problem = InputProblem(inputs)) {
        pd.validity.reasons.push_back(*problem);
        return pd;
    }
    // Must precede the computation, because DesignByTheRules reads g for its couplings and
    // external Q.
    pd.g = PrototypeValues(inputs.poles, inputs.response, inputs.rippleDb);
    if (WindowsPrototype(inputs)) {
        DesignAsTheWindow(pd);
    } else {
        try {
            DesignByTheRules(pd);
        } catch (const FloatingPointError& fault) {
            pd.fault = ReportText(fault);
        }
    }
    // Returns before placement and band figures, which would otherwise be built on incomplete
    // dimensions.
    if (pd.fault) {
        pd.validity.reasons.push_back(TapBeyondTheRod(pd)
                                          ? "the tap would lie a quarter wave or more up the rod: the bandwidth is "
                                            "too wide for the rod's impedance"
                                          : "the arithmetic failed: " + *pd.fault);
        return pd;
    }
    PlaceRods(pd);
    pd.band = FiguresOf(inputs, inputs.centreFrequency, pd.fractionalBandwidth);
    pd.validity = Judge(pd);
    return pd;
}

// Meaningful only once the band has been computed, which a refused or faulted design never
// reaches.
BandEdge HalfPowerBand(const PoleDesign& pd)
{
    return pd.band.edges[0];
}

PoleDesign FromRecord(const FilterDesign& record)
{
    PoleDesign pd;
    pd.inputs = InputsOf(record);
    // A record stands for four Butterworth poles, so the prototype is fixed and the ripple of 0
    // goes unused.
    pd.g = PrototypeValues(4, Response::Butterworth, 0);
    CopyRecord(record, pd);
    // Nothing is recomputed here, so a fractional bandwidth that is not positive and finite marks
    // a record without results, and the steps that need them are skipped.
    if (!PositiveFinite(pd.fractionalBandwidth)) {
        pd.validity.reasons.push_back("the design has not been computed");
        return pd;
    }
    PlaceRods(pd);
    pd.band = FiguresOf(pd.inputs, pd.inputs.centreFrequency, pd.fractionalBandwidth);
    pd.validity = Judge(pd);
    return pd;
}

}  // namespace farrowick::poles
