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
//
// The couplings -j k are imaginary, so their products are written out in
// real arithmetic: the same roundings as the complex product, without its
// library call, which would dominate a sweep of ten resonators.
class Tridiagonal {
public:
    // n resonators: the inner diagonal, the ends' diagonal, the couplings
    // k(i,i+1) (entries -j k of the matrix).
    Tridiagonal(int n, Complex inner, Complex ends, const std::vector<long double>& k) : n_(n), k_(k.data())
    {
        inverse_[n - 1] = Reciprocal(ends);
        for (int i = n - 2; i >= 0; --i) {
            const long double ki = k_[i];
            const Complex next = inverse_[i + 1];
            factor_[i] = Complex(ki * next.imag(), -(ki * next.real()));  // -j k times next
            const Complex diagonal = i == 0 ? ends : inner;
            inverse_[i] = Reciprocal(Complex(diagonal.real() - ki * factor_[i].imag(),
                                             diagonal.imag() + ki * factor_[i].real()));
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
            x[i] = (rhs[i] - Complex(0, -k_[i - 1]) * x[i - 1]) * inverse_[i];
        return x;
    }

    // A^-1 e1: the right-hand side stays e1 through the elimination, and
    // each unknown follows from the one before: x_i = j k x_(i-1) / d_i.
    Vector SolveFirst() const noexcept
    {
        Vector x;
        x[0] = inverse_[0];
        for (int i = 1; i < n_; ++i) {
            const long double ki = k_[i - 1];
            const Complex y(-(ki * x[i - 1].imag()), ki * x[i - 1].real());
            const Complex d = inverse_[i];
            x[i] = Complex(y.real() * d.real() - y.imag() * d.imag(), y.real() * d.imag() + y.imag() * d.real());
        }
        return x;
    }

private:
    int n_;
    const long double* k_;
    Vector factor_;
    Vector inverse_;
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
    // What Evaluate needs at every frequency, worked out once.
    resonatorLoss_ = 1 / unloadedQ_;  // 1/inf is 0: no loss
    endLoss_ = resonatorLoss_ + 1 / externalQ_;
    scale_ = 2 / externalQ_;
    long double product = 1;
    for (std::size_t i = couplings_.size(); i-- > 0;) {
        squares_[i] = couplings_[i] * couplings_[i];
        product *= couplings_[i];
    }
    lastScale_ = scale_ * product;
}

SParameterSample ResponseModel::Evaluate(long double frequencyMHz) const
{
    // The two entries of A^-1 e1 that the S-parameters need, without a
    // division per resonator. The pivots of the elimination are ratios
    // d_i = P_i / P_(i+1) of the continuant
    //     P_n = 1,  P_(n-1) = a_(n-1),  P_i = a_i P_(i+1) + k_i^2 P_(i+2),
    // so [A^-1]11 = 1/d_0 = P_1 / P_0 and, as x_i = j k_(i-1) x_(i-1) / d_i,
    // [A^-1]n1 = j^(n-1) k_0 ... k_(n-2) / (d_0 ... d_(n-1)) = j^(n-1) prod k / P_0.
    //
    // In real and imaginary parts, the diagonal a_i being 1/Qu + jW (1/Qu +
    // 1/Qe + jW at the ends): the x87 keeps these six numbers on its register
    // stack, where complex values would go through memory at every step.
    const long double w = frequencyMHz / centre_ - centre_ / frequencyMHz;
    long double hereRe = endLoss_, hereIm = w;  // P_(i+1)
    long double afterRe = 1, afterIm = 0;       // P_(i+2)
    for (std::size_t i = couplings_.size() - 1; i > 0; --i) {
        const long double kk = squares_[i];
        const long double re = resonatorLoss_ * hereRe - w * hereIm + kk * afterRe;
        const long double im = resonatorLoss_ * hereIm + w * hereRe + kk * afterIm;
        afterRe = hereRe;
        afterIm = hereIm;
        hereRe = re;
        hereIm = im;
    }
    const long double re = endLoss_ * hereRe - w * hereIm + squares_[0] * afterRe;
    const long double im = endLoss_ * hereIm + w * hereRe + squares_[0] * afterIm;
    afterRe = hereRe;
    afterIm = hereIm;
    hereRe = re;
    hereIm = im;
    const long double norm = 1 / (hereRe * hereRe + hereIm * hereIm);
    const Complex inverse(hereRe * norm, -hereIm * norm);
    const Complex first(afterRe * inverse.real() - afterIm * inverse.imag(),
                        afterRe * inverse.imag() + afterIm * inverse.real());
    Complex last = lastScale_ * inverse;
    for (std::size_t turns = couplings_.size() % 4; turns > 0; --turns)
        last = Complex(-last.imag(), last.real());  // times j
    return {frequencyMHz, Complex(1, 0) - scale_ * first, last};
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

FrequencyRange SevenHalfBandwidths(long double centre, long double w)
{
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

long double SweepFrequency(const FrequencyRange& range, int i) noexcept
{
    const int last = range.points - 1;
    return i == last ? range.toMHz : range.fromMHz + (range.toMHz - range.fromMHz) * i / last;
}

SParameterCurve SampleCurve(const ResponseModel& model, const FrequencyRange& range)
{
    return SampleCurveOf(model, range);
}


long double DissipatedAtCentre(const CoupledResonators& resonators, long double unloadedQ)
{
    const SParameterSample at = ResponseModel(resonators, unloadedQ).Evaluate(resonators.centreMHz);
    return 1 - std::norm(at.s11) - std::norm(at.s21);
}

std::optional<long double> UnloadedQForLoss(const CoupledResonators& resonators, long double dissipated)
{
    if (!(dissipated > 0))
        return std::numeric_limits<long double>::infinity();
    // Past the Qu of the most loss (near the external Q) the loss falls
    // steadily as Qu grows: bisect on log Qu there; below it, lossier
    // resonators reflect more and dissipate less.
    long double low = 1, high = 1e12L;
    for (long double q = 2; q < high; q *= 2) {
        if (DissipatedAtCentre(resonators, q) >= DissipatedAtCentre(resonators, low)) low = q;
    }
    if (!(dissipated < DissipatedAtCentre(resonators, low)) || !(dissipated > DissipatedAtCentre(resonators, high)))
        return std::nullopt;
    while (high / low > 1.0001L) {
        const long double mid = std::sqrt(low * high);
        (DissipatedAtCentre(resonators, mid) > dissipated ? low : high) = mid;
    }
    return std::sqrt(low * high);
}

}  // namespace farrowick::response
