// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include "asdrawn/LineNetwork.h"
#include "geometry/FilterGeometry.h"
#include "response/ResponseFigures.h"
#include "response/ResponseModel.h"
#include "response/SParameterCurve.h"

namespace farrowick::asdrawn {

// The tap conductor whose magnetic shadow (TapShadowInductance) lies on its
// rod: the drawn round wire of kTapWireDiameterMm, or the field-solver
// model's flat strip, twice the pin wide along the rods and thin through
// the depth, broadside to the rod's field from its port, 1 mm off the wall,
// to the rod; for setting the model beside the solver's runs. Both have the
// wire's impedance. None: no shadow, the model as before.
enum class TapConductor { None, Wire, SolverStrip };

// The model's constants that field-solver runs of the same layout can set
// where the formulas fall short: a scale on every open end's fringing
// capacitance to its wall (it alone moves the centre), a length of tap wire
// added at the connector's launch (it moves the external Q, and so the
// width), a scale on each open end's fringe to the rods beside it
// (NeighbourFringe, EndToNeighbour: it couples the pair), 0 for none; and
// the tap conductor's shadow, which raises an end rod against the inner
// ones. Besides them, terms derived rather than fitted, off by default:
// the tap wire beside the grounded wall it runs along (TapWireImpedance;
// without the neighbours' fringe it narrows the band away from the
// solver's), and the open ends' dynamic loading between the covers
// (DynamicEndFactor; with it the model's centre lies within 0.17 % of the
// solver's on ten corrected designs from 144 MHz to 3.4 GHz, without it
// 0.39 %, but on the 0.01 mm grid the correction then misses |S11| on three
// of its test designs).
struct Calibration {
    double openEndScale = 1;
    double tapLaunchMm = 0;
    double neighbourFringeScale = 0;
    TapConductor tapConductor = TapConductor::None;
    bool tapWireBesideWall = false;
    bool dynamicEnds = false;

    friend bool operator==(const Calibration&, const Calibration&) = default;
};

// The model without the derived terms: the dimensions of the recorded
// field-solver runs were corrected by it.
inline constexpr Calibration kStaticModel{1, 0, 0, TapConductor::None, false, false};

// The static model with the open ends' dynamic loading: the centres nearest
// the solver's without a fit.
inline constexpr Calibration kDynamicEnds{1, 0, 0, TapConductor::None, false, true};

// Fitted to the field solver: with the neighbours' fringe as its formula
// gives it, the shadow of the solver's own tap strip and both derived terms,
// the other two fitted to the converged centre and width of three corrected
// designs (2400 MHz, and 1296 MHz in two depths) and checked on those held
// out of the fit (902, 435 and 144 MHz, and four more from 1296 to 3400
// MHz); docs/studies/as-drawn-model.md gives the runs and the residuals. Not
// the model's default: the -3 dB widths of the 5-pole Chebyshev designs
// still miss the solver's by 6 to 9 %.
inline constexpr Calibration kSolverFit{1.0099, -1.692, 1, TapConductor::SolverStrip, true, true};

// The filter as drawn: the rods, open ends and taps of the layout as coupled
// lines (CoupledLineNetwork), not the design's coupling coefficients.
// Each rod runs from its grounded wall to its open end, which carries
// OpenEndCapacitance to the wall it faces, and the layout's tuning screw
// there its ScrewCapacitance besides; each tap is a wire of
// kTapWireDiameterMm from its end wall to the rod's surface, at the tap
// height, into a 50 ohm port. Vacuum, as the field solver has it (air
// lowers every frequency by 0.03 %).
class AsDrawnModel {
public:
    // conductivity in S/m, +infinity for no loss; the rods' cross-sections
    // by `solve` where given (CoupledLineNetwork). Throws
    // std::invalid_argument for a layout the network cannot take.
    AsDrawnModel(const geometry::FilterGeometry& geometry, long double conductivity,
                 const Calibration& calibration = {}, const SectionSolver& solve = {});

    response::SParameterSample Evaluate(long double frequencyMHz) const { return network_.Evaluate(frequencyMHz); }

