// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <cstdio>
#include <random>

#include "DesignRun.h"

namespace farrowick::agreement {
namespace {

// A double, with eleven more random low bits, as an extended bit pattern:
// every input then uses the whole 64-bit significand.
RawValue Extend(double value, std::uint64_t lowBits)
{
    if (value == 0)
        return {0, static_cast<std::uint16_t>(std::signbit(value) ? 0x8000 : 0)};
    int exponent = 0;
    const double m = std::frexp(std::fabs(value), &exponent);
    const auto significand = static_cast<std::uint64_t>(std::ldexp(m, 64)) | (lowBits & 0x7FF);
    return {significand, static_cast<std::uint16_t>((value < 0 ? 0x8000 : 0) | (exponent + 16382))};
}

class CaseMaker {
public:
    explicit CaseMaker(std::uint64_t seed) : random_(seed) {}

    DesignCase Next()
    {
        DesignCase c;
        c.separator = Chance(0.5) ? '.' : ',';
        c.frequencyText = FrequencyText(c.separator);
        c.bandwidth = Bandwidth();
        const double depth = Chance(0.15) ? Uniform(1, 3) : Uniform(1, 300);
        c.boxDepth = Extend(depth, random_());
        // A third of the rods are too thick for the box and get fitted into it.
        const double rod = Chance(0.3) ? Uniform(depth, 2 * depth + 1) : Uniform(0.5, depth);
        c.rodDiameter = Extend(rod, random_());
        return c;
    }

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    double LogUniform(double low, double high) { return std::exp(Uniform(std::log(low), std::log(high))); }

    std::string FrequencyText(char separator)
    {
        static const char* const odd[] = {"", " ", "-", "abc", "0", "-435", "1E5000", "-1E5000", "435x",
                                          "1e-5000", "20", "20.000", "20.0000001"};
        char text[64];
        const double pick = Uniform(0, 1);
        if (pick < 0.02)
            return odd[random_() % std::size(odd)];
        if (pick < 0.10) {  // the guard: too low to design
            std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random_() % 5), Uniform(0, 20));
        } else if (pick < 0.20) {  // the exponent form
            std::snprintf(text, sizeof text, "%.*fE%d", static_cast<int>(random_() % 4), Uniform(1, 10),
                          static_cast<int>(random_() % 5) + 1);
        } else {
            std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random_() % 7), LogUniform(20, 1e5));
        }
        std::string result = text;
        for (char& ch : result) {
            if (ch == '.')
                ch = separator;
        }
        return result;
    }

    RawValue Bandwidth()
    {
        const double pick = Uniform(0, 1);
        if (pick < 0.02)
            return Extend(0, 0);  // divides by zero
        if (pick < 0.03)
            return {0xFFFFFFFFFFFFFFFFu, 0x7FFE};  // the largest value: overflows
        if (pick < 0.04)
            return Extend(-LogUniform(0.01, 100), random_());
        return Extend(LogUniform(0.001, 1e5), random_());  // wide ones fault (arcsine of 1 or more)
    }

    std::mt19937_64 random_;
};

}  // namespace

const std::array<const char*, kRecordFields> kRecordFieldNames = {
    "CentreFrequency", "Bandwidth",  "BoxDepth",    "RodDiameter",  "FractionalBandwidth",
    "Bandwidth40dB",   "Coupling12", "Coupling23",  "ExternalQ",    "Spacing12",
    "Spacing23",       "Spacing34",  "EndClearance", "BoxWidth",    "QuarterWave",
    "RodLength",       "RodImpedance", "TapAngle",  "TapLine",      "TapHeight",
};

std::vector<DesignCase> RandomCases(std::uint64_t seed, std::size_t count)
{
    CaseMaker maker(seed);
    std::vector<DesignCase> cases;
    cases.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        cases.push_back(maker.Next());
    return cases;
}

namespace {

std::string Describe(const DesignCase& c, const DesignOutcome& a, const DesignOutcome& b)
{
    std::string text = "F \"" + c.frequencyText + "\" (separator '" + c.separator + "'): ";
    for (std::size_t i = 0; i < a.texts.size(); ++i) {
        if (a.texts[i] != b.texts[i])
            return text + "field " + std::to_string(i) + " \"" + a.texts[i] + "\" vs \"" + b.texts[i] + "\"";
    }
    if (a.verdict != b.verdict)
        return text + "verdict \"" + a.verdict + "\" vs \"" + b.verdict + "\"";
    return text + "error \"" + a.error + "\" vs \"" + b.error + "\"";
}

}  // namespace

void Compare(const DesignCase& c, const DesignOutcome& x87, const DesignOutcome& emulated, Agreement& tally)
{
    ++tally.designs;
    if (!x87.error.empty())
        ++tally.faults;
    else if (x87.texts[0].empty())
        ++tally.guarded;
    if (x87.texts != emulated.texts || x87.verdict != emulated.verdict || x87.error != emulated.error) {
        if (tally.textDisagreements++ == 0)
            tally.firstDisagreement = Describe(c, x87, emulated);
    }
    bool differs = false;
    for (std::size_t i = 0; i < kRecordFields; ++i) {
        if (!(x87.record[i] == emulated.record[i])) {
            ++tally.rawDifferences[i];
            differs = true;
        }
    }
    tally.designsWithRawDifferences += differs ? 1 : 0;
}

}  // namespace farrowick::agreement
