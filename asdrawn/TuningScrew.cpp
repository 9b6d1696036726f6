// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/TuningScrew.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/CrossSection.h"

namespace farrowick::asdrawn {
namespace {

constexpr double kEta0Over2Pi = numbers::kFreeSpaceImpedance / (2 * std::numbers::pi);  // ohm
constexpr double kFirstBesselZero = 2.404825557695773;

// The solve over the estimate, scripts/asdrawn-screw-capacitance.py on
// (16, 32, 64) cells per r, Richardson-extrapolated.
constexpr std::array<double, 3> kShells{2.0, 2.5, 3.5};       // R/r
constexpr std::array<double, 4> kGaps{0.5, 1.0, 2.0, 4.0};     // g/r
constexpr std::array<double, 5> kPosts{0.25, 0.5, 0.75, 1.0, 1.25};  // a/r
constexpr std::array<double, 5> kLeft{0.0625, 0.125, 0.25, 0.5, 0.75};  // s/g
constexpr std::array<double, 300> kScrewRatio{
    // R/r 2.0: g/r, a/r, then s/g = 1/16, 1/8, 1/4, 1/2, 3/4
    1.1777, 1.2447, 1.2874, 1.2012, 0.9498,  // 0.5, 0.25
    1.0890, 1.1267, 1.1559, 1.1185, 0.9807,  // 0.5, 0.50
    1.0555, 1.0777, 1.0910, 1.0576, 0.9657,  // 0.5, 0.75
    0.9873, 0.9769, 0.9578, 0.9178, 0.8631,  // 0.5, 1.00
    1.0321, 1.0430, 1.0495, 1.0408, 1.0149,  // 0.5, 1.25
    1.3805, 1.5224, 1.6355, 1.5248, 1.1110,  // 1.0, 0.25
    1.1808, 1.2554, 1.3164, 1.2616, 1.0415,  // 1.0, 0.50
    1.0987, 1.1307, 1.1428, 1.0837, 0.9486,  // 1.0, 0.75
    0.9798, 0.9654, 0.9417, 0.8915, 0.8159,  // 1.0, 1.00
    1.0435, 1.0496, 1.0422, 1.0050, 0.9489,  // 1.0, 1.25
    1.6476, 1.8475, 1.9405, 1.6093, 1.0154,  // 2.0, 0.25
    1.2920, 1.3814, 1.4021, 1.1951, 0.8575,  // 2.0, 0.50
    1.1371, 1.1540, 1.1169, 0.9512, 0.7332,  // 2.0, 0.75
    0.9609, 0.9338, 0.8816, 0.7558, 0.6108,  // 2.0, 1.00
    1.0415, 1.0251, 0.9699, 0.8316, 0.6863,  // 2.0, 1.25
    1.8557, 1.9502, 1.6597, 0.8529, 0.3617,  // 4.0, 0.25
    1.3745, 1.3846, 1.1653, 0.6182, 0.2829,  // 4.0, 0.50
    1.1443, 1.0949, 0.9025, 0.4875, 0.2330,  // 4.0, 0.75
    0.9252, 0.8621, 0.7078, 0.3885, 0.1907,  // 4.0, 1.00
    1.0148, 0.9465, 0.7722, 0.4224, 0.2089,  // 4.0, 1.25
    // R/r 2.5: g/r, a/r, then s/g = 1/16, 1/8, 1/4, 1/2, 3/4
    1.1718, 1.2320, 1.2615, 1.1552, 0.8981,  // 0.5, 0.25
    1.0834, 1.1154, 1.1331, 1.0769, 0.9290,  // 0.5, 0.50
    1.0502, 1.0670, 1.0703, 1.0200, 0.9169,  // 0.5, 0.75
    0.9835, 0.9693, 0.9431, 0.8903, 0.8248,  // 0.5, 1.00
    1.0310, 1.0401, 1.0423, 1.0231, 0.9849,  // 0.5, 1.25
    1.3577, 1.4756, 1.5463, 1.3848, 0.9754,  // 1.0, 0.25
    1.1643, 1.2221, 1.2535, 1.1586, 0.9267,  // 1.0, 0.50
    1.0858, 1.1057, 1.0976, 1.0102, 0.8592,  // 1.0, 0.75
    0.9723, 0.9514, 0.9164, 0.8485, 0.7574,  // 1.0, 1.00
    1.0424, 1.0459, 1.0326, 0.9836, 0.9119,  // 1.0, 1.25
    1.6167, 1.7790, 1.8228, 1.4804, 0.9173,  // 2.0, 0.25
    1.2676, 1.3339, 1.3285, 1.1208, 0.7967,  // 2.0, 0.50
    1.1179, 1.1215, 1.0736, 0.9172, 0.7076,  // 2.0, 0.75
    0.9506, 0.9180, 0.8641, 0.7535, 0.6173,  // 2.0, 1.00
    1.0411, 1.0237, 0.9732, 0.8600, 0.7306,  // 2.0, 1.25
    1.8105, 1.8759, 1.6294, 0.9620, 0.4669,  // 4.0, 0.25
    1.3340, 1.3274, 1.1419, 0.7006, 0.3748,  // 4.0, 0.50
    1.1132, 1.0578, 0.8968, 0.5654, 0.3216,  // 4.0, 0.75
    0.9088, 0.8462, 0.7199, 0.4659, 0.2765,  // 4.0, 1.00
    1.0116, 0.9484, 0.8077, 0.5257, 0.3185,  // 4.0, 1.25
    // R/r 3.5: g/r, a/r, then s/g = 1/16, 1/8, 1/4, 1/2, 3/4
    1.1679, 1.2229, 1.2410, 1.1162, 0.8529,  // 0.5, 0.25
    1.0791, 1.1061, 1.1139, 1.0404, 0.8829,  // 0.5, 0.50
    1.0458, 1.0580, 1.0521, 0.9860, 0.8723,  // 0.5, 0.75
    0.9799, 0.9621, 0.9288, 0.8632, 0.7872,  // 0.5, 1.00
    1.0291, 1.0357, 1.0320, 0.9997, 0.9484,  // 0.5, 1.25
    1.3344, 1.4279, 1.4554, 1.2439, 0.8417,  // 1.0, 0.25
    1.1468, 1.1869, 1.1868, 1.0501, 0.8082,  // 1.0, 0.50
    1.0714, 1.0775, 1.0458, 0.9253, 0.7586,  // 1.0, 0.75
    0.9625, 0.9326, 0.8817, 0.7883, 0.6797,  // 1.0, 1.00
    1.0374, 1.0343, 1.0072, 0.9319, 0.8369,  // 1.0, 1.25
    1.5675, 1.6786, 1.6513, 1.2699, 0.7499,  // 2.0, 0.25
    1.2324, 1.2664, 1.2173, 0.9801, 0.6673,  // 2.0, 0.50
    1.0907, 1.0731, 0.9987, 0.8224, 0.6113,  // 2.0, 0.75
    0.9338, 0.8890, 0.8195, 0.6962, 0.5534,  // 2.0, 1.00
    1.0327, 1.0061, 0.9433, 0.8218, 0.6836,  // 2.0, 1.25
    1.7497, 1.7709, 1.5402, 0.9906, 0.5144,  // 4.0, 0.25
    1.2818, 1.2482, 1.0763, 0.7261, 0.4241,  // 4.0, 0.50
    1.0715, 1.0010, 0.8550, 0.5988, 0.3787,  // 4.0, 0.75
    0.8827, 0.8123, 0.7001, 0.5091, 0.3421,  // 4.0, 1.00
    0.9953, 0.9262, 0.8041, 0.5950, 0.4158,  // 4.0, 1.25
};

double Ratio(std::size_t shell, std::size_t gap, std::size_t post, std::size_t left)
{
    return kScrewRatio[((shell * kGaps.size() + gap) * kPosts.size() + post) * kLeft.size() + left];
}

// The segment of knots holding x (clamped to their ends) and the fraction
// along it, in x or in ln x.
struct Step {
    std::size_t at = 0;
    double t = 0;
};

template <std::size_t N>
Step StepOf(const std::array<double, N>& knots, double x, bool logarithmic)
{
    const double clamped = std::clamp(x, knots.front(), knots.back());
    std::size_t i = 0;
    while (i + 2 < N && clamped > knots[i + 1])
        ++i;
    const auto f = [logarithmic](double v) { return logarithmic ? std::log(v) : v; };
    return {i, (f(clamped) - f(knots[i])) / (f(knots[i + 1]) - f(knots[i]))};
}

// Along s/g: between the knots, and below the first along the first step in
// ln s/g, down to 1/64.
double RatioAlongGap(std::size_t shell, std::size_t gap, std::size_t post, double left)
{
    if (left < kLeft.front()) {
        const double r0 = Ratio(shell, gap, post, 0);
        const double r1 = Ratio(shell, gap, post, 1);
        const double steps = std::log2(kLeft.front() / std::max(left, kLeft.front() / 4));
        return r0 + (r0 - r1) * steps;
    }
    const Step s = StepOf(kLeft, left, false);
    return Ratio(shell, gap, post, s.at) * (1 - s.t) + Ratio(shell, gap, post, s.at + 1) * s.t;
}

double InterpolatedRatio(double shell, double gap, double post, double left)
{
    const Step rs = StepOf(kShells, shell, true);
    const Step gs = StepOf(kGaps, gap, true);
    const Step as = StepOf(kPosts, post, true);
    double sum = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            for (std::size_t k = 0; k < 2; ++k) {
                const double w = (i ? rs.t : 1 - rs.t) * (j ? gs.t : 1 - gs.t) * (k ? as.t : 1 - as.t);
                if (w != 0)
                    sum += w * RatioAlongGap(rs.at + i, gs.at + j, as.at + k, left);
            }
        }
    }
    return sum;
}

