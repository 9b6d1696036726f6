// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The tuning screws: one through the wall each open end faces, coaxial with
// the rod, entering the box by its depth (0 flush with the inside face).
namespace farrowick::geometry {

// A screw thread by its major diameter and pitch, mm (ISO 261 coarse for the
// metric sizes, ASME B1.1 UNC/UNF for the unified ones).
struct ScrewThread {
    std::string_view name;       // "M6", "10-32"
    long double majorDiameter = 0;
    long double pitch = 0;       // advance per turn

    // The electrical diameter the models use: the pitch diameter of the 60
    // degree thread, d - 0.6495 P, where metal and groove are of equal width,
    // between the minor and the major.
    long double ElectricalDiameter() const noexcept { return majorDiameter - 0.649519052838329L * pitch; }
};

// M3 to M8 and 4-40 to 1/4-20, smallest first within each family.
std::span<const ScrewThread> ScrewThreads();

// The thread of that name (case as listed, "m6" too), or none.
std::optional<ScrewThread> FindScrewThread(std::string_view name);

// The template's T hole is a 5 mm tapping for it.
inline constexpr std::string_view kDefaultScrewThread = "M6";

// The least gap a screw may leave to its rod's end: across a smaller one a
// receive filter's few volts are safe but a transmitter's arc over, and a
// screw turned a little further touches the rod and shorts the resonator.
inline constexpr long double kDefaultMinimumScrewGapMm = 0.5;

// The screws a layout carries: one depth for every rod, or one per rod.
struct ScrewSetting {
    std::string thread{kDefaultScrewThread};
    std::vector<long double> depths;  // mm, 1 or N of them
    long double minimumGap = kDefaultMinimumScrewGapMm;

    friend bool operator==(const ScrewSetting&, const ScrewSetting&) = default;
};

// One rod's screw as laid out.
struct TuningScrew {
    int rod = 0;                        // the rod whose open end it faces
    ScrewThread thread;
    long double depth = 0;              // mm into the box
    long double gap = 0;                // what it leaves to the rod's end, mm
    long double x = 0, y = 0, z = 0;    // its axis on the wall's inside face
    long double tipY = 0;               // y of its face inside the box
};

}  // namespace farrowick::geometry
