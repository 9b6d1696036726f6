// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace farrowick::builtfilter {

// The random numbers of one Monte Carlo sample, the same on every machine,
// compiler and library version: SplitMix64 (G. L. Steele, D. Lea, C. H.
// Flood, "Fast splittable pseudorandom number generators", OOPSLA 2014),
// its state started from (seed, sample) alone, so a sample draws the same
// numbers whichever thread runs it and in whatever order. The draws use
// only IEEE-754 double operations that are correctly rounded everywhere
// (+, -, *, /, sqrt) and a logarithm written out in them; no std::
// distribution, whose output the standard leaves to each library.
class SampleStream {
public:
    SampleStream(std::uint64_t seed, std::uint64_t sample) noexcept;

    std::uint64_t Next() noexcept;
    // Uniform on [-1, 1), in steps of 2^-52.
    double Symmetric() noexcept;
    // Standard normal, by Marsaglia's polar method (G. Marsaglia, T. A.
    // Bray, "A convenient method for generating normal variables", SIAM
    // Review 6, 1964); the second of each pair is dropped, so that each
    // draw depends on the stream alone.
    double Normal() noexcept;

private:
    std::uint64_t state_;
};

// ln x for finite x > 0, within 2 ulp, from double arithmetic alone.
double PortableLog(double x) noexcept;

}  // namespace farrowick::builtfilter
