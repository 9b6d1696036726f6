// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "response/SParameterCurve.h"

namespace farrowick::response {

// A Touchstone text that cannot be read: the text names the line.
class TouchstoneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a file held: its curve (S11 and S21; S21 zero for a one-port), how
// many ports, and whether S12 and S22 were zeros, as one-path analysers
// write them (or copies of S21 and S11, which a symmetric filter gives too).
struct TouchstoneData {
    SParameterCurve curve;
    int ports = 2;
    bool onePath = false;
};

// More frequencies than any analyser writes: the reader stops there rather
// than read a runaway file to its end.
inline constexpr std::size_t kTouchstoneMaxFrequencies = 200001;

// Reads a Touchstone 1.x or 2.0 file of one or two ports, as analysers and
// other tools write them: the option line "# <HZ|KHZ|MHZ|GHZ> S <DB|MA|RI>
// R <ohm>" (defaults GHZ, MA, 50 ohm; one only, before the data), '!'
// comments anywhere, blank lines, tabs, CRLF, records wrapping onto several
// lines, a two-port's noise data after its S-parameters skipped; of 2.0 the
// keywords [Version], [Number of Ports], [Two-Port Data Order],
// [Number of Frequencies], [Reference], [Matrix Format] Full,
// [Network Data], [End] and the information block. Data in another
// reference resistance is renormalised to 50 ohm (a two-port's S12 and S22
// taken as S21 and S11 where the file has zeros). `ports` is what the
// file's name says (.s1p, .s2p), or nothing to tell from the first record's
// length. Throws TouchstoneError, naming the line, for what it cannot read:
// not text, a number that is not one or not finite, a short record,
// frequencies that do not rise, more than kTouchstoneMaxFrequencies, fewer
// than two.
TouchstoneData ReadTouchstone(std::string_view text, std::optional<int> ports = std::nullopt);

// The ports a file's name gives (".s1p" 1, ".s2p" 2, any case), else nothing.
std::optional<int> TouchstonePortsOfName(std::string_view fileName);

// A two-port file's S11 and S21; a one-port file is refused.
SParameterCurve ParseTouchstone(std::string_view text);

}  // namespace farrowick::response
