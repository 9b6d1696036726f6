// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/TuningScrew.h"
#include "calc/CalcDisplay.h"
#include "correction/Dimensions.h"
#include "geometry/TuningScrew.h"
#include "poles/PoleDesign.h"
#include "poles/PoleText.h"
#include "response/UnloadedQ.h"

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

// What was given, as the messages name it: in double quotes.
std::string Quoted(std::string_view text);

// The unit --units names (mm or in), or the usage error every --units gives
// for another name.
std::variant<UsageError, poles::LengthUnit> ReadUnits(std::string_view given);

// Whether a --metal may name the perfect conductor.
enum class PerfectMetal { Allowed, Refused };

// The conductor --metal names (response::FindConductor), or the one usage
// error every --metal gives, with the names and the conductivities taken.
std::variant<UsageError, response::Conductor> ReadConductor(const std::string& text, PerfectMetal perfect);

// Writes "farrowick-calc: MESSAGE (see --help)" on one line and returns kExitUsage.
int ReportUsageError(std::ostream& err, const UsageError& error);

// Writes "farrowick-calc: ERROR" for an outcome that ended in an arithmetic
// fault and returns kExitFault.
int ReportFault(std::ostream& err, const CalcOutcome& outcome);

// Why a design has no dimensions: its first reason, and the arithmetic's
// fault in brackets where the reason does not already carry it.
std::string RefusalText(const poles::PoleDesign& design);

// Runs one step of a subcommand and gives its exit code. Whatever it throws
// ends it as one line on `err` and kExitFault: a layout that cannot be drawn
// as "the filter cannot be drawn: WHY", any other error in its own words.
// std::bad_alloc goes on to the top, which says "out of memory".
int ExitOfStep(std::ostream& err, const std::function<int()>& step);

// A design for a subcommand: the window's four-pole record as the one design,
// or the N-pole design when --poles, --response or --ripple was given.
struct CalcDesign {
    poles::PoleDesign design;
    // The rod diameter as asked for, before the fit into the box.
    std::optional<long double> rodDiameterGiven;
    // With --corrected: `design` holds the correction's dimensions, and this
    // says what they were corrected to (one sentence, no full stop).
    std::optional<std::string> correction;
    // The tuning screws the layout carries: the correction's nominal depths
    // with --corrected, or the depths given; none: the screws out.
    std::optional<geometry::ScrewSetting> screws;
    // What each screw gives its rod, where the correction placed them.
    std::vector<asdrawn::ScrewTuning> screwTuning;
    // The grid the corrected dimensions were cut to (--grid).
    correction::Grid grid = correction::kBuildersGrid;
    // The as-drawn model's terms (--model-terms): of the correction and of
    // every as-drawn curve of the design.
    asdrawn::Calibration calibration = asdrawn::kStaticModel;
};

// The calibrations --model-terms names, and the one reader of it.
struct ModelTerms {
    const char* name;
    asdrawn::Calibration calibration;
};
inline constexpr ModelTerms kModelTerms[] = {
    {"static", asdrawn::kStaticModel},
    {"dynamic", asdrawn::kDynamicEnds},
    {"solver-fit", asdrawn::kSolverFit},
};
std::variant<UsageError, asdrawn::Calibration> ReadModelTerms(std::string_view given);
// The name --model-terms gives a calibration, "fitted" for one fitted to a run.
std::string ModelTermsName(const asdrawn::Calibration& calibration);

// The tuning-screw options as given (--screw, --screw-depth, --screws,
// --no-screws, --tuning-range, --screw-gap).
struct ScrewRequest {
    std::string thread{geometry::kDefaultScrewThread};
    std::vector<long double> depths;  // one for all or one per rod; none given: empty
    bool none = false;                // --no-screws
    std::optional<double> tuningRangePct;
    long double minimumGap = geometry::kDefaultMinimumScrewGapMm;

    bool Explicit() const noexcept { return !depths.empty(); }
    geometry::ScrewSetting Setting() const { return {thread, depths, minimumGap}; }
};

// What a builder must hear before cutting to a design's numbers, each without
// the program's name or a full stop: a verdict of NOT VALID, and a rod drawn
// thinner than asked because the asked one does not fit the box.
std::vector<std::string> DesignWarnings(const CalcDesign& chosen, char decimalSeparator);

// Each of DesignWarnings as "farrowick-calc: warning: WARNING." on its own
// line: what every subcommand that works from a design says of it.
void WarnOfDesign(const CalcDesign& chosen, char decimalSeparator, std::ostream& err);

// Whether a subcommand offers --corrected: its design's dimensions replaced
// by the correction's against the filter as drawn.
enum class CorrectedOption { NotOffered, Offered };

// Whether a subcommand's own output draws on the as-drawn model (response's
// --model as-drawn, tune's fit), so that --model-terms means something
// without --corrected.
enum class AsDrawnUse { OnlyCorrected, Own };

// Whether a subcommand offers the tuning-screw options, and whether it is
// the correction itself (which takes --no-screws and --tuning-range alone).
enum class ScrewOption { NotOffered, Offered, Correction };

