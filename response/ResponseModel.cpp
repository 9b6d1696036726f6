// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/ResponseModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace farrowick::response {
namespace {

using Vector = std::array<Complex, kMaxResonators>;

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
// ever zero, even at the centre of a lossless filter where the inner a_i = 0.
class Tridiagonal {
public:
    // n resonators: the inner diagonal, the ends' diagonal, the couplings
    // -j k(i,i+1).
    Tridiagonal(int n, Complex inner, Complex ends, const std::vector<long double>& k) : n_(n)
    {
        for (int i = 0; i + 1 < n; ++i)
            coupling_[i] = Complex(0, -k[static_cast<std::size_t>(i)]);
        Complex pivot = ends;
        inverse_[n - 1] = Reciprocal(pivot);
        for (int i = n - 2; i >= 0; --i) {
            factor_[i] = coupling_[i] * inverse_[i + 1];
            pivot = (i == 0 ? ends : inner) - coupling_[i] * factor_[i];
            inverse_[i] = Reciprocal(pivot);
        }
    }

    int Size() const noexcept { return n_; }

    Vector Solve(Vector rhs) const noexcept
    {
        for (int i = n_ - 2; i >= 0; --i)
            rhs[i] -= factor_[i] * rhs[i + 1];
        Vector x;
        x[0] = rhs[0] * inverse_[0];
        for (int i = 1; i < n_; ++i)
            x[i] = (rhs[i] - coupling_[i - 1] * x[i - 1]) * inverse_[i];
        return x;
    }

    // A^-1 e1: the right-hand side stays e1 through the elimination.
    Vector SolveFirst() const noexcept
    {
        Vector x;
        x[0] = inverse_[0];
        for (int i = 1; i < n_; ++i)
            x[i] = -(coupling_[i - 1] * x[i - 1]) * inverse_[i];
        return x;
    }

private:
    int n_;
    Vector coupling_{};
    Vector factor_{};
    Vector inverse_{};
};

// A at f: diagonal (1/Qe at the ends) + jW + 1/Qu, couplings -jk.
Tridiagonal CouplingMatrix(long double f, long double centre, const std::vector<long double>& k,
                           long double externalQ, long double unloadedQ)
{
    const Complex inner(1 / unloadedQ, f / centre - centre / f);  // 1/inf is 0: no loss
    const Complex ends = inner + 1 / externalQ;
    return Tridiagonal(static_cast<int>(k.size()) + 1, inner, ends, k);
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

CoupledResonators ResonatorsOf(const FilterDesign& design)
{
    return {design.CentreFrequency, design.FractionalBandwidth,
            {design.Coupling12, design.Coupling23, design.Coupling12}, design.ExternalQ};
}

ResponseModel::ResponseModel(const FilterDesign& design, long double unloadedQ)
    : ResponseModel(ResonatorsOf(design), unloadedQ)
{
}

ResponseModel::ResponseModel(const CoupledResonators& resonators, long double unloadedQ)
    : centre_(resonators.centreMHz),
      fractionalBandwidth_(resonators.fractionalBandwidth),
      couplings_(resonators.couplings),
      externalQ_(resonators.externalQ),
      unloadedQ_(unloadedQ)
{
    const bool couplingsOk = std::all_of(couplings_.begin(), couplings_.end(), PositiveFinite);
    if (!PositiveFinite(centre_) || !PositiveFinite(fractionalBandwidth_) || !couplingsOk ||
        !PositiveFinite(externalQ_))
        throw std::invalid_argument("the design has not been computed");
    if (couplings_.empty() || couplings_.size() >= static_cast<std::size_t>(kMaxResonators))
        throw std::invalid_argument("the model takes 2 to " + std::to_string(kMaxResonators) + " resonators");
    if (!(unloadedQ_ > 0))
        throw std::invalid_argument("the unloaded Q must be positive");
}

SParameterSample ResponseModel::Evaluate(long double frequencyMHz) const
{
    const Tridiagonal a = CouplingMatrix(frequencyMHz, centre_, couplings_, externalQ_, unloadedQ_);
    const Vector x = a.SolveFirst();
    const long double scale = 2 / externalQ_;
    return {frequencyMHz, Complex(1, 0) - scale * x[0], scale * x[a.Size() - 1]};
}

long double ResponseModel::GroupDelayNs(long double frequencyMHz) const
{
    // dA/df = j W'(f) I, so dS21/df = -(2/Qe) j W' [A^-2]41 and
    // -d(arg S21)/df = W' Re(y4 / x4) with x = A^-1 e1, y = A^-1 x.
    const Tridiagonal a = CouplingMatrix(frequencyMHz, centre_, couplings_, externalQ_, unloadedQ_);
    const Vector x = a.SolveFirst();
    const Vector y = a.Solve(x);
    const std::size_t last = static_cast<std::size_t>(a.Size() - 1);
    const long double f = frequencyMHz;
    const long double dWdf = 1 / centre_ + centre_ / (f * f);  // per MHz
    const long double perMHz = dWdf * (y[last] * Reciprocal(x[last])).real();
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
