// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/LineNetwork.h"
#include "response/SParameterCurve.h"

// The filter as built, as a measurement sees it: the as-drawn network of its
// drawing with what the builder's hands and screws changed. A screw is an
// extra capacitance on its rod's open end, so each resonator's detuning is
// one; a tap soldered higher or lower moves along its rod; the metal's loss
// scales; cables between the analyser's reference plane and the connectors
// delay each port (measured S11 = S11' exp(-j 2 omega t1),
// S21 = S21' exp(-j omega (t1 + t2))).
namespace farrowick::tuning {

struct Deviations {
    // Each rod's own resonance moved (MHz, + up) by the capacitance its open
    // end gains or loses: asdrawn::LoadedLineResonanceMHz with that end
    // capacitance, the rod as its own line in the array.
    std::vector<double> resonatorMHz;
    std::array<double, 2> tapMm{};  // each tap moved along its rod towards the open end, mm
    double unloadedQScale = 1;      // Qu against the drawn metal's (the conductivity by its square)
    std::array<double, 2> portDelayNs{};
    // Each neighbouring pair's centres further apart than drawn (mm; empty:
    // as drawn), the rods on either side moved by half of it, so the box
    // stays centred on them.
    std::vector<double> spacingMm;

    static Deviations None(std::size_t rods) { return {std::vector<double>(rods, 0.0), {}, 1, {}, {}}; }
};

// The end capacitance that puts a shorted rod of impedance Z (ohm), length
// l (mm) on f: cot(beta l) / (omega Z), the inverse of
// asdrawn::LoadedLineResonanceMHz.
double EndCapacitanceFor(double impedance, double lengthMm, double frequencyMHz);

class BuiltFilter {
public:
    // The drawing's model, in a metal of finite conductivity (S/m).
    explicit BuiltFilter(const asdrawn::AsDrawnModel& drawn);

    std::size_t Rods() const noexcept { return drawn_.rods.size(); }
    double DrawnResonanceMHz(std::size_t rod) const { return ownMHz_[rod]; }
    // The capacitance rod `rod`'s end must gain (F) to move its own resonance by `offsetMHz`.
    double ExtraEndCapacitance(std::size_t rod, double offsetMHz) const;
    // And back: the offset that an extra capacitance (F) gives.
    double OffsetForExtraCapacitance(std::size_t rod, double capacitance) const;

    // The layout with the deviations, or nothing where they cannot be built
    // (an end capacitance below zero, a tap off its rod).
    std::optional<asdrawn::LineNetworkLayout> Layout(const Deviations& d) const;
    std::optional<asdrawn::CoupledLineNetwork> Network(const Deviations& d) const;

    // What the analyser sees at f: the network's waves behind the cables.
    static response::SParameterSample Measured(const asdrawn::CoupledLineNetwork& network, const Deviations& d,
                                               double frequencyMHz);
    response::SParameterCurve Curve(const Deviations& d, const std::vector<double>& frequenciesMHz) const;

    // The external Q at a port (0 input, 1 output): the tap's rod alone, every
    // other rod detuned far down, Qe = omega0 tau / 4 at the peak of S11's
    // group delay there (J. B. Ness, IEEE Trans. MTT-46(4), 1998).
    double ExternalQ(const Deviations& d, int port, double nearMHz) const;
    double UnloadedQ(const Deviations& d, double frequencyMHz) const;
    // Each neighbouring pair's coupling as the cross-section holding every
    // rod gives it, |C12| / sqrt(C11 C22) of the capacitances per length:
    // a figure to compare a fit's with the drawing's, not the filter's k.
    std::vector<double> Couplings(const Deviations& d) const;

private:
    asdrawn::LineNetworkLayout drawn_;
    std::vector<double> ownMHz_;
    std::vector<double> impedances_;
    std::vector<double> lengthsMm_;
    std::vector<double> endCapacitances_;  // the whole drawn end capacitance, F
};

// The layout seen from its other port: the rods in reverse order across the
// box, the taps exchanged. Its S11 is the original's S22.
asdrawn::LineNetworkLayout Mirrored(const asdrawn::LineNetworkLayout& layout);

}  // namespace farrowick::tuning
