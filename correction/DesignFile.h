// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "correction/DimensionsFile.h"
#include "poles/PoleDesign.h"

// A named design as the Filter Designer saves it for the user: its inputs,
// the metal of its chart, whether its outputs cut the corrected dimensions,
// and the set a field-solver confirmation proved for it. Lines of
// "key = value", each number as the shortest text that reads back to the
// same 80 bits; the confirmed set follows as a dimensions file's lines:
//
//   farrowick design 1
//   centre frequency = 435
//   bandwidth = 8
//   box depth = 25.4
//   rod diameter = 9.52
//   poles = 4
//   response = butterworth
//   ripple = 0.1
//   metal = copper
//   use corrected = yes
//   farrowick corrected dimensions 1        (only where a confirmation gave one)
//   rod lengths = 168.55 168.55 168.55 168.55
//   ...
namespace farrowick::correction {

inline constexpr int kDesignFileVersion = 1;
// Far more than any design of ten poles takes: a larger file is not one.
inline constexpr std::size_t kLargestDesignFile = 64 * 1024;

struct DesignFile {
    poles::PoleInputs inputs = poles::DefaultInputs();
    std::string metal = "copper";  // as response::FindConductor knows it
    bool useCorrected = false;
    std::optional<HandedDimensions> confirmed;  // one rod per pole

    friend bool operator==(const DesignFile&, const DesignFile&) = default;
};

// Why a text is not a design file this program reads; no full stop.
class DesignFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string DesignFileText(const DesignFile& file);

// The whole file or a DesignFileError: another heading, a version other than
// this one's, a key missing, twice or unknown, a value that does not read or
// is out of range, a confirmed set that is not whole or not of as many rods
// as poles. Lines may end in CR LF; as a hand edit leaves them, spaces and
// tabs around keys and values and a UTF-8 byte order mark are taken.
DesignFile ParseDesignFile(std::string_view text);

}  // namespace farrowick::correction