// The estimate's face and edge term at x (all in units of r).
double Estimate(double x, double post, double shell)
{
    constexpr double kPi = std::numbers::pi;
    const double m = std::min(post, 1.0);
    return m * (kPi * m / x + 2 * std::log1p((shell - m) / x)) * std::exp(-kFirstBesselZero * x / shell);
}

bool PositiveFinite(double v)
{
    return v > 0 && std::isfinite(v);
}

}  // namespace

double ScrewCapacitance(double radiusMm, double gapMm, double rodImpedance, double screwDiameterMm, double depthMm)
{
    if (!PositiveFinite(radiusMm) || !PositiveFinite(gapMm) || !PositiveFinite(rodImpedance) ||
        !PositiveFinite(screwDiameterMm) || !std::isfinite(depthMm) || depthMm < 0)
        throw std::invalid_argument("a screw needs a positive radius, gap, impedance and diameter, and a depth of 0 or more");
    if (!(depthMm < gapMm))
        throw std::invalid_argument("a screw as deep as its rod's gap touches the rod");
    if (depthMm == 0)
        return 0;
    const double r = radiusMm;
    const double shell = std::exp(rodImpedance / kEta0Over2Pi);
    const double g = gapMm / r;
    const double s = (gapMm - depthMm) / r;
    const double a = screwDiameterMm / 2 / r;
    const double estimate = Estimate(s, a, shell) - Estimate(g, a, shell);
    return kVacuumPermittivity * (r / 1000) * InterpolatedRatio(shell, g, a, s / g) * estimate;
}

