// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunEstimate.h"

#include <algorithm>
#include <cmath>

namespace farrowick {

// Turns progress readings into seconds left by blending elapsed / fraction into a stored total,
// and words a duration as text. A first reading of 0.1 at 30 s stores 300 s and leaves 270 s; a
// reading the guard refuses only counts the stored total down.
std::optional<double> RunEstimate::update(double fraction, double elapsedSeconds)
{
    if (!(fraction >= kLeastFraction) || !(elapsedSeconds >= kLeastSeconds) || fraction > 1)
        return totalSeconds_ ? std::optional<double>(std::max(0.0, *totalSeconds_ - elapsedSeconds)) : std::nullopt;
    const double total = elapsedSeconds / fraction;
    totalSeconds_ = totalSeconds_ ? (1 - kWeight) * *totalSeconds_ + kWeight * total : total;
    // Never less than the time the run has already taken.
    totalSeconds_ = std::max(*totalSeconds_, elapsedSeconds);
    return *totalSeconds_ - elapsedSeconds;
}

std::string DurationText(double seconds)
{
    // Rounding comes before the unit is chosen, so 59.6 becomes "1 min 0 s".
    const long whole = std::lround(std::max(0.0, seconds));
    if (whole < 60)
        return "about " + std::to_string(whole) + " s";
    if (whole < 3600)
        return "about " + std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return "about " + std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

}  // namespace farrowick
