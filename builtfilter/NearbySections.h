// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "asdrawn/CrossSection.h"
#include "geometry/FilterGeometry.h"

// The cross-sections of filters cut near a drawing, without a solve each: a
// section holding some of the drawing's rods, each a little off where the
// drawing has it, from the drawn section's capacitance matrix and its
// derivatives in the gaps the field lies across (end wall to rod, rod to
// rod, rod to end wall and to the covers, surface to surface) and in the
// rods' radius: the first and second in each, and the mixed ones of the
// gaps on either side of a rod and of each gap with the covers' and the
// radius. The terms left out are the third order's and the mixed ones of
// gaps apart, which barely share a charge: at 0.05 mm off a corrected
// 7-pole filter's centre moves 25 Hz, its return loss 0.0003 dB from the
// solve's (docs/performance.md, "What the built filter will do").
// A section further off (kReachMm, or a sixteenth of a gap), or not of the
// drawing's rods, is solved.
namespace farrowick::builtfilter {

class NearbySections {
public:
    explicit NearbySections(const geometry::FilterGeometry& drawn);

    // The matrix CapacitanceMatrix gives, or its estimate: the same for
    // the same section whichever thread asks and in whatever order.
    asdrawn::Matrix<double> operator()(const asdrawn::CrossSection& section) const;

    static constexpr double kReachMm = 0.25;

private:
    struct Mixed {
        std::size_t a = 0, b = 0;
        asdrawn::Matrix<double> matrix;  // per mm^2
    };
    struct Expansion {
        std::vector<double> at;  // the drawn section's gaps and radius
        asdrawn::Matrix<double> matrix;
        std::vector<asdrawn::Matrix<double>> first, second;  // per variable, per mm and mm^2
        std::vector<Mixed> mixed;
    };
    // Expanded once, by the first thread that asks; none where a gap of the
    // drawing is too small for the steps.
    struct Slot {
        std::once_flag once;
        std::optional<Expansion> expansion;
    };

    // The drawn rods the section holds, in its order; none where two are
    // nearest the same drawn rod.
    std::vector<std::size_t> DrawnRods(const asdrawn::CrossSection& section) const;
    const std::optional<Expansion>& ExpansionOf(const std::vector<std::size_t>& rods) const;

    asdrawn::CrossSection drawn_;
    mutable std::mutex mutex_;
    mutable std::map<std::vector<std::size_t>, std::shared_ptr<Slot>> slots_;
};

}  // namespace farrowick::builtfilter
