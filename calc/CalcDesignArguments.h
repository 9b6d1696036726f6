// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "calc/CalcDisplay.h"
#include "poles/PoleDesign.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace farrowick::calc {

// Exit codes of farrowick-calc and of every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFault = 1;  // an arithmetic error ended the calculation
inline constexpr int kExitUsage = 2;

// A command line that cannot be run; printed by ReportUsageError.
struct UsageError {
    std::string message;
};

// Writes "farrowick-calc: MESSAGE (see --help)" on one line and returns kExitUsage.
int ReportUsageError(std::ostream& err, const UsageError& error);

// Writes "farrowick-calc: ERROR" for an outcome that ended in an arithmetic
// fault and returns kExitFault.
int ReportFault(std::ostream& err, const CalcOutcome& outcome);

// A design for a subcommand: the window's four-pole record, or the N-pole
// design when --poles, --response or --ripple was given.
struct CalcDesign {
    // The window's record; for an N-pole design its inputs, fractional
    // bandwidth, k12, k23 and external Q only.
    FilterDesign record;
    poles::PoleDesign design;  // the same design, for any number of rods
    bool nPole = false;        // --poles, --response or --ripple was given
};

// The design inputs [FREQUENCY [BANDWIDTH [DEPTH [ROD]]]], --decimal-separator
// C and the prototype (--poles N, --response butterworth|chebyshev, --ripple
// DB) on one command or subcommand, read by the same rules and floors
// everywhere. Create it before parsing; use it after.
class DesignArguments {
public:
    explicit DesignArguments(CLI::App& command);
    DesignArguments(const DesignArguments&) = delete;
    DesignArguments& operator=(const DesignArguments&) = delete;

    // The first --decimal-separator that cannot be used, if any.
    std::optional<UsageError> CheckSeparator() const;

    // Reads the numbers and runs the design as the window would. A usage
    // error comes before any arithmetic; otherwise the outcome holds either
    // the texts, verdict and record or the fault's error text.
    std::variant<UsageError, CalcOutcome> Run() const;

    // Run() for a subcommand that needs the computed record: a usage error
    // or a fault is reported on `err` as the main command reports it, and the
    // frequency guard as "farrowick-calc: <verdict>" with kExitFault; each
    // yields its exit code instead of an outcome holding a record.
    std::variant<int, CalcOutcome> RunForRecord(std::ostream& err) const;

    // The separator of the printed texts ("." unless given).
    char Separator() const;

    // True when --poles, --response or --ripple was given.
    bool NPole() const;

    // The first prototype option that cannot be used, if any.
    std::optional<UsageError> CheckPrototype() const;

    // Reads the numbers and the prototype and designs the N-pole filter; the
    // frequency goes through the entry's rule (a value not above 0 becomes
    // 0.00001). A refusal comes back in the design's validity.
    std::variant<UsageError, poles::PoleDesign> RunPoles() const;

    // The design for a subcommand: RunForRecord's record without the
    // prototype options, the N-pole design with them. A usage error, a fault
    // or a refusal is reported on `err` and yields its exit code.
    std::variant<int, CalcDesign> RunForDesign(std::ostream& err) const;

private:
    std::vector<std::string> separators_;
    std::vector<std::string> numbers_;
    std::optional<std::string> poles_;
    std::optional<std::string> response_;
    std::optional<std::string> ripple_;
};

// The calculator's arguments as CLI11 should see them: a negative number
// written as "-.5" stays a number rather than an unknown option, and an
// empty "--opt=" keeps its empty value. DesignArguments undoes the respelling
// in what it reports.
std::vector<std::string> SpellForParser(std::vector<std::string> arguments);

}  // namespace farrowick::calc
