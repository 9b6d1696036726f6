// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "design/FilterDesign.h"

// The interdigital filter for any number of poles, Butterworth or Chebyshev:
// the low-pass prototype, the couplings and external Q, and every dimension
// by the window's rules (spacing formula, end clearance, rod length, quarter
// wave, tap height). Four Butterworth poles give the window's own numbers:
// the design then runs through the window's computation with its rounded
// prototype constants; every other choice uses the prototype's exact values.
//
// Rods are numbered 1..N from the input (left) end wall; rod 1 is grounded
// in the bottom long wall and the grounded wall alternates from there.
namespace farrowick::poles {

inline constexpr int kMinPoles = 2;
inline constexpr int kMaxPoles = 10;
inline constexpr long double kMinRippleDb = 0.01L;
inline constexpr long double kMaxRippleDb = 1;

// Two rods whose surfaces come closer than this cannot be made and tuned.
inline constexpr long double kMinRodGapMm = 0.5L;
// A rod's open end this close to the wall it faces cannot be tuned, and a
// tap this close to the grounded wall leaves no room to solder it.
inline constexpr long double kMinOpenGapMm = 0.5L;
inline constexpr long double kMinTapHeightMm = 1;
// The longest inside box (across the rods) judged practical to machine.
inline constexpr long double kMaxBoxWidthMm = 1000;

enum class Response { Butterworth, Chebyshev };

struct PoleInputs {
    long double centreFrequency = 0;  // F, MHz
    // B, half-width of the pass band in MHz: of the -3 dB band for
    // Butterworth, of the equal-ripple band for Chebyshev.
    long double bandwidth = 0;
    long double boxDepth = 0;     // h, mm
    long double rodDiameter = 0;  // d, mm, as asked (the design may fit it)
    int poles = 4;
    Response response = Response::Butterworth;
    long double rippleDb = 0.1L;  // Chebyshev only, kMinRippleDb..kMaxRippleDb

    friend bool operator==(const PoleInputs&, const PoleInputs&) = default;
};

// The window's default design (435 MHz, +-8 MHz, 19.05 mm box, 9.52 mm rods)
// with four Butterworth poles.
PoleInputs DefaultInputs() noexcept;

// Four Butterworth poles: the window's own prototype, which the outputs do
// not name and which designs by the window's computation.
bool WindowsPrototype(const PoleInputs& inputs) noexcept;

// The record's four inputs with four Butterworth poles.
PoleInputs InputsOf(const FilterDesign& record) noexcept;

// "butterworth", "chebyshev".
std::string ResponseName(Response response);
std::optional<Response> ParseResponse(const std::string& name);

// The prototype's g-values g0..g(N+1), 80-bit, computed from the closed forms.
// Throws std::invalid_argument for N or a ripple out of range.
std::vector<long double> PrototypeValues(int poles, Response response, long double rippleDb);

// Attenuation of the prototype in dB at the normalised frequency w' (1 at the
// pass band's edge): 10 log10(1 + eps^2 T_N(w')^2), T_N = w'^N for Butterworth
// (eps = 1) and the Chebyshev polynomial otherwise.
long double PrototypeAttenuationDb(const PoleInputs& inputs, long double normalised);

// The normalised frequency (>= 1) at which the prototype's attenuation
// reaches `attenuationDb`, the inverse of PrototypeAttenuationDb beyond the
// pass band.
long double NormalisedFrequencyAt(const PoleInputs& inputs, long double attenuationDb);

enum class Wall { Bottom, Top };

struct RodDimensions {
    int number = 0;             // 1..N from the input end
    long double position = 0;   // centre from the inside face of the left end wall, mm
    long double length = 0;     // from the grounded wall's inside face, mm
    Wall groundedIn = Wall::Bottom;

    friend bool operator==(const RodDimensions&, const RodDimensions&) = default;
};

// One band edge pair at a given attenuation, geometric about the centre
// (f/F - F/f = +-w' FBW), MHz.
struct BandEdge {
    long double attenuationDb = 0;  // 3 (the half-power point), 20, 40 or 60
    long double lowMHz = 0;
    long double highMHz = 0;

    friend bool operator==(const BandEdge&, const BandEdge&) = default;
};

// The band figures of the prototype alone (no loss).
struct BandFigures {
    std::array<BandEdge, 4> edges{};  // -3, -20, -40, -60 dB
    long double rippleDb = 0;         // 0 for Butterworth

    friend bool operator==(const BandFigures&, const BandFigures&) = default;
};

enum class Standing {
    Valid,      // can be built as designed
    Critical,   // can be built, with care (the window's narrow-band warning)
    NotValid,   // dimensions are given, but the filter cannot be built as designed
    Refused,    // no dimensions: inputs out of range or the arithmetic failed
};

struct Validity {
    Standing standing = Standing::Refused;
    // Every reason found, worst first, each a short sentence without a full
    // stop ("rods 2 and 3 are 0.31 mm apart, less than 0.5 mm"). Empty for Valid.
    std::vector<std::string> reasons;

    bool HasDimensions() const noexcept { return standing != Standing::Refused; }

    friend bool operator==(const Validity&, const Validity&) = default;
};

// The design. Every value is valid only when validity.HasDimensions().
struct PoleDesign {
    PoleInputs inputs;                   // as asked
    long double rodDiameter = 0;         // as fitted into the box (the window's rule)
    std::vector<long double> g;          // g0..g(N+1)
    long double fractionalBandwidth = 0; // w = 2B / F
    std::vector<long double> couplings;  // k(i,i+1), i = 1..N-1
    long double externalQ = 0;           // Qe, the same at both ends
    std::vector<long double> spacings;   // centre to centre, rods i and i+1, mm
    long double endClearance = 0;        // end-rod centre to the end wall's inside face, mm
    long double boxWidth = 0;            // inside length across the rods, mm
    long double quarterWave = 0;         // free space, mm
    long double rodLength = 0;           // mm, every rod
    long double rodImpedance = 0;        // ohm
    long double tapAngle = 0;            // degrees from the grounded end
    long double tapLine = 0;             // mm
    long double tapHeight = 0;           // mm from the grounded end, input and output
    std::vector<RodDimensions> rods;     // 1..N
    BandFigures band;
    Validity validity;
    // The arithmetic fault's report text ("Invalid floating point operation."),
    // when the computation stopped at one; the window shows the same text.
    std::optional<std::string> fault;

    int Poles() const noexcept { return inputs.poles; }

    // Every field to the last bit.
    friend bool operator==(const PoleDesign&, const PoleDesign&) = default;
};

// The band every chart of a design marks as "-3 dB": the prototype's
// half-power edges, geometric about the centre. For a Chebyshev they lie
// beyond the ripple band that the bandwidth B gives, for a Butterworth a
// little above F - B and F + B.
BandEdge HalfPowerBand(const PoleDesign& design);

// Designs the filter. Never throws for inputs out of range: the design then
// comes back Refused with the reason.
PoleDesign Design(const PoleInputs& inputs);

// The design of the window's record (four Butterworth poles): its fields as
// they stand, to the last bit, judged and with its rods placed. A record that
// was never computed comes back Refused.
PoleDesign FromRecord(const FilterDesign& record);

}  // namespace farrowick::poles