double LoadedLineResonanceMHz(double lengthMm, double impedance, double capacitance)
{
    if (!PositiveFinite(lengthMm) || !PositiveFinite(impedance) || !(capacitance >= 0) || !std::isfinite(capacitance))
        throw std::invalid_argument("a loaded line needs a positive length and impedance and a capacitance of 0 or more");
    // theta tan(theta) = l / (c0 C Z) on (0, pi/2), by Newton from below the root.
    const double k = (lengthMm / 1000) / (kSpeedOfLight * capacitance * impedance);
    if (!std::isfinite(k))
        return kSpeedOfLight / (4 * lengthMm / 1000) / 1e6;
    double theta = std::min(std::sqrt(k), std::numbers::pi / 2 * k / (1 + k));
    for (int i = 0; i < 60; ++i) {
        const double f = theta * std::tan(theta) - k;
        const double df = std::tan(theta) + theta / (std::cos(theta) * std::cos(theta));
        const double next = std::clamp(theta - f / df, theta / 2, (theta + std::numbers::pi / 2) / 2);
        if (std::abs(next - theta) < 1e-15 * theta) {
            theta = next;
            break;
        }
        theta = next;
    }
    return theta * kSpeedOfLight / (2 * std::numbers::pi * lengthMm / 1000) / 1e6;
}

