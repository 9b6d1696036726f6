// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/SampleStream.h"

#include <cmath>

namespace farrowick::builtfilter {
namespace {

constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;

std::uint64_t Mix(std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

SampleStream::SampleStream(std::uint64_t seed, std::uint64_t sample) noexcept
    : state_(Mix(Mix(seed) + kGamma * (sample + 1)))
{
}

std::uint64_t SampleStream::Next() noexcept
{
    state_ += kGamma;
    return Mix(state_);
}

double SampleStream::Symmetric() noexcept
{
    // 53 bits, exact in a double.
    return static_cast<double>(Next() >> 11) * 0x1p-52 - 1.0;
}

double SampleStream::Normal() noexcept
{
    for (;;) {
        const double u = Symmetric();
        const double v = Symmetric();
        const double s = u * u + v * v;
        if (s > 0 && s < 1)
            return u * std::sqrt(-2 * PortableLog(s) / s);
    }
}

double PortableLog(double x) noexcept
{
    // x = m 2^e with m in [sqrt(1/2), sqrt(2)); frexp and ldexp are exact.
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // ln m = 2 atanh(t), t = (m - 1) / (m + 1), |t| < 0.1716: the series
    // t^(2k+1) / (2k+1) is below 1e-19 of its first term by k = 12.
    const double t = (m - 1) / (m + 1);
    const double t2 = t * t;
    double sum = 0;
    for (int k = 12; k >= 1; --k)
        sum = (sum + 1.0 / (2 * k + 1)) * t2;
    const double lnM = 2 * t * (1 + sum);
    constexpr double kLn2High = 0.693147180369123816490;  // ln 2 to 32 bits: e * this is exact
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    return e * kLn2High + (lnM + e * kLn2Low);
}

}  // namespace farrowick::builtfilter
