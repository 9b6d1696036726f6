// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "asdrawn/LineNetwork.h"
#include "builtfilter/Metals.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"

// What power the built filter takes: the as-drawn network driven with 1 W
// incident at its input (a matched source, the output matched), the
// voltage at each rod's open end and the field in its gap over the band,
// the power each rod and the box dissipate, and the input power at which
// the air in the worst gap breaks down.
namespace farrowick::builtfilter {

// Air's breakdown field in a uniform gap of millimetres at sea level, V/m.
inline constexpr double kBreakdownFieldSeaLevel = 3e6;

// The pressure at this altitude over sea level's, in the standard
// atmosphere's troposphere: (1 - 2.25577e-5 h)^5.25588 (ISO 2533); the
// breakdown field falls in proportion.
double PressureRatio(double altitudeM);

// How much a rounded edge of radius rho raises the field over the gap's
// mean V / g: the edge taken as a cylinder facing a plane (its image line
// charge at s = sqrt(h^2 - rho^2), h = g + rho from the plane), whose
// nearest point carries E = V s / (rho g acosh(h / rho)); 1 for g << rho.
double EdgeEnhancement(double gapMm, double edgeRadiusMm);

// The rod ends, and the screws' faces, are taken as rounded to this share of
// their radius.
inline constexpr double kEdgeRadiusOfRod = 0.25;

// The peak surface field in an open end's gap over V / s, s the gap to what
// it faces, from the body-of-revolution solve of scripts/asdrawn-end-field.py
// (the rod, its end rounded to a quarter of its radius r, inside a coaxial
// shell R = r e^(Z / 60) for its impedance Z, the charge simulation method):
// EdgeEnhancement times the solve's ratio to it, tabulated over R / r and
// s / r. The estimate alone holds within 3 % up to s = r / 2; beyond it the
// rod's side and the shell draw the field to the edge, 1.1 to 2.2 times it
// at s = r to 4 r. With a screw of radius a in, the larger of the rod end's
// peak and the screw face's (its edge rounded to a / 4), both from the solve
// with the post (R = 2.5 r), over a / r and s / r.
double EndFieldEnhancement(double gapMm, double rodRadiusMm, double rodImpedanceOhm);
double ScrewGapEnhancement(double gapMm, double rodRadiusMm, double screwRadiusMm);

// The rise of a rod's open end over the wall it is shorted to that the
// continuous power may bring: well below what loosens a soldered or
// clamped joint or shifts the tuning by more than the drift allows for.
inline constexpr double kDefaultAllowedRiseK = 40;

struct PowerOptions {
    Metal box;
    Metal rods;
    double altitudeM = 0;
    double safetyFactor = 2;  // on the power: the breakdown limit is breakdown's / this
    double allowedRiseK = kDefaultAllowedRiseK;  // the heating limit's
    int frequencies = 201;    // across the design's -3 dB band
};

struct RodPower {
    double peakVoltageV = 0;      // the largest over the band at 1 W, peak
    double peakFieldVPerM = 0;    // in its gap then, with the edge's enhancement
    double atMHz = 0;             // where over the band
    double gapMm = 0;             // from the open end to what it faces (its screw, or the wall)
    double enhancement = 1;       // EndFieldEnhancement, or ScrewGapEnhancement with a screw in
    // The same to the wall round the screw's face, where a screw is in (the
    // wall's gap and field equal the above without one).
    double wallGapMm = 0;
    double wallEnhancement = 1;
    double wallFieldVPerM = 0;
    double dissipatedW = 0;       // at the design's centre, at 1 W
    // Its open end's rise over the wall at 1 W in at the centre, by
    // conduction along the solid rod alone (RiseOverTheWall).
    double riseKPerW = 0;
};

struct EnergyDelay {
    double frequencyMHz = 0;
    double storedEnergyJ = 0;     // at 1 W incident
    double groupDelayS = 0;       // of S21
    // For a lossless network, the stored energy over the incident power is
    // |S11|^2 tau11 + |S21|^2 tau21 exactly (tau = -d arg S / d omega).
    double delayEnergyJ = 0;
};

// What bounds the continuous power: the air in the worst gap, or the
// hottest rod's open end reaching the allowed rise.
enum class PowerLimit { Breakdown, Heating };

struct PowerResult {
    std::vector<RodPower> rods;
    double boxDissipatedW = 0;    // covers and walls, at the centre, at 1 W
    double breakdownFieldVPerM = 0;
    double breakdownPowerW = 0;   // where the worst gap breaks down, over the safety factor
    // Where the hottest rod's open end rises by the allowed rise; infinite
    // where nothing dissipates.
    double heatingPowerW = 0;
    std::size_t hottestRod = 0;   // index
    PowerLimit continuousLimit = PowerLimit::Breakdown;
    // Continuous: the lower of the two. Peak envelope: breakdown's alone,
    // the heating following the mean power, which is below it.
    double maxPowerW = 0;
    double maxPeakPowerW = 0;
    double worstFrequencyMHz = 0;
    EnergyDelay energyDelay;      // at the centre
    // Along the band: the frequencies and each rod's peak voltage at 1 W.
    std::vector<double> frequenciesMHz;
    std::vector<std::vector<double>> voltagesV;  // [frequency][rod]

    // The limit over the power asked for: doubling the power halves it.
    double MarginAt(double powerW) const { return maxPowerW / powerW; }
};

// The network's solution at 1 W incident (the solution's own wave carries 0.5 W).
inline constexpr double kPowerScale = 2;

// Time-averaged energy stored in the network (J at the solution's 0.5 W):
// the rods' sections (Gauss-Legendre, 8 points between taps and ends), their open ends'
// capacitances and fringes, and the tap lines.
double StoredEnergy(const asdrawn::CoupledLineNetwork& network, const asdrawn::LineSolution& solution);

// One conductor's loss: its watts, and their moment about the rod's
// shorted end (the sum of each part's watts times its distance along the
// rod from there, W m; 0 for the box).
struct ConductorLoss {
    double watts = 0;
    double momentWm = 0;
};

// Each rod's and (last) the box's dissipation at the solution's 0.5 W, by
// Wheeler's rule conductor by conductor: each one's surface receded alone
// gives its own series resistance matrix R' = omega dL' (delta / 2) / recession.
std::vector<ConductorLoss> Dissipation(const asdrawn::CoupledLineNetwork& network,
                                       const asdrawn::LineSolution& solution, double frequencyMHz, const Metal& box,
                                       const Metal& rods);

// The open end's rise over the wall of a solid rod of this radius whose
// loss has this moment about the shorted end: the heat made beyond each
// point flows through it to the wall, dT/dy = Q(y) / (k pi r^2), so
// dT = moment / (k pi r^2). Conduction alone: the air and the rod's
// radiation carry some away, so a real rod runs cooler (for a uniform loss
// P, P l / (2 k pi r^2)).
double RiseOverTheWall(double momentWm, double radiusMm, double thermalConductivity);

EnergyDelay EnergyDelayAt(const asdrawn::CoupledLineNetwork& network, double frequencyMHz);

// The open ends' gaps to what they face, mm, rods in order: the screw's face
// where the drawing carries one, else the wall.
std::vector<double> OpenGaps(const geometry::FilterGeometry& g);

PowerResult RunPower(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn, const PowerOptions& options);

}  // namespace farrowick::builtfilter