// The design inputs [FREQUENCY [BANDWIDTH [DEPTH [ROD]]]], --decimal-separator
// C and the prototype (--poles N, --response butterworth|chebyshev, --ripple
// DB) on one command or subcommand, read by the same rules and floors
// everywhere. Create it before parsing; use it after.
class DesignArguments {
public:
    explicit DesignArguments(CLI::App& command, CorrectedOption corrected = CorrectedOption::NotOffered,
                             ScrewOption screws = ScrewOption::NotOffered, AsDrawnUse asDrawn = AsDrawnUse::OnlyCorrected);
    DesignArguments(const DesignArguments&) = delete;
    DesignArguments& operator=(const DesignArguments&) = delete;

    // The first --decimal-separator that cannot be used, if any.
    std::optional<UsageError> CheckSeparator() const;

    // Reads the numbers and runs the design as the window would. A usage
    // error comes before any arithmetic; otherwise the outcome holds either
    // the texts, verdict and record or the fault's error text.
    std::variant<UsageError, CalcOutcome> Run() const;

    // Run() for a subcommand that needs the computed record: a usage error
    // is reported on `err` as the main command reports it, a fault as the
    // N-pole design explains it (RefusalText), and the
    // frequency guard as "farrowick-calc: <verdict>" with kExitFault; each
    // yields its exit code instead of an outcome holding a record.
    std::variant<int, CalcOutcome> RunForRecord(std::ostream& err) const;

    // The separator of the printed texts ("." unless given).
    char Separator() const;

    // Whether any input or --decimal-separator was given.
    bool Given() const { return !numbers_.empty() || !separators_.empty(); }

    // True when --poles, --response or --ripple was given.
    bool NPole() const;

    // The first prototype option that cannot be used, if any.
    std::optional<UsageError> CheckPrototype() const;

    // Reads the numbers and the prototype and designs the N-pole filter; the
    // frequency goes through the entry's rule (a value not above 0 becomes
    // 0.00001). A refusal comes back in the design's validity.
    std::variant<UsageError, poles::PoleDesign> RunPoles() const;

    // The design for a subcommand: RunForRecord's record (poles::FromRecord)
    // without the prototype options, the N-pole design with them; with --corrected, its
    // dimensions corrected. A usage error, a fault, a refusal or a correction
    // that falls short of its targets is reported on `err` and yields its
    // exit code.
    std::variant<int, CalcDesign> RunForDesign(std::ostream& err) const;

    // Whether --corrected was given.
    bool Corrected() const { return corrected_; }

    // The screw options, checked against a layout of `rods` rods.
    std::variant<UsageError, ScrewRequest> ReadScrews(std::size_t rods) const;
    // The correction's grid (--grid MM, where offered; 0.01 mm unless given).
    std::variant<UsageError, correction::Grid> ReadGrid() const;
    // The model's calibration (--model-terms, where offered; static unless given).
    std::variant<UsageError, asdrawn::Calibration> ReadCalibration() const;
    // Whether --model-terms was given.
    bool ModelTermsGiven() const { return modelTerms_.has_value(); }

private:
    std::variant<int, CalcDesign> RunForDesignAsComputed(std::ostream& err) const;
    // The first input that is a number beyond the double range, if any.
    std::optional<UsageError> CheckComputedRange() const;

    bool corrected_ = false;
    std::vector<std::string> separators_;
    std::vector<std::string> numbers_;
    std::optional<std::string> poles_;
    std::optional<std::string> response_;
    std::optional<std::string> ripple_;
    ScrewOption screwOption_ = ScrewOption::NotOffered;
    std::optional<std::string> screwThread_;
    std::optional<std::string> screwDepth_;
    std::optional<std::string> screwDepths_;
    std::optional<std::string> tuningRange_;
    std::optional<std::string> screwGap_;
    bool noScrews_ = false;
    std::optional<std::string> grid_;
    std::optional<std::string> modelTerms_;
    AsDrawnUse asDrawn_ = AsDrawnUse::OnlyCorrected;
};

// The design with the correction's dimensions written in (calc/CalcCorrectCommand.cpp),
// its screws at their nominal depths unless the request sets them. A design
// the correction cannot bring to its targets is refused on `err`, each
// figure that falls short named, with kExitFault.
std::variant<int, CalcDesign> CorrectedDesign(CalcDesign chosen, char separator, const ScrewRequest& screws,
                                              correction::Grid grid, std::ostream& err);

// The one rule for every number on the command line, inputs and options
// alike: a plain decimal with "." and at least one mantissa digit, an
// optional exponent, nothing else (no hex, no "inf"). Names the option and
// the text when the text is not a number or lies beyond the extended range.
std::variant<UsageError, long double> ReadNumberOption(const std::string& option, const std::string& text);

// The calculator's arguments as CLI11 should see them: a negative number
// written as "-.5" stays a number rather than an unknown option, and an
// empty "--opt=" keeps its empty value. DesignArguments undoes the respelling
// in what it reports.
std::vector<std::string> SpellForParser(std::vector<std::string> arguments);

// An argument as the user typed it, SpellForParser's respelling undone.
std::string OriginalSpelling(const std::string& text);

}  // namespace farrowick::calc