namespace {

// One rod of the model's layout as its own loaded line, its screw at any depth.
class RodLine {
public:
    RodLine(const AsDrawnModel& model, const geometry::FilterGeometry& geometry, std::size_t i, double minimumGapMm)
        : RodLine(geometry, i, model.RodImpedances()[i], model.EndCapacitances()[i] - model.ScrewCapacitances()[i],
                  minimumGapMm)
    {
    }

    // bare: the open end's capacitance without the screw.
    RodLine(const geometry::FilterGeometry& geometry, std::size_t i, double impedance, double bare, double minimumGapMm)
    {
        const geometry::Rod& rod = geometry.rods[i];
        fitted_ = i < geometry.screws.size();
        thread_ = fitted_ ? geometry.screws[i].thread : *geometry::FindScrewThread(geometry::kDefaultScrewThread);
        depth_ = fitted_ ? static_cast<double>(geometry.screws[i].depth) : 0.0;
        radius_ = static_cast<double>(rod.diameter) / 2;
        gap_ = static_cast<double>(geometry::OpenGapOf(geometry, rod));
        length_ = static_cast<double>(rod.length);
        impedance_ = impedance;
        bare_ = bare;
        deepest_ = std::max(0.0, gap_ - minimumGapMm);
    }

    double At(double depth) const
    {
        const double screw =
            ScrewCapacitance(radius_, gap_, impedance_, static_cast<double>(thread_.ElectricalDiameter()), depth);
        return LoadedLineResonanceMHz(length_, impedance_, bare_ + screw);
    }

    double Depth() const noexcept { return depth_; }
    double Deepest() const noexcept { return deepest_; }
    double Pitch() const noexcept { return static_cast<double>(thread_.pitch); }

private:
    geometry::ScrewThread thread_;
    bool fitted_ = false;
    double depth_ = 0, radius_ = 0, gap_ = 0, length_ = 0, impedance_ = 0, bare_ = 0, deepest_ = 0;
};

// Bisection (the shift grows with the depth) to a part in 1e12 of a mm: a
// search that differentiates through the depth sees no steps in it.
double DepthForShift(const RodLine& line, double shiftMHz)
{
    const double top = line.At(0);
    if (!(shiftMHz > 0))
        return 0;
    if (top - line.At(line.Deepest()) <= shiftMHz)
        return line.Deepest();
    double low = 0;
    double high = line.Deepest();
    for (int i = 0; i < 60 && high - low > 1e-12; ++i) {
        const double mid = (low + high) / 2;
        (top - line.At(mid) < shiftMHz ? low : high) = mid;
    }
    return (low + high) / 2;
}

}  // namespace

std::vector<ScrewTuning> TuningOf(const AsDrawnModel& model, const geometry::FilterGeometry& geometry,
                                  double minimumGapMm)
{
    std::vector<ScrewTuning> tunings;
    for (std::size_t i = 0; i < geometry.rods.size(); ++i) {
        const RodLine line(model, geometry, i, minimumGapMm);
        ScrewTuning t;
        t.rod = geometry.rods[i].number;
        t.depthMm = line.Depth();
        t.deepestMm = line.Deepest();
        t.capacitancePf = model.ScrewCapacitances()[i] * 1e12;
        t.frequencyMHz = line.At(t.depthMm);
        t.flushMHz = line.At(0);
        t.deepestMHz = line.At(t.deepestMm);
        const double h = std::min(0.01, t.deepestMm / 2);
        if (h > 0) {
            const double lo = std::clamp(t.depthMm - h, 0.0, t.deepestMm - 2 * h);
            t.mhzPerMm = (line.At(lo + 2 * h) - line.At(lo)) / (2 * h);
        }
        t.mhzPerTurn = t.mhzPerMm * line.Pitch();
        tunings.push_back(t);
    }
    return tunings;
}

std::vector<double> DepthsForShift(const geometry::FilterGeometry& geometry, const BareRods& bare, double shiftMHz,
                                   double minimumGapMm)
{
    std::vector<double> depths;
    for (std::size_t i = 0; i < geometry.rods.size(); ++i)
        depths.push_back(
            DepthForShift(RodLine(geometry, i, bare.impedances[i], bare.endCapacitances[i], minimumGapMm), shiftMHz));
    return depths;
}

}  // namespace farrowick::asdrawn