    // The cross-section where every rod is present, F/m, rods in the
    // layout's order, and each rod's own impedance 1 / (c0 C(i, i)).
    const Matrix<double>& Capacitance() const noexcept { return capacitance_; }
    const std::vector<double>& RodImpedances() const noexcept { return rodImpedances_; }
    // Each open end's capacitance to its wall with its screw, and the
    // screw's part of it (0 for none), F.
    const std::vector<double>& EndCapacitances() const noexcept { return endCapacitances_; }
    const std::vector<double>& ScrewCapacitances() const noexcept { return screwCapacitances_; }
    double TapLineImpedance() const noexcept { return network_.Layout().taps[0].lineImpedance; }

    double UnloadedQ(long double frequencyMHz) const { return network_.UnloadedQ(frequencyMHz); }
    double ShortedWallQ(long double frequencyMHz) const { return network_.ShortedWallQ(frequencyMHz); }
    const CoupledLineNetwork& Network() const noexcept { return network_; }

private:
    // Built in this order: the end capacitances need the rods' impedances.
    Matrix<double> capacitance_;
    std::vector<double> rodImpedances_;
    std::vector<double> screwCapacitances_;
    std::vector<double> endCapacitances_;
    CoupledLineNetwork network_;
};

// Each open end's fringe to the rods beside it, which pass its plane on
// their way to the wall it faces (NeighbourFringe of the end capacitance the
// layout gives it, times scale), as the layout's endCouplings; it is taken
// from the end's own capacitance to the wall, which counted it (the
// coaxial end's fringe reaches whatever surrounds the end), so an end holds
// the same charge and only where it ends changes.
void AddNeighbourFringes(LineNetworkLayout& layout, double scale);

// Each rod's own impedance in the array (ohm) and its open end's
// capacitance to its wall without a screw (F), as the model of the layout
// takes them: what a screw's depth is found from, without the network built.
struct BareRods {
    std::vector<double> impedances;
    std::vector<double> endCapacitances;
};
BareRods BareRodsOf(const geometry::FilterGeometry& geometry, const Calibration& calibration = {});

// The tap wire's impedance as a line between the covers `depthMm` apart,
// ohm: alone between them where heightMm is infinite, else its own
// cross-section with the grounded wall it runs along heightMm from its
// centre, whose image at twice the height lowers it; for a thin wire of
// radius a, Z = eta0 / (2 pi) [ln coth(pi a / 2b) - ln coth(pi h / b)]
// (8 % lower at 8 mm in a 25 mm box). Throws std::invalid_argument where the
// wire would touch the wall.
double TapWireImpedance(double depthMm, double heightMm);

response::SParameterCurve SampleCurve(const AsDrawnModel& model, const response::FrequencyRange& range);

// What a builder reads off the filter as drawn, solved on the model over the
// design's band and skirts within the curve's ends (response::FiguresOf of
// a FigureModel, the delay from the phase), so no sweep moves them; with
// the model's unloaded Q, and besides them
struct AsDrawnFigures {
    response::ResponseFigures figures;
    // the lowest return loss in the central 80 % of the design's pass band
    // (F +- 0.8 B), searched between the grid's samples with the model;
    std::optional<long double> worstReturnLossCentralDb;
    // and the reflection zeros: each local minimum of |S11| between the
    // -3 dB edges, pinned down with the model.
    struct Zero {
        long double frequencyMHz = 0;
        long double returnLossDb = 0;
    };
    std::vector<Zero> reflectionZeros;
};

AsDrawnFigures FiguresOf(const AsDrawnModel& model, const poles::PoleDesign& design,
                         const response::SParameterCurve& curve);

// Where the filter as drawn passes when its band lies off the design's own
// span (rods far from their quarter wave): the frequency of its highest
// |S21| within kBandSearchShare of F either way, on a grid a quarter of B
// fine; none where it never reaches half power there.
inline constexpr long double kBandSearchShare = 0.3L;
std::optional<long double> PassBandPeak(const AsDrawnModel& model, const poles::PoleInputs& inputs);

// A band off the design's span (rods far from their quarter wave): the
// curve swept over the span widened to take it in (PassBandPeak's, half the
// span's width either side of its peak) at the span's density, up to 20001
// points, and its figures read about that peak; none where the band lies on
// the span or is not found.
struct BandOffSpan {
    response::SParameterCurve curve;
    AsDrawnFigures figures;
    int beside = 0;  // the band below (-1) or above (1) the span
};
std::optional<BandOffSpan> SweepToBand(const AsDrawnModel& model, const poles::PoleDesign& design,
                                       const response::FrequencyRange& span);

}  // namespace farrowick::asdrawn
