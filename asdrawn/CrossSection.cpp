// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/CrossSection.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "numbers/FixedText.h"

namespace farrowick::asdrawn {
namespace {

constexpr double kPi = std::numbers::pi;

// Images whose weight exp(-pi |dx| / b) is below this are left out.
constexpr double kImageReach = 11.0;  // depths: exp(-11 pi) = 1e-15

struct Point {
    double x;
    double y;
};

// (1 - t)^2 + 4 t s: cosh(u) - cos(A) = (e^u / 2) q(t, sin^2(A / 2)) with
// t = e^-u, written so that neither cancels near the charge.
inline double Q(double t, double oneMinusT, double s)
{
    return oneMinusT * oneMinusT + 4 * t * s;
}

void CheckSection(const CrossSection& section)
{
    if (!(section.width > 0) || !(section.depth > 0) || !std::isfinite(section.width) ||
        !std::isfinite(section.depth))
        throw std::invalid_argument("the cross-section needs a positive finite width and depth");
    if (section.rods.empty())
        throw std::invalid_argument("the cross-section holds no rod");
    for (std::size_t i = 0; i < section.rods.size(); ++i) {
        const SectionRod& rod = section.rods[i];
        if (!(rod.radius > 0) || !(2 * rod.radius < section.depth))
            throw std::invalid_argument("rod " + std::to_string(i + 1) + " (" + FixedText(2 * rod.radius, 2) +
                                        " mm) does not fit between the covers " + FixedText(section.depth, 2) +
                                        " mm apart: it must be thinner than the box is deep");
        if (!(rod.x - rod.radius > 0) || !(rod.x + rod.radius < section.width))
            throw std::invalid_argument("rod " + std::to_string(i + 1) + " touches an end wall");
        for (std::size_t j = 0; j < i; ++j) {
            const SectionRod& other = section.rods[j];
            if (!(std::abs(rod.x - other.x) > rod.radius + other.radius))
                throw std::invalid_argument("rods " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                                            " touch or overlap");
        }
    }
}

// The potential (times 4 pi eps0) at p of the unit charge at c and its
// mirror about mid-depth, with the plates and the end walls' images.
class PairPotential {
public:
    explicit PairPotential(const CrossSection& section)
        : width_(section.width), depth_(section.depth), reach_(kImageReach * section.depth)
    {
    }

    double operator()(Point p, Point c) const
    {
        const double s = Sin2(kPi * (p.y + c.y) / (2 * depth_));
        const double d = Sin2(kPi * (p.y - c.y) / (2 * depth_));
        double numerator = 1;
        double denominator = 1;
        // Same sign: dx = p.x - c.x - 2mW; opposite sign: dx = p.x + c.x - 2mW.
        for (const double shift : {p.x - c.x, p.x + c.x}) {
            const bool same = shift == p.x - c.x;
            const double period = 2 * width_;
            const double firstM = std::ceil((shift - reach_) / period);
            const double lastM = std::floor((shift + reach_) / period);
            for (double m = firstM; m <= lastM; ++m) {
                const double u = kPi * std::abs(shift - m * period) / depth_;
                const double t = std::exp(-u);
                const double oneMinusT = -std::expm1(-u);
                const double up = Q(t, oneMinusT, s) * Q(t, oneMinusT, 1 - d);
                const double down = Q(t, oneMinusT, d) * Q(t, oneMinusT, 1 - s);
                numerator *= same ? up : down;
                denominator *= same ? down : up;
            }
        }
        return std::log(numerator / denominator);
    }

private:
    static double Sin2(double angle)
    {
        const double s = std::sin(angle);
        return s * s;
    }

