// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace farrowick {

// The time left of a whole field-solver run, from the share of it done and
// the time it has taken: the whole run's length as the time per share so
// far, smoothed so that one slow or quick stage moves it little, where the
// solver's own estimate is of its stage alone and starts again at each.
class RunEstimate {
public:
    // Nothing until a few percent and seconds give something to go on.
    static constexpr double kLeastFraction = 0.03;
    static constexpr double kLeastSeconds = 2;
    // Each new reading's weight in the smoothed length.
    static constexpr double kWeight = 0.25;

    // `fraction` of the run done (0..1) at `elapsedSeconds`: the seconds left.
    std::optional<double> update(double fraction, double elapsedSeconds);

private:
    std::optional<double> totalSeconds_;
};

// "about 4 min 10 s", "about 40 s", "about 2 h 5 min".
std::string DurationText(double seconds);

}  // namespace farrowick
