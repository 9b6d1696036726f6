// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace farrowick::fieldsolver {

// A probe's time series: time in seconds, strictly increasing, and the value
// (volts or amperes), all finite.
struct ProbeSeries {
    std::vector<double> time;
    std::vector<double> value;
};

// A probe file that cannot be read: the text names the file and, where it
// applies, the line, without a full stop.
class ProbeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Far above any real run (a few thousand samples), low enough to refuse a
// runaway file before it fills the memory.
constexpr std::size_t kMaxProbeBytes = 64u << 20;

// Reads the solver's text format: lines starting with '%' are comments, every
// other non-blank line holds a time and a value. Needs at least two samples.
ProbeSeries ParseProbe(std::string_view text, const std::string& name);

// The same from a file; refuses one larger than kMaxProbeBytes unread.
ProbeSeries ReadProbeFile(const std::string& path);

}  // namespace farrowick::fieldsolver
