// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcBuiltFilter.h"

#include <unistd.h>

#include <algorithm>
#include <ostream>

#include "calc/CalcMessages.h"
#include "numbers/FixedText.h"

namespace farrowick::calc {

// Takes a built-filter subcommand from its arguments to its printed report, handing expected
// failures back as values. BuiltInputOf passes on the exit code of a failed design run, prints the
// design's warnings before laying it out, and reports a layout error as kExitFault. The option
// readers change their output argument only on success and otherwise return a UsageError.
// CountProgress draws on the error stream while PrintReport sends the report to standard output,
// so the two do not mix when output is redirected.
std::variant<int, BuiltInput> BuiltInputOf(const DesignArguments& arguments, std::ostream& err)
{
    std::variant<int, CalcDesign> run = arguments.RunForDesign(err);
    if (const int* code = std::get_if<int>(&run))
        return *code;
    const CalcDesign& chosen = std::get<CalcDesign>(run);
    WarnOfDesign(chosen, arguments.Separator(), err);
    try {
        geometry::GeometryOptions options;
        options.screws = chosen.screws;
        return BuiltInput{chosen.design, geometry::BuildGeometry(chosen.design, options), chosen.correction,
                          chosen.screws ? chosen.screws->minimumGap : geometry::kDefaultMinimumScrewGapMm};
    } catch (const geometry::GeometryError& error) {
        ReportLine(err, "the design cannot be laid out: ", error.what());
        return kExitFault;
    }
}

std::optional<UsageError> ReadMetalOption(const std::string& option, const std::string& text, builtfilter::Metal& metal)
{
    if (const std::optional<builtfilter::Metal> found = builtfilter::FindMetal(OriginalSpelling(text))) {
        metal = *found;
        return std::nullopt;
    }
    return UsageError{option + " takes " + builtfilter::MetalNames() + ", got " + Quoted(OriginalSpelling(text))};
}

std::optional<UsageError> ReadBoundedOption(const std::string& option, const std::string& text, long double low,
                                            long double high, long double& value)
{
    const std::variant<UsageError, long double> read = ReadNumberOption(option, text);
    if (const UsageError* error = std::get_if<UsageError>(&read))
        return *error;
    const long double number = std::get<long double>(read);
    // Written as a negated test so that a NaN, which fails both comparisons, is refused too.
    if (!(number >= low && number <= high))
        return UsageError{option + " takes " + FixedText(low, 0) + " to " + FixedText(high, 0) + ", got " +
                          Quoted(OriginalSpelling(text))};
    value = number;
    return std::nullopt;
}

std::string Fixed(long double value, int decimals, char separator)
{
    return FixedText(value, decimals, separator);
}

std::string Significant(long double value, int digits, char separator)
{
    std::string text = SignificantText(value, digits);
    for (char& c : text)
        if (c == '.')
            c = separator;
    return text;
}

// The terminal test looks at descriptor 2, whatever stream err is. last_ copies start_, which
// relies on start_ being declared first.
CountProgress::CountProgress(std::ostream& err, std::string stage, std::size_t total)
    : err_(err), stage_(std::move(stage)), total_(total), terminal_(::isatty(2) == 1),
      start_(std::chrono::steady_clock::now()), last_(start_)
{
}

CountProgress::~CountProgress()
{
    // Erases only a bar drawn in place; lines written to a log stay.
    if (drawn_)
        err_ << "\r\033[K" << std::flush;
}

void CountProgress::Update(std::size_t done)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1))
        return;
    const auto every = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(10000);
    // shown_ lets the first update after the opening second through at once, without waiting for a
    // full interval.
    if (shown_ && now - last_ < every)
        return;
    shown_ = true;
    last_ = now;
    constexpr std::size_t kWidth = 30;
    // Capping done at the total keeps filled within kWidth; beyond it, the unsigned kWidth -
    // filled below would wrap. 250 of 1000 fills 7 of 30 places, rounded down, and a total of 0
    // shows a full bar.
    const std::size_t filled = total_ > 0 ? std::min(done, total_) * kWidth / total_ : kWidth;
    const std::string line = stage_ + " [" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "] " +
                             std::to_string(done) + "/" + std::to_string(total_);
    if (terminal_) {
        err_ << "\r\033[K" << line << std::flush;
        drawn_ = true;
    } else {
        err_ << line << '\n' << std::flush;
    }
}

int PrintReport(CalcStreams streams, const std::function<std::string()>& report,
                const std::function<std::optional<std::string>()>& plot)
{
    return ExitOfStep(streams.err, [&] {
        // Flushed before the plot starts, so the figures are already out if drawing fails and the
        // exit code becomes kExitFault.
        streams.out << report() << std::flush;
        if (plot) {
            if (std::optional<std::string> problem = plot())
                return ReportLine(streams.err, *problem), kExitFault;
        }
        return kExitOk;
    });
}

}  // namespace farrowick::calc
