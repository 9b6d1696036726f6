// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

#include "builtfilter/Metals.h"
#include "calc/CalcDesignArguments.h"
#include "calc/CalcSubcommands.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"

// What the built filter's subcommands (tolerance, drift, power) share: the
// design laid out, the metals and numbers of their options, the progress.
namespace farrowick::calc {

struct BuiltInput {
    poles::PoleDesign design;
    geometry::FilterGeometry geometry;
    std::optional<std::string> correction;  // what --corrected corrected to
    long double minimumScrewGapMm = geometry::kDefaultMinimumScrewGapMm;
};

// The design of the arguments (corrected with --corrected) and its layout
// with the tuning screws it carries (the correction's nominal depths, or those
// given);
// warnings on `err`, a usage error, fault or layout that cannot be built
// reported there, with its exit code.
std::variant<int, BuiltInput> BuiltInputOf(const DesignArguments& arguments, std::ostream& err);

// `text` as a metal for `option`, or why not.
std::optional<UsageError> ReadMetalOption(const std::string& option, const std::string& text, builtfilter::Metal& metal);

// `text` as a number from `low` to `high` for `option`, by the one number
// rule, or why not.
std::optional<UsageError> ReadBoundedOption(const std::string& option, const std::string& text, long double low,
                                            long double high, long double& value);

// "0.05 mm" style texts of the reports: fixed decimals, the separator given.
std::string Fixed(long double value, int decimals, char separator);
// `digits` significant digits (SignificantText), the separator given.
std::string Significant(long double value, int digits, char separator);

// The figures' one way out: `report` gives the text (table or JSON) for
// standard output, then `plot`, where a chart was asked for, draws it and
// gives its problem if any. A fault in either is reported, exit 1.
int PrintReport(CalcStreams streams, const std::function<std::string()>& report,
                const std::function<std::optional<std::string>()>& plot);

// A count of work done on standard error, a bar redrawn in place on a
// terminal, a line every ten seconds elsewhere; nothing for the first second.
class CountProgress {
public:
    CountProgress(std::ostream& err, std::string stage, std::size_t total);
    ~CountProgress();
    CountProgress(const CountProgress&) = delete;
    CountProgress& operator=(const CountProgress&) = delete;

    void Update(std::size_t done);

private:
    std::ostream& err_;
    std::string stage_;
    std::size_t total_;
    bool terminal_;
    bool drawn_ = false;  // a bar to clear
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace farrowick::calc
