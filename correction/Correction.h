// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "asdrawn/TuningScrew.h"
#include "correction/Dimensions.h"
#include "correction/Targets.h"
#include "poles/PoleDesign.h"

// The correction: the dimensions with which the filter as drawn (the
// as-drawn model, lossless) gives the design's prototype response.
//
// First every rod tuned as the input rod is, whose frequency and external Q
// the model measures with the rods beyond it detuned (the peak group delay of
// S11 is 4 Qe / omega0, S. Ness, "A unified approach to the design,
// measurement and tuning of coupled-resonator filters", IEEE Trans. MTT-46,
// 1998). Then space mapping on the coupling matrix (Extraction.h): the
// matrix fitted to the model's response, and Newton steps on the rod
// lengths, spacings and tap height until its offsets, couplings and load
// are the prototype's, then those that give the prototype's response with
// the crossings the array adds. Then a Levenberg-Marquardt finish on the
// return loss against the prototype's across the band and its skirts, kept
// where it does better, the layout symmetric throughout. Last the builder's
// grid (0.01 mm unless asked), searched with S11 linearised about the
// unrounded layout: each dimension rounded up or down, a pair's two free to
// round apart; where every such rounding misses a target, the grid around
// the best, a step or two each way (the tap height and the end rods
// together, then each spacing and inner rod), until one meets it. The end clearance
// stays the design's: the tap height already sets the external Q, and the
// two together have no second figure to match.
namespace farrowick::correction {

// What the builder can make.
inline constexpr long double kMinRodGapMm = 1;      // between neighbouring rods' surfaces
inline constexpr long double kMinOpenGapMm = poles::kMinOpenGapMm;  // an open end short of its facing wall
inline constexpr long double kMinTapMm = poles::kMinTapHeightMm;    // tap above the grounded wall, and below the open end

// The tuning screws while correcting: out (the filter lands on frequency
// with them flush, and can only be tuned lower), at a nominal depth that
// leaves each rod a range both ways, or at depths given. The library's
// default is out, as every caller had it; the calculator and the window
// correct at the nominal depth unless told otherwise (kBuildersScrews).
enum class ScrewMode { Out, Nominal, Fixed };

inline constexpr double kDefaultTuningRangePct = 1;

struct ScrewOptions {
    ScrewMode mode = ScrewMode::Out;
    std::string thread{geometry::kDefaultScrewThread};
    double tuningRangePct = kDefaultTuningRangePct;  // Nominal: each way, % of the centre frequency
    std::vector<long double> depths{};               // Fixed: one for all or one per rod, mm
    long double minimumGap = geometry::kDefaultMinimumScrewGapMm;
};

// What a builder gets unless told otherwise: M6 screws at the nominal depth,
// 1 % each way.
inline const ScrewOptions kBuildersScrews{ScrewMode::Nominal};

struct CorrectionOptions {
    Tolerances tolerances;
    int maxIterations = 60;  // of the least-squares finish
    asdrawn::Calibration calibration;  // the model's constants, as fitted to a solver run
    ScrewOptions screws;
    Grid grid = kBuildersGrid;
};

// The search of the grid around the roundings, where every rounding missed.
struct GridSearch {
    bool searched = false;
    int points = 0;  // layouts on the grid tried
    // Where the search met the targets: the dimension whose step decides
    // it, the one that alone set back to where rounding put it misses by
    // most, with both values (mm) and the worst figure then (1 = at its limit).
    struct Decider {
        std::string dimension;
        long double metMm = 0;
        long double missedMm = 0;
        double missedScore = 0;
    };
    std::optional<Decider> decider;
};

// The screws of the corrected filter and what each gives its rod there.
struct ScrewReport {
    ScrewMode mode = ScrewMode::Nominal;
    std::vector<asdrawn::ScrewTuning> rods;
    double askedPct = 0;       // each way; 0 where none was asked (fixed depths)
    double centreMHz = 0;      // the design's, which the range is a share of

    double UpMHz(std::size_t i) const { return rods[i].flushMHz - rods[i].frequencyMHz; }
    double DownMHz(std::size_t i) const { return rods[i].frequencyMHz - rods[i].deepestMHz; }
    // Every rod can be moved the asked share of the centre both ways.
    bool Met() const noexcept;
};

// What the model measured of the design's own dimensions.
struct Measured {
    long double inputResonatorMHz = 0;  // rod 1 with the tap, the rods beyond it detuned
    long double externalQ = 0;
    long double targetExternalQ = 0;   // the design's g0 g1 / FBW
};

struct Correction {
    Dimensions design;     // the design's, as computed
    Dimensions corrected;  // to the grid
    Grid grid = kBuildersGrid;
    GridSearch gridSearch;
    Assessment before;     // the as-drawn model of the design's dimensions
    Assessment after;      // of the corrected ones
    Measured measured;
    int modelBuilds = 0;   // as-drawn models built on the way
    asdrawn::Calibration calibration;  // of the model that corrected them
    std::optional<ScrewReport> screws;  // none with the screws out

    // The dimensions' targets; the screws' range is TuningMet's, which a
    // builder may trade (a bigger screw, a smaller range).
    bool Met() const noexcept { return after.Met(); }
    bool TuningMet() const noexcept { return !screws || screws->Met(); }
};

// With the screws at a nominal depth, each rod's depth is the one that puts
// the screw flush the asked range above where it sits (the shallowest that
// gives the range upwards; the last third of the gap holds far more
// downwards). Each screw follows its rod at that depth through the one
// correction (from the rod's impedance and bare open end, no model built for
// it), and is cut to 0.01 mm, never past the minimum gap, with the rest.
// Where no correction meets the targets and the best found is further off
// than the design's own dimensions, corrected is those, to 0.01 mm.
// Throws std::invalid_argument for a design without dimensions and
// geometry::GeometryError where its own dimensions cannot be laid out.
Correction Correct(const poles::PoleDesign& design, const CorrectionOptions& options = {});

// The lossless as-drawn model of the design with these dimensions.
asdrawn::AsDrawnModel ModelOf(const poles::PoleDesign& design, const Dimensions& dimensions,
                              const asdrawn::Calibration& calibration = {});

}  // namespace farrowick::correction