    double width_;
    double depth_;
    double reach_;
};

// The narrowest gap around any rod, in its radii.
double NarrowestGap(const CrossSection& section)
{
    double narrowest = 1e300;
    for (std::size_t i = 0; i < section.rods.size(); ++i) {
        const SectionRod& rod = section.rods[i];
        double gap = std::min({rod.x - rod.radius, section.width - rod.x - rod.radius,
                               section.depth / 2 - rod.radius});
        for (std::size_t j = 0; j < section.rods.size(); ++j) {
            if (j != i)
                gap = std::min(gap, std::abs(rod.x - section.rods[j].x) - rod.radius - section.rods[j].radius);
        }
        narrowest = std::min(narrowest, gap / rod.radius);
    }
    return narrowest;
}

int PointsPerRod(const CrossSection& section, const MomentOptions& options)
{
    if (options.pointsPerRod != 0)
        return options.pointsPerRod;
    const double gap = NarrowestGap(section);
    return gap >= 0.15 ? 24 : gap >= 0.05 ? 32 : gap >= 0.02 ? 64 : 96;
}

Matrix<double> Solved(const CrossSection& section, int points, const MomentOptions& options);

// The sections solved last on this thread. A search over the dimensions
// (the correction, its sensitivity) changes the rods' lengths and the taps
// far more often than their places, and every section of such a model is
// then one solved before: the same inputs give the same matrix, bit for bit.
class RecentSections {
public:
    // points: PointsPerRod of the two, checked.
    Matrix<double> Get(const CrossSection& section, int points, const MomentOptions& options)
    {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (Same(entries_[i].section, section) && entries_[i].options.pointsPerRod == options.pointsPerRod &&
                entries_[i].options.chargeRadius == options.chargeRadius) {
                std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                            entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return entries_.front().matrix;
            }
        }
        Matrix<double> matrix = Solved(section, points, options);
        if (entries_.size() == kKept)
            entries_.pop_back();
        entries_.insert(entries_.begin(), {section, options, matrix});
        return matrix;
    }

private:
    static constexpr std::size_t kKept = 24;

    struct Entry {
        CrossSection section;
        MomentOptions options;
        Matrix<double> matrix;
    };

    static bool Same(const CrossSection& a, const CrossSection& b)
    {
        return a.width == b.width && a.depth == b.depth &&
               std::equal(a.rods.begin(), a.rods.end(), b.rods.begin(), b.rods.end(),
                          [](const SectionRod& p, const SectionRod& q) { return p.x == q.x && p.radius == q.radius; });
    }

    std::vector<Entry> entries_;
};

// The line charges of the rods at unit potential, one column per rod: the
// charge of `charges[c]` is q[c * rods + j] (times 4 pi eps0, per mirrored
// pair) with rod j at 1 V and the others grounded.
struct Moments {
    std::vector<Point> charges;
    std::vector<double> q;
    std::size_t half = 0;  // unknowns per rod
};

Moments SolveMoments(const CrossSection& section, int points, const MomentOptions& options)
{
    const std::size_t rods = section.rods.size();
    const std::size_t half = static_cast<std::size_t>(points / 2);
    const std::size_t unknowns = rods * half;
    const double mid = section.depth / 2;

    // Upper half of each rod: match points on the surface, charges inside.
    std::vector<Point> match(unknowns);
    std::vector<Point> charge(unknowns);
    for (std::size_t i = 0; i < rods; ++i) {
        const SectionRod& rod = section.rods[i];
        for (std::size_t k = 0; k < half; ++k) {
            const double angle = (static_cast<double>(k) + 0.5) * kPi / static_cast<double>(half);
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            match[i * half + k] = {rod.x + rod.radius * c, mid + rod.radius * s};
            const double rho = options.chargeRadius * rod.radius;
            charge[i * half + k] = {rod.x + rho * c, mid + rho * s};
        }
    }

    const PairPotential potential(section);
    Matrix<double> system(unknowns);
    for (std::size_t p = 0; p < unknowns; ++p) {
        for (std::size_t c = 0; c < unknowns; ++c)
            system(p, c) = potential(match[p], charge[c]);
    }
    std::vector<double> q(unknowns * rods, 0.0);
    for (std::size_t p = 0; p < unknowns; ++p)
        q[p * rods + p / half] = 1;
    SolveInPlace(system, q, rods);
    return {std::move(charge), std::move(q), half};
}

// Each unknown is a mirrored pair: twice its charge, times 4 pi eps0.
constexpr double kPairScale = 2 * 4 * kPi * kVacuumPermittivity;

// The capacitance matrix of those charges, F/m.
Matrix<double> MatrixOf(const Moments& moments, std::size_t rods)
{
    const std::size_t half = moments.half;
    const std::size_t unknowns = rods * half;
    const std::vector<double>& q = moments.q;
    Matrix<double> result(rods);
    for (std::size_t p = 0; p < unknowns; ++p) {
        for (std::size_t j = 0; j < rods; ++j)
            result(p / half, j) += kPairScale * q[p * rods + j];
    }
    // Point matching leaves C a little asymmetric (far below its accuracy);
    // the network needs it exactly reciprocal.
    for (std::size_t i = 0; i < rods; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const double mean = (result(i, j) + result(j, i)) / 2;
            result(i, j) = mean;
            result(j, i) = mean;
        }
    }
    return result;
}

