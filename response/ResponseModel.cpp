// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/ResponseModel.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace farrowick::response {
namespace {

using Vector4 = std::array<Complex, 4>;

// 1/z through one real division: std::complex's division guards against
// overflow at several times the cost, and |z| here is never near the limits.
inline Complex Reciprocal(Complex z) noexcept
{
    const long double norm = z.real() * z.real() + z.imag() * z.imag();
    return {z.real() / norm, -z.imag() / norm};
}

// The coupling matrix is tridiagonal: eliminated from the last resonator
// towards the first, each pivot is d_i = a_i + k_i^2 / d_(i+1), whose real
// part stays positive because the last one carries 1/Qe. So no pivot is
// ever zero, even at the centre of a lossless filter where a_2 = a_3 = 0.
class Tridiagonal4 {
public:
    // diagonal a1..a4; coupling c_i between resonators i and i + 1.
    Tridiagonal4(const Vector4& diagonal, const std::array<Complex, 3>& coupling) : coupling_(coupling)
    {
        Complex pivot = diagonal[3];
        inverse_[3] = Reciprocal(pivot);
        for (int i = 2; i >= 0; --i) {
            factor_[i] = coupling_[i] * inverse_[i + 1];
            pivot = diagonal[i] - coupling_[i] * factor_[i];
            inverse_[i] = Reciprocal(pivot);
        }
    }

    Vector4 Solve(Vector4 rhs) const noexcept
    {
        for (int i = 2; i >= 0; --i)
            rhs[i] -= factor_[i] * rhs[i + 1];
        Vector4 x;
        x[0] = rhs[0] * inverse_[0];
        for (int i = 1; i < 4; ++i)
            x[i] = (rhs[i] - coupling_[i - 1] * x[i - 1]) * inverse_[i];
        return x;
    }

private:
    std::array<Complex, 3> coupling_;
    std::array<Complex, 3> factor_{};
    Vector4 inverse_{};
};

// A at f: diagonal (1/Qe at the ends) + jW + 1/Qu, couplings -jk.
Tridiagonal4 CouplingMatrix(long double f, long double centre, long double k12, long double k23,
                            long double externalQ, long double unloadedQ)
{
    const Complex inner(1 / unloadedQ, f / centre - centre / f);  // 1/inf is 0: no loss
    const Complex ends = inner + 1 / externalQ;
    const Complex j12(0, -k12);
    const Complex j23(0, -k23);
    return Tridiagonal4({ends, inner, inner, ends}, {j12, j23, j12});
}

bool PositiveFinite(long double x) noexcept
{
    return x > 0 && std::isfinite(x);
}

// A 1-2-5 step near a twentieth of the span.
long double RoundStep(long double span)
{
    const long double decade = std::pow(10.0L, std::floor(std::log10(span / 20)));
    for (const long double factor : {1.0L, 2.0L, 5.0L}) {
        if (decade * factor >= span / 20)
            return decade * factor;
    }
    return decade * 10;
}

}  // namespace

ResponseModel::ResponseModel(const FilterDesign& design, long double unloadedQ)
    : centre_(design.CentreFrequency),
      fractionalBandwidth_(design.FractionalBandwidth),
      k12_(design.Coupling12),
      k23_(design.Coupling23),
      externalQ_(design.ExternalQ),
      unloadedQ_(unloadedQ)
{
    if (!PositiveFinite(centre_) || !PositiveFinite(fractionalBandwidth_) || !PositiveFinite(k12_) ||
        !PositiveFinite(k23_) || !PositiveFinite(externalQ_))
        throw std::invalid_argument("the design has not been computed");
    if (!(unloadedQ_ > 0))
        throw std::invalid_argument("the unloaded Q must be positive");
}

SParameterSample ResponseModel::Evaluate(long double frequencyMHz) const
{
    const Vector4 x = CouplingMatrix(frequencyMHz, centre_, k12_, k23_, externalQ_, unloadedQ_).Solve({Complex(1, 0), 0, 0, 0});
    const long double scale = 2 / externalQ_;
    return {frequencyMHz, Complex(1, 0) - scale * x[0], scale * x[3]};
}

long double ResponseModel::GroupDelayNs(long double frequencyMHz) const
{
    // dA/df = j W'(f) I, so dS21/df = -(2/Qe) j W' [A^-2]41 and
    // -d(arg S21)/df = W' Re(y4 / x4) with x = A^-1 e1, y = A^-1 x.
    const Tridiagonal4 a = CouplingMatrix(frequencyMHz, centre_, k12_, k23_, externalQ_, unloadedQ_);
    const Vector4 x = a.Solve({Complex(1, 0), 0, 0, 0});
    const Vector4 y = a.Solve(x);
    const long double f = frequencyMHz;
    const long double dWdf = 1 / centre_ + centre_ / (f * f);  // per MHz
    const long double perMHz = dWdf * (y[3] * Reciprocal(x[3])).real();
    return perMHz * (1000 / (2 * std::numbers::pi_v<long double>));
}

FrequencyRange DefaultRange(const FilterDesign& design)
{
    const long double centre = design.CentreFrequency;
    const long double w = design.FractionalBandwidth;
    if (!PositiveFinite(centre) || !PositiveFinite(w))
        throw std::invalid_argument("the design has not been computed");
    // f/F - F/f = +-7w.
    const long double offset = 7 * w;
    const long double root = std::sqrt(offset * offset + 4);
    const long double low = centre * (root - offset) / 2;
    const long double high = centre * (root + offset) / 2;
    const long double step = RoundStep(high - low);
    FrequencyRange range;
    range.fromMHz = std::floor(low / step) * step;
    if (!(range.fromMHz > 0))
        range.fromMHz = low;
    range.toMHz = std::ceil(high / step) * step;
    return range;
}

void CheckRange(const FrequencyRange& range)
{
    if (!PositiveFinite(range.fromMHz))
        throw std::invalid_argument("the lowest frequency must be a positive number of MHz");
    if (!std::isfinite(range.toMHz) || !(range.toMHz > range.fromMHz))
        throw std::invalid_argument("the highest frequency must lie above the lowest");
    if (range.points < 2 || range.points > kMaxPoints)
        throw std::invalid_argument("the number of points must lie between 2 and " + std::to_string(kMaxPoints));
}

std::vector<long double> SweepFrequencies(const FrequencyRange& range)
{
    CheckRange(range);
    std::vector<long double> frequencies;
    frequencies.reserve(static_cast<std::size_t>(range.points));
    const long double span = range.toMHz - range.fromMHz;
    const int last = range.points - 1;
    for (int i = 0; i <= last; ++i)
        frequencies.push_back(i == last ? range.toMHz : range.fromMHz + span * i / last);
    return frequencies;
}

SParameterCurve SampleCurve(const ResponseModel& model, const FrequencyRange& range)
{
    SParameterCurve curve;
    for (const long double f : SweepFrequencies(range))
        curve.push_back(model.Evaluate(f));
    return curve;
}

}  // namespace farrowick::response
