// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "geometry/FilterGeometry.h"
#include "tuning/MeasurementFit.h"

// What to turn after a fit: each screw back to where its rod resonates as
// drawn, in eighths of a turn of its thread; each tap whose external Q the
// screws cannot put right; the model's response once that is done.
namespace farrowick::tuning {

// One rod's screw. The drawing holds it at its nominal depth (the layout's
// screw, 0 where it has none); the fit's extra end capacitance read as the
// depth the screw would stand at for it, the rest as drawn.
struct ScrewAdvice {
    int rod = 0;
    double nominalMm = 0;
    double fittedMm = 0;      // held within the screw's range, 0 to the deepest
    double deepestMm = 0;     // the minimum gap short of the rod
    double turns = 0;         // in eighths, + in (lowers the rod), - out
    double mm = 0;            // turns times the pitch
    double mhzPerTurn = 0;    // at the fitted depth (negative: in lowers)
    // Where the screw cannot take the rod back: flush and still low, or at
    // the minimum gap and still high; the advice then goes as far as it can.
    std::optional<std::string> beyond;
};

struct TapAdvice {
    bool advised = false;   // the external Q is off by more than kTapQTolerance
    double moveMm = 0;      // towards the rod's open end (- towards the grounded wall), 0.1 mm
    double externalQ = 0;   // fitted
    double drawnExternalQ = 0;
};

// The external Q a tap may be off before moving it is worth the soldering.
inline constexpr double kTapQTolerance = 0.05;

// A neighbouring pair's spacing where the fit of the couplings found it off:
// no screw in this design changes a coupling, so the advice names the
// spacing and how far, and the coupling screw the box would need.
struct SpacingAdvice {
    int rods[2] = {0, 0};   // 1-based, left to right
    bool advised = false;   // told, three uncertainties off, and the coupling off by more than kCouplingTolerance
    bool told = false;      // the measurement pins the spacing (SpacingFit::told)
    double offsetMm = 0;    // + too far apart, to 0.05 mm
    double uncertaintyMm = 0;
    double couplingChange = 0;  // against the drawing's, less 1
};

// A coupling this far off is the box's, not the model's: the model's own
// couplings meet the field solver's to a few per cent (a detuned solver run
// of the box as drawn fits with its spacings 0.1 to 0.15 mm off, 1.4 to
// 2.1 %).
inline constexpr double kCouplingTolerance = 0.05;

struct Advice {
    std::vector<ScrewAdvice> screws;  // in the layout's order
    std::array<TapAdvice, 2> taps{};
    std::vector<SpacingAdvice> spacings;  // empty where the couplings were not fitted
    std::vector<std::size_t> order;   // indices into screws: the largest turn first
    Deviations after;                 // the fitted filter with the advice carried out
};

// Throws std::invalid_argument where the geometry and the fit do not match.
Advice AdviseFrom(const BuiltFilter& built, const asdrawn::AsDrawnModel& drawn, const geometry::FilterGeometry& geometry,
                  const MeasurementFit& fit);

// "in 1 1/4 turns (1.25 mm)", "out 1/2 turn (0.50 mm)", "leave it" under an eighth.
std::string TurnsText(double turns, double pitchMm);

// "move the tap 0.6 mm towards the grounded wall", or "leave it".
std::string TapText(const TapAdvice& tap);

// "0.50 mm too far apart (coupling 8 % weak): the box would need a coupling
// screw between rods 2 and 3", "as drawn", or that the measurement cannot tell.
std::string SpacingText(const SpacingAdvice& spacing);

}  // namespace farrowick::tuning