Matrix<double> Solved(const CrossSection& section, int points, const MomentOptions& options)
{
    try {
        return MatrixOf(SolveMoments(section, points, options), section.rods.size());
    } catch (const std::domain_error&) {
        // Past about twelve decades between rod and box the moments no longer
        // part in double: say which sizes, not the solver's "singular system".
        const auto thinnest = std::min_element(section.rods.begin(), section.rods.end(),
                                               [](const SectionRod& a, const SectionRod& b) { return a.radius < b.radius; });
        throw std::invalid_argument("the cross-section of rods " + SignificantText(2 * thinnest->radius, 4) +
                                    " mm thick between covers " + SignificantText(section.depth, 4) +
                                    " mm apart cannot be solved: the rods are too thin for the box");
    }
}

// The points per rod for a section that holds, checked with the options.
int CheckedPoints(const CrossSection& section, const MomentOptions& options)
{
    CheckSection(section);
    const int points = PointsPerRod(section, options);
    if (points < 4 || points % 2 != 0 || !(options.chargeRadius > 0) || !(options.chargeRadius < 1))
        throw std::invalid_argument("the moment method needs an even number of points per rod, 4 or more");
    return points;
}

}  // namespace

Matrix<double> CapacitanceMatrix(const CrossSection& section, const MomentOptions& options)
{
    const int points = CheckedPoints(section, options);
    thread_local RecentSections recent;
    return recent.Get(section, points, options);
}

std::vector<std::vector<double>> MidDepthFieldsPerRod(const CrossSection& section, std::span<const double> xs,
                                                     const MomentOptions& options)
{
    const std::size_t rods = section.rods.size();
    const Moments moments = SolveMoments(section, CheckedPoints(section, options), options);
    // The rods' potentials for a unit charge on each (the columns of C^-1),
    // then each line charge's weight.
    const Matrix<double> elastance = Inverse(MatrixOf(moments, rods));
    const PairPotential potential(section);
    const double mid = section.depth / 2;
    // A central difference: the field is smooth off the metal.
    const double step = 1e-4 * section.depth;
    std::vector<std::vector<double>> fields;
    for (std::size_t i = 0; i < rods; ++i) {
        std::vector<double> weight(moments.charges.size(), 0.0);
        for (std::size_t c = 0; c < weight.size(); ++c) {
            for (std::size_t j = 0; j < rods; ++j)
                weight[c] += moments.q[c * rods + j] * elastance(j, i);
        }
        const auto phi = [&](double x) {
            double sum = 0;
            for (std::size_t c = 0; c < weight.size(); ++c)
                sum += weight[c] * potential({x, mid}, moments.charges[c]);
            return sum;
        };
        std::vector<double> field;
        for (const double x : xs)
            field.push_back(-(phi(x + step) - phi(x - step)) / (2 * step) * 1000);  // V/mm to V/m
        fields.push_back(std::move(field));
    }
    return fields;
}

std::vector<double> MidDepthField(const CrossSection& section, std::span<const double> charges,
                                  std::span<const double> xs, const MomentOptions& options)
{
    if (charges.size() != section.rods.size())
        throw std::invalid_argument("one charge per rod");
    const std::vector<std::vector<double>> perRod = MidDepthFieldsPerRod(section, xs, options);
    std::vector<double> field(xs.size(), 0.0);
    for (std::size_t i = 0; i < perRod.size(); ++i) {
        for (std::size_t k = 0; k < xs.size(); ++k)
            field[k] += charges[i] * perRod[i][k];
    }
    return field;
}

Matrix<double> RecededCapacitanceMatrix(const CrossSection& section, double recession, const MomentOptions& options)
{
    // The same points as the section itself, so the difference is smooth.
    MomentOptions same = options;
    same.pointsPerRod = PointsPerRod(section, options);
    CrossSection receded = section;
    receded.width += 2 * recession;
    receded.depth += 2 * recession;
    for (SectionRod& rod : receded.rods) {
        rod.x += recession;
        rod.radius -= recession;
    }
    return CapacitanceMatrix(receded, same);
}

double ImpedanceOf(double capacitancePerMetre)
{
    return 1 / (kSpeedOfLight * capacitancePerMetre);
}

}  // namespace farrowick::asdrawn
