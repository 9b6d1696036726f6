#include "response/ResponseModel.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace farrowick::response {
namespace {

using detail::Matrix4;
using detail::Vector4;

// 1/z through one real division: std::complex's division guards against
// overflow at several times the cost, and |z| here is never near the limits.
inline Complex Reciprocal(Complex z) noexcept
{
    const long double norm = z.real() * z.real() + z.imag() * z.imag();
    return {z.real() / norm, -z.imag() / norm};
}

// LU with partial pivoting: at the centre of a lossless filter the inner
// diagonal is zero, so the natural order would divide by it.
class Lu4 {
public:
    explicit Lu4(const Matrix4& matrix) : lu_(matrix)
    {
        for (int i = 0; i < 4; ++i)
            order_[i] = i;
        for (int col = 0; col < 4; ++col) {
            int pivot = col;
            for (int row = col + 1; row < 4; ++row) {
                if (std::norm(lu_[row][col]) > std::norm(lu_[pivot][col]))
                    pivot = row;
            }
            if (!(std::norm(lu_[pivot][col]) > 0))
                throw std::domain_error("the coupling matrix is singular");
            std::swap(lu_[pivot], lu_[col]);
            std::swap(order_[pivot], order_[col]);
            inverse_[col] = Reciprocal(lu_[col][col]);
            for (int row = col + 1; row < 4; ++row) {
                const Complex factor = lu_[row][col] * inverse_[col];
                lu_[row][col] = factor;
                for (int k = col + 1; k < 4; ++k)
                    lu_[row][k] -= factor * lu_[col][k];
            }
        }
    }

    Vector4 Solve(const Vector4& rhs) const noexcept
    {
        Vector4 x;
        for (int i = 0; i < 4; ++i) {
            Complex sum = rhs[order_[i]];
            for (int k = 0; k < i; ++k)
                sum -= lu_[i][k] * x[k];
            x[i] = sum;
        }
        for (int i = 3; i >= 0; --i) {
            Complex sum = x[i];
            for (int k = i + 1; k < 4; ++k)
                sum -= lu_[i][k] * x[k];
            x[i] = sum * inverse_[i];
        }
        return x;
    }

private:
    Matrix4 lu_;
    std::array<int, 4> order_{};
    std::array<Complex, 4> inverse_{};
};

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
    const Vector4 x = Lu4(CouplingMatrix(frequencyMHz)).Solve({Complex(1, 0), 0, 0, 0});
    const long double scale = 2 / externalQ_;
    return {frequencyMHz, Complex(1, 0) - scale * x[0], scale * x[3]};
}

long double ResponseModel::GroupDelayNs(long double frequencyMHz) const
{
    // dA/df = j W'(f) I, so dS21/df = -(2/Qe) j W' [A^-2]41 and
    // -d(arg S21)/df = W' Re(y4 / x4) with x = A^-1 e1, y = A^-1 x.
    const Lu4 lu(CouplingMatrix(frequencyMHz));
    const Vector4 x = lu.Solve({Complex(1, 0), 0, 0, 0});
    const Vector4 y = lu.Solve(x);
    const long double f = frequencyMHz;
    const long double dWdf = 1 / centre_ + centre_ / (f * f);  // per MHz
    const long double perMHz = dWdf * (y[3] * Reciprocal(x[3])).real();
    return perMHz * (1000 / (2 * std::numbers::pi_v<long double>));
}

detail::Matrix4 ResponseModel::CouplingMatrix(long double frequencyMHz) const
{
    const long double f = frequencyMHz;
    const Complex diagonal(1 / unloadedQ_, f / centre_ - centre_ / f);  // 1/inf is 0: no loss
    const Complex ends = diagonal + 1 / externalQ_;
    const Complex j12(0, -k12_);
    const Complex j23(0, -k23_);
    return {{
        {ends, j12, 0, 0},
        {j12, diagonal, j23, 0},
        {0, j23, diagonal, j12},
        {0, 0, j12, ends},
    }};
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

SParameterCurve SampleCurve(const ResponseModel& model, const FrequencyRange& range)
{
    CheckRange(range);
    SParameterCurve curve;
    curve.reserve(static_cast<std::size_t>(range.points));
    const long double span = range.toMHz - range.fromMHz;
    const int last = range.points - 1;
    for (int i = 0; i <= last; ++i) {
        const long double f = i == last ? range.toMHz : range.fromMHz + span * i / last;
        curve.push_back(model.Evaluate(f));
    }
    return curve;
}

}  // namespace farrowick::response
