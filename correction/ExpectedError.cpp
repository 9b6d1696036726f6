// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/ExpectedError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "numbers/FixedText.h"

namespace farrowick::correction {
namespace {

// Judges how far a corrected design's predicted centre and width can be trusted at its frequency,
// and words the advice to confirm it. The calibration rows are first reduced to one envelope point
// per frequency, which both lookups then read: error at a frequency, and frequency at which the
// centre error reaches a given size. TrustOf sets the expected error against the range of the
// tuning screws, and TrustText turns that result into a sentence. TrustText reads the envelope
// again for its end frequencies, so it needs the table that TrustOf was given.
struct Envelope {
    double centrePct = 0;
    double widthPct = 0;
};

// Each frequency's largest errors, by rising frequency.
std::vector<std::pair<double, Envelope>> EnvelopeOf(std::span<const CalibrationRow> table)
{
    // The map sorts and merges, so rows may come in any order and the frequencies end up strictly
    // rising. The four rows at 1296 MHz become one point: centre 0.281, width 4.85.
    std::map<double, Envelope> at;
    for (const CalibrationRow& row : table) {
        Envelope& e = at[row.frequencyMHz];
        e.centrePct = std::max(e.centrePct, std::abs(row.centreErrorPct));
        e.widthPct = std::max(e.widthPct, std::abs(row.widthErrorPct));
    }
    return {at.begin(), at.end()};
}

double Between(double a, double b, double share) { return a + (b - a) * share; }

}  // namespace

ExpectedError ExpectedErrorAt(double frequencyMHz, std::span<const CalibrationRow> table)
{
    const std::vector<std::pair<double, Envelope>> envelope = EnvelopeOf(table);
    // With no rows, beyondTable is what makes TrustOf ask for confirmation.
    if (envelope.empty())
        return {0, 0, true};
    if (frequencyMHz <= envelope.front().first)
        return {envelope.front().second.centrePct, envelope.front().second.widthPct, false};
    if (frequencyMHz > envelope.back().first)
        return {envelope.back().second.centrePct, envelope.back().second.widthPct, true};
    // The two end tests above leave the frequency between the first and last points, so the search
    // starts at the second and stops by the last.
    std::size_t k = 1;
    while (envelope[k].first < frequencyMHz)
        ++k;
    const auto& [f0, e0] = envelope[k - 1];
    const auto& [f1, e1] = envelope[k];
    // At 600 MHz, between 435 and 902: log(600/435) / log(902/435) is about 0.44, giving a centre
    // error of 0.030 + 0.087 * 0.44, about 0.068 %.
    const double share = std::log(frequencyMHz / f0) / std::log(f1 / f0);
    return {Between(e0.centrePct, e1.centrePct, share), Between(e0.widthPct, e1.widthPct, share), false};
}

std::optional<double> ErrorReachesRangeAtMHz(double rangePct, std::span<const CalibrationRow> table)
{
    const std::vector<std::pair<double, Envelope>> envelope = EnvelopeOf(table);
    if (envelope.empty())
        return std::nullopt;
    if (envelope.front().second.centrePct >= rangePct)
        return envelope.front().first;
    for (std::size_t k = 1; k < envelope.size(); ++k) {
        const auto& [f0, e0] = envelope[k - 1];
        const auto& [f1, e1] = envelope[k];
        if (e1.centrePct >= rangePct) {
            // Earlier points all fell short of rangePct, so the divisor is positive. This inverts
            // the interpolation in log f: a range of 0.2 % lies 0.506 of the way from 0.117 at 902
            // MHz to 0.281 at 1296 MHz, which is about 1084 MHz.
            const double share = (rangePct - e0.centrePct) / (e1.centrePct - e0.centrePct);
            return f0 * std::pow(f1 / f0, share);
        }
    }
    return std::nullopt;
}

double ScrewRangePct(const Correction& correction)
{
    if (!correction.screws || correction.screws->rods.empty())
        return 0;
    const ScrewReport& s = *correction.screws;
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < s.rods.size(); ++i)
        least = std::min({least, s.UpMHz(i), s.DownMHz(i)});
    // The weakest direction of the weakest rod decides, and a negative least counts as no range.
    return std::max(0.0, least / s.centreMHz * 100);
}

Trust TrustOf(const poles::PoleDesign& design, const Correction& correction, std::span<const CalibrationRow> table)
{
    Trust trust;
    const double f = static_cast<double>(design.inputs.centreFrequency);
    trust.expected = ExpectedErrorAt(f, table);
    trust.screwRangePct = ScrewRangePct(correction);
    trust.reachesRangeAtMHz = ErrorReachesRangeAtMHz(trust.screwRangePct, table);
    // Equality already asks for confirmation, so a range of 0 does too, the expected error never
    // being negative.
    trust.confirm = trust.expected.beyondTable || trust.expected.centrePct >= trust.screwRangePct;
    return trust;
}

std::string TrustText(const poles::PoleDesign& design, const Trust& trust, std::string_view confirm, char separator,
                      std::span<const CalibrationRow> table)
{
    const auto pct = [separator](double v, int decimals) { return FixedText(v, decimals, separator) + " %"; };
    const auto mhz = [separator](double v) { return FixedText(v, 0, separator) + " MHz"; };
    const std::vector<std::pair<double, Envelope>> envelope = EnvelopeOf(table);
    // Must come before the envelope's ends are read below.
    if (envelope.empty())
        return "No field-solver run says how far to trust the model: confirm with " + std::string(confirm) + ".";
    std::string text = "Expected error of the model at " +
                       FixedText(design.inputs.centreFrequency, 3, separator) +
                       " MHz, from the field solver's runs of " + std::to_string(table.size()) +
                       " corrected designs (" + mhz(envelope.front().first) + " to " + mhz(envelope.back().first) +
                       "): centre \u00b1" + pct(trust.expected.centrePct, 2) + ", -3 dB width \u00b1" +
                       pct(trust.expected.widthPct, 1);
    const std::string range = "the tuning screws' \u00b1" + pct(trust.screwRangePct, 2);
    // Tested before the screws: past the table the figure is only the highest point's, so
    // comparing it with their range would settle nothing.
    if (trust.expected.beyondTable)
        return text + "; above the highest of them no run says how far: confirm with " + std::string(confirm) +
               " before cutting metal.";
    // A zero range gets its own wording, since "more than ±0.00 %" would tell the builder nothing.
    if (trust.confirm && !(trust.screwRangePct > 0))
        return text + "; with the screws out the filter tunes only lower: confirm with " + std::string(confirm) +
               " before cutting metal.";
    if (trust.confirm) {
        text += "; more than " + range;
        if (trust.reachesRangeAtMHz)
            text += " (as it is from " + mhz(*trust.reachesRangeAtMHz) + " up)";
        return text + ": confirm with " + std::string(confirm) + " before cutting metal.";
    }
    // Only reached with confirm false, so the centre error is below the screws' range.
    text += "; within " + range;
    if (trust.reachesRangeAtMHz)
        text += " (from " + mhz(*trust.reachesRangeAtMHz) + " up it is not: confirm there with " +
                std::string(confirm) + ")";
    return text + ".";
}

}  // namespace farrowick::correction
