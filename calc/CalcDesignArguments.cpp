// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcDesignArguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>

#include "calc/CalcMessages.h"
#include "design/DesignInputs.h"
#include "design/DesignVerdict.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleText.h"
#include "numbers/FloatingPointError.h"
#include "numbers/NumberText.h"

namespace farrowick::calc {
namespace {

constexpr std::string_view kArgumentNames[] = {"FREQUENCY", "BANDWIDTH", "DEPTH", "ROD"};

// argv cannot hold a NUL, so this respelling of "-.5" cannot collide with a
// real argument; CLI11 takes "-0" followed by anything for a negative number.
constexpr std::string_view kNegativeMark{"-0\0", 3};


// The shortest decimal that reads back as the value ("0.01", "1").
std::string Shortest(long double value)
{
    char text[64];
    const std::to_chars_result end = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, end.ptr);
}

// A separator that could be read as part of a number would make the
// write-back read differently from what it wrote.
bool UsableSeparator(std::string_view value)
{
    if (value.size() != 1)
        return false;
    const char c = value[0];
    return c > ' ' && c < 0x7F && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != 'E' &&
           c != 'e';
}

// A whole decimal number with at least one mantissa digit. Overflow is not a
// usage error: it is left to the calculation to report, as the window does.
struct NumberArgument {
    Extended value = 0;  // compared with the floors in extended, as the window does
    bool overflows = false;
};

std::optional<NumberArgument> ReadNumber(std::string_view text)
{
    const std::string_view mantissa = text.substr(0, text.find_first_of("Ee"));
    if (std::none_of(mantissa.begin(), mantissa.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    try {
        const ParsedNumber parsed = ParseNumberText(text, '.');
        if (!parsed.complete)
            return std::nullopt;
        return NumberArgument{parsed.value, false};
    } catch (const FloatingPointError&) {
        return NumberArgument{0, true};
    }
}

// Stores the numbers in the inputs, or returns the first that cannot be used;
// an overflow is kept as the fault that the run then reports.
std::optional<UsageError> ReadInputs(const std::vector<std::string>& numbers, CalcInputs& inputs,
                                     std::optional<FloatingPointError>& fault)
{
    // The first that is not a number is named before any that are too many.
    const std::size_t read = std::min(numbers.size(), std::size(kArgumentNames));
    for (std::size_t i = 0; i < read; ++i) {
        const std::string text = OriginalSpelling(numbers[i]);
        const std::string name(kArgumentNames[i]);
        const std::optional<NumberArgument> number = ReadNumber(text);
        if (!number)
            return UsageError{name + " is not a decimal number: " + Quoted(text)};
        if (number->overflows) {
            if (!fault)
                fault.emplace(FloatingPointError::Kind::Overflow);
            continue;
        }
        const Extended value = number->value;
        switch (i) {
        case 0:
            inputs.frequencyText = WithoutFractionPadding(text, '.');
            break;
        case 1:
            if (value < kBandwidthFloor)
                return UsageError{name + " must be at least " + Shortest(kBandwidthFloor) + " MHz, got " + Quoted(text)};
            inputs.bandwidth = value;
            break;
        case 2:
            if (value < kBoxDepthFloor)
                return UsageError{name + " must be at least " + Shortest(kBoxDepthFloor) + " mm, got " + Quoted(text)};
            inputs.boxDepth = value;
            break;
        default:
            if (!(value > 0))
                return UsageError{name + " must be greater than 0 mm, got " + Quoted(text)};
            inputs.rodDiameter = value;
            break;
        }
    }
    if (numbers.size() > read) {
        return UsageError{"too many arguments, from " + Quoted(OriginalSpelling(numbers[read])) +
                          " on (at most FREQUENCY BANDWIDTH DEPTH ROD)"};
    }
    return std::nullopt;
}

}  // namespace

std::string OriginalSpelling(const std::string& text)
{
    if (std::string_view(text).starts_with(kNegativeMark))
        return "-" + text.substr(kNegativeMark.size());
    return text;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 if there is none.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = at + 1; i < at + length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

}  // namespace

std::string Quoted(std::string_view text)
{
    // A control byte or a stray one would reach the terminal raw: written as \n or \xff.
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t sequence = c >= 0x80 ? Utf8Length(text, i) : 0;
        if (sequence > 0) {
            quoted += text.substr(i, sequence);
            i += sequence;
            continue;
        }
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            constexpr char kHex[] = "0123456789abcdef";
            quoted += "\\x";
            quoted += kHex[c >> 4];
            quoted += kHex[c & 0xF];
        } else {
            quoted += static_cast<char>(c);
        }
        ++i;
    }
    quoted += '"';
    return quoted;
}

std::variant<UsageError, poles::LengthUnit> ReadUnits(std::string_view given)
{
    if (const std::optional<poles::LengthUnit> unit = poles::ParseLengthUnit(given))
        return *unit;
    return UsageError{"--units is mm or in, got " + Quoted(given)};
}

std::variant<UsageError, response::Conductor> ReadConductor(const std::string& text, PerfectMetal perfect)
{
    const std::string spelled = OriginalSpelling(text);
    const std::optional<response::Conductor> conductor = response::FindConductor(spelled);
    const bool allowed = perfect == PerfectMetal::Allowed;
    auto power = [](long double tenToThe) { return "1e" + std::to_string(std::lround(std::log10(tenToThe))); };
    if (conductor && (allowed || std::isfinite(conductor->conductivity)))
        return *conductor;
    return UsageError{std::string("--metal takes copper, brass, aluminium, silver") +
                      (allowed ? ", pec (the perfect conductor)" : "") + " or a conductivity from " +
                      power(response::kLeastConductivity) + " to " + power(response::kGreatestConductivity) +
                      " S/m" + (allowed ? "" : " (a built filter loses: not pec)") + ", got " + Quoted(spelled)};
}

int ReportUsageError(std::ostream& err, const UsageError& error)
{
    ReportLine(err, error.message, " (see --help)");
    return kExitUsage;
}

int ExitOfStep(std::ostream& err, const std::function<int()>& step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const geometry::GeometryError& error) {
        ReportLine(err, "the filter cannot be drawn: ", error.what());
    } catch (const std::exception& error) {
        ReportLine(err, error.what());
    }
    return kExitFault;
}

int ReportFault(std::ostream& err, const CalcOutcome& outcome)
{
    ReportLine(err, outcome.error.value_or(""));
    return kExitFault;
}

DesignArguments::DesignArguments(CLI::App& command, CorrectedOption corrected, ScrewOption screws, AsDrawnUse asDrawn)
    : screwOption_(screws), asDrawn_(asDrawn)
{
    if (corrected == CorrectedOption::Offered)
        command.add_flag("--corrected", corrected_,
                         "use the dimensions corrected against the filter as drawn (as farrowick-calc correct "
                         "gives them); exit 1, nothing written, where the correction falls short of its targets");
    command.add_option("--poles", poles_, "number of rods, 2 to 10 (default 4)")->type_name("N");
    command.add_option("--response", response_, "butterworth (default) or chebyshev")->type_name("NAME");
    command.add_option("--ripple", ripple_, "pass-band ripple of a Chebyshev response, 0.01 to 1 dB (default 0.1)")
        ->type_name("DB");
    command.add_option("--decimal-separator", separators_, "decimal separator of the printed texts")
        ->type_name("C")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    if (screws != ScrewOption::NotOffered) {
        command.add_option("--screw", screwThread_, "the tuning screws' thread, M3 to M8 or 4-40 to 1/4-20 (M6)")
            ->type_name("THREAD");
        command.add_option("--screw-depth", screwDepth_, "every tuning screw this far into the box, mm (0 flush)")
            ->type_name("MM");
        command.add_option("--screws", screwDepths_, "each rod's tuning screw depth, mm, one per rod: D1,D2,...")
            ->type_name("LIST");
        command.add_option("--screw-gap", screwGap_, "the least gap a screw may leave to its rod, mm (0.5)")
            ->type_name("MM");
        const char* out = screws == ScrewOption::Correction
                              ? "correct with the screws out (flush), as before the screws were modelled"
                              : "with --corrected: the correction with the screws out";
        command.add_flag("--no-screws", noScrews_, out);
        command.add_option("--tuning-range", tuningRange_,
                           "the range each screw must give its rod both ways, % of the centre (1)")
            ->type_name("PCT");
    }
    if (corrected == CorrectedOption::Offered || screws == ScrewOption::Correction)
        command.add_option("--grid", grid_,
                           screws == ScrewOption::Correction
                               ? "cut every corrected dimension to this step, mm (0.01; 0.005 for CNC work)"
                               : "with --corrected: the correction's grid, mm (0.01; 0.005 for CNC work)")
            ->type_name("MM");
    if (corrected == CorrectedOption::Offered || screws == ScrewOption::Correction)
        command.add_option("--model-terms", modelTerms_,
                           std::string(asDrawn == AsDrawnUse::Own || screws == ScrewOption::Correction ? "" : "with --corrected: ") +
                               "the as-drawn model's terms: static (default), dynamic (the open ends' dynamic "
                               "loading) or solver-fit (fitted to the field solver)")
            ->type_name("NAME");
    command
        .add_option("inputs", numbers_,
                    "centre frequency and bandwidth in MHz, box depth and rod diameter in mm "
                    "(defaults 435 8 19.05 9.52)")
        ->type_name("[FREQUENCY [BANDWIDTH [DEPTH [ROD]]]]");
}

std::optional<UsageError> DesignArguments::CheckSeparator() const
{
    for (const std::string& separator : separators_) {
        const std::string value = OriginalSpelling(separator);
        if (!UsableSeparator(value)) {
            return UsageError{"--decimal-separator takes one character that is not a digit, a sign, "
                              "a blank or E, got " + Quoted(value)};
        }
    }
    return std::nullopt;
}

char DesignArguments::Separator() const
{
    return separators_.empty() ? '.' : separators_.back()[0];
}

std::variant<UsageError, CalcOutcome> DesignArguments::Run() const
{
    if (std::optional<UsageError> error = CheckSeparator())
        return *std::move(error);
    CalcInputs inputs;
    std::optional<FloatingPointError> fault;
    if (std::optional<UsageError> error = ReadInputs(numbers_, inputs, fault))
        return *std::move(error);
    return fault ? FaultOutcome(*fault) : Calculate(inputs, Separator());
}

std::string RefusalText(const poles::PoleDesign& design)
{
    std::string text = design.validity.reasons.empty() ? std::string() : design.validity.reasons.front();
    if (design.fault && text.find(*design.fault) == std::string::npos)
        text += " (" + *design.fault + ")";
    return text;
}

std::variant<int, CalcOutcome> DesignArguments::RunForRecord(std::ostream& err) const
{
    std::variant<UsageError, CalcOutcome> run = Run();
    if (const UsageError* error = std::get_if<UsageError>(&run))
        return ReportUsageError(err, *error);
    CalcOutcome& outcome = std::get<CalcOutcome>(run);
    if (outcome.error) {
        // The window's fault alone says nothing of its cause: the N-pole
        // design, which meets the same fault, explains it.
        const std::variant<UsageError, poles::PoleDesign> explained = RunPoles();
        if (const poles::PoleDesign* design = std::get_if<poles::PoleDesign>(&explained); design && design->fault) {
            ReportLine(err, RefusalText(*design));
            return kExitFault;
        }
        return ReportFault(err, outcome);
    }
    if (!outcome.design) {
        ReportLine(err, outcome.verdict ? outcome.verdict->text : std::string());
        return kExitFault;
    }
    return std::move(outcome);
}

std::variant<UsageError, long double> ReadNumberOption(const std::string& option, const std::string& text)
{
    const std::optional<NumberArgument> number = ReadNumber(OriginalSpelling(text));
    if (!number)
        return UsageError{option + " is not a decimal number: " + Quoted(OriginalSpelling(text))};
    if (number->overflows)
        return UsageError{option + " is out of range: " + Quoted(OriginalSpelling(text))};
    return number->value;
}

bool DesignArguments::NPole() const
{
    return poles_ || response_ || ripple_;
}

std::optional<UsageError> DesignArguments::CheckPrototype() const
{
    if (poles_) {
        const std::string text = OriginalSpelling(*poles_);
        const bool digits = !text.empty() && text.size() <= 2 &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int n = digits ? std::stoi(text) : 0;
        if (n < poles::kMinPoles || n > poles::kMaxPoles)
            return UsageError{"--poles takes a whole number from 2 to 10, got " + Quoted(text)};
    }
    if (response_ && !poles::ParseResponse(OriginalSpelling(*response_)))
        return UsageError{"--response takes butterworth or chebyshev, got " + Quoted(OriginalSpelling(*response_))};
    if (ripple_) {
        const std::string text = OriginalSpelling(*ripple_);
        const std::optional<NumberArgument> number = ReadNumber(text);
        if (!number || number->overflows || !(number->value >= poles::kMinRippleDb) ||
            !(number->value <= poles::kMaxRippleDb))
            return UsageError{"--ripple takes a number of dB from 0.01 to 1, got " + Quoted(text)};
        if (!response_ || poles::ParseResponse(OriginalSpelling(*response_)) != poles::Response::Chebyshev)
            return UsageError{"--ripple needs --response chebyshev"};
    }
    return std::nullopt;
}

std::variant<UsageError, poles::PoleDesign> DesignArguments::RunPoles() const
{
    if (std::optional<UsageError> error = CheckSeparator())
        return *std::move(error);
    if (std::optional<UsageError> error = CheckPrototype())
        return *std::move(error);
    CalcInputs read;
    std::optional<FloatingPointError> fault;
    if (std::optional<UsageError> error = ReadInputs(numbers_, read, fault))
        return *std::move(error);
    poles::PoleInputs inputs;
    inputs.bandwidth = read.bandwidth;
    inputs.boxDepth = read.boxDepth;
    inputs.rodDiameter = read.rodDiameter;
    if (poles_)
        inputs.poles = std::stoi(OriginalSpelling(*poles_));
    if (response_)
        inputs.response = *poles::ParseResponse(OriginalSpelling(*response_));
    if (ripple_)
        inputs.rippleDb = ReadNumber(OriginalSpelling(*ripple_))->value;
    FilterDesign entry;
    try {
        if (fault)
            throw *fault;
        ApplyFrequencyText(entry, read.frequencyText, '.');
    } catch (const FloatingPointError& error) {
        poles::PoleDesign refused;
        refused.inputs = inputs;
        refused.fault = ReportText(error);
        refused.validity.reasons.push_back("the arithmetic failed: " + *refused.fault);
        return refused;
    }
    inputs.centreFrequency = entry.CentreFrequency;
    return poles::Design(inputs);
}

std::vector<std::string> DesignWarnings(const CalcDesign& chosen, char separator)
{
    const poles::PoleDesign& design = chosen.design;
    std::vector<std::string> warnings;
    // The window's prototype in the window's own words, as its templates say it.
    std::optional<std::string> reason;
    if (poles::WindowsPrototype(design.inputs)) {
        const Verdict verdict = JudgeDesign(design.fractionalBandwidth, design.rodDiameter, design.inputs.boxDepth);
        if (verdict.text.starts_with("Design is NOT VALID"))
            reason = verdict.text;
    } else if (design.validity.standing == poles::Standing::NotValid) {
        reason = design.validity.reasons.empty() ? "not valid" : design.validity.reasons.front();
    }
    if (reason)
        warnings.push_back(poles::NotValidWarning(*reason));
    if (design.validity.HasDimensions()) {
        if (std::optional<std::string> fitted = poles::FittedRodWarning(chosen.rodDiameterGiven, design.rodDiameter,
                                                                        design.inputs.boxDepth, separator))
            warnings.push_back(std::move(*fitted));
    }
    return warnings;
}

namespace {

std::string ThreadNames()
{
    std::string names;
    for (const geometry::ScrewThread& thread : geometry::ScrewThreads())
        names += (names.empty() ? "" : ", ") + std::string(thread.name);
    return names;
}

std::variant<UsageError, long double> ReadLength(const std::string& option, const std::string& text, bool zero)
{
    std::variant<UsageError, long double> read = ReadNumberOption(option, text);
    if (const long double* value = std::get_if<long double>(&read); value && !(zero ? *value >= 0 : *value > 0))
        return UsageError{option + (zero ? " takes 0 or more mm, got " : " takes a positive number of mm, got ") +
                          Quoted(OriginalSpelling(text))};
    return read;
}

}  // namespace

std::variant<UsageError, ScrewRequest> DesignArguments::ReadScrews(std::size_t rods) const
{
    ScrewRequest request;
    if (screwThread_) {
        const std::optional<geometry::ScrewThread> thread = geometry::FindScrewThread(OriginalSpelling(*screwThread_));
        if (!thread)
            return UsageError{"--screw takes " + ThreadNames() + ", got " + Quoted(OriginalSpelling(*screwThread_))};
        request.thread = std::string(thread->name);
    }
    if (screwDepth_ && screwDepths_)
        return UsageError{"--screw-depth sets every screw and --screws each: give one of them"};
    if (screwDepth_) {
        const auto depth = ReadLength("--screw-depth", *screwDepth_, true);
        if (const UsageError* error = std::get_if<UsageError>(&depth))
            return *error;
        request.depths = {std::get<long double>(depth)};
    }
    if (screwDepths_) {
        std::string list = OriginalSpelling(*screwDepths_);
        std::size_t from = 0;
        while (from <= list.size()) {
            const std::size_t comma = std::min(list.find(',', from), list.size());
            const auto depth = ReadLength("--screws", list.substr(from, comma - from), true);
            if (const UsageError* error = std::get_if<UsageError>(&depth))
                return *error;
            request.depths.push_back(std::get<long double>(depth));
            from = comma + 1;
        }
        if (request.depths.size() != rods)
            return UsageError{"--screws takes one depth per rod (" + std::to_string(rods) + "), got " +
                              std::to_string(request.depths.size())};
    }
    if (screwGap_) {
        const auto gap = ReadLength("--screw-gap", *screwGap_, false);
        if (const UsageError* error = std::get_if<UsageError>(&gap))
            return *error;
        request.minimumGap = std::get<long double>(gap);
    }
    if (tuningRange_) {
        const auto pct = ReadNumberOption("--tuning-range", *tuningRange_);
        const long double* value = std::get_if<long double>(&pct);
        if (!value || !(*value > 0) || !(*value <= 10))
            return UsageError{"--tuning-range takes a share of the centre above 0 and up to 10 %, got " +
                              Quoted(OriginalSpelling(*tuningRange_))};
        request.tuningRangePct = static_cast<double>(*value);
    }
    request.none = noScrews_;
    if (request.none && (request.Explicit() || request.tuningRangePct))
        return UsageError{"--no-screws leaves the screws out: it takes no depth or tuning range"};
    if (request.tuningRangePct && request.Explicit())
        return UsageError{"--tuning-range chooses the screws' depths, which --screw-depth or --screws give: give one"};
    if (screwOption_ == ScrewOption::Offered && !corrected_ && (request.none || request.tuningRangePct))
        return UsageError{std::string(request.none ? "--no-screws" : "--tuning-range") +
                          " is the correction's, and goes with --corrected"};
    return request;
}

std::variant<UsageError, correction::Grid> DesignArguments::ReadGrid() const
{
    if (!grid_)
        return correction::kBuildersGrid;
    const std::string given = OriginalSpelling(*grid_);
    const auto step = ReadNumberOption("--grid", given);
    const long double* value = std::get_if<long double>(&step);
    const std::optional<correction::Grid> grid = value ? correction::GridOf(*value) : std::nullopt;
    if (!grid)
        return UsageError{"--grid takes a step in mm from 0.001 to 0.1 that a millimetre holds a whole number of "
                          "times (0.005, 0.01, 0.02, 0.025 ...), not " + Quoted(given)};
    if (!corrected_ && screwOption_ != ScrewOption::Correction)
        return UsageError{"--grid is the correction's, and goes with --corrected"};
    return *grid;
}

std::variant<UsageError, asdrawn::Calibration> ReadModelTerms(std::string_view given)
{
    for (const ModelTerms& terms : kModelTerms)
        if (given == terms.name)
            return terms.calibration;
    return UsageError{"--model-terms takes static, dynamic or solver-fit, not " + Quoted(given)};
}

std::string ModelTermsName(const asdrawn::Calibration& calibration)
{
    for (const ModelTerms& terms : kModelTerms)
        if (calibration == terms.calibration)
            return terms.name;
    return "fitted";
}

std::variant<UsageError, asdrawn::Calibration> DesignArguments::ReadCalibration() const
{
    if (!modelTerms_)
        return asdrawn::kStaticModel;
    std::variant<UsageError, asdrawn::Calibration> read = ReadModelTerms(OriginalSpelling(*modelTerms_));
    if (std::holds_alternative<UsageError>(read))
        return read;
    if (!corrected_ && screwOption_ != ScrewOption::Correction && asDrawn_ != AsDrawnUse::Own)
        return UsageError{"--model-terms is the as-drawn model's, and goes with --corrected"};
    return read;
}

void WarnOfDesign(const CalcDesign& chosen, char decimalSeparator, std::ostream& err)
{
    for (const std::string& warning : DesignWarnings(chosen, decimalSeparator))
        ReportLine(err, "warning: ", warning, ".");
}

std::variant<int, CalcDesign> DesignArguments::RunForDesign(std::ostream& err) const
{
    // The screws are read before the design runs, so that a usage error is
    // never hidden behind a fault; the rods are the prototype's.
    ScrewRequest request;
    if (screwOption_ != ScrewOption::NotOffered && !CheckPrototype()) {
        const std::size_t rods = poles_ ? static_cast<std::size_t>(std::stoi(OriginalSpelling(*poles_))) : 4;
        std::variant<UsageError, ScrewRequest> screws = ReadScrews(rods);
        if (const UsageError* error = std::get_if<UsageError>(&screws))
            return ReportUsageError(err, *error);
        request = std::get<ScrewRequest>(std::move(screws));
    }
    const std::variant<UsageError, correction::Grid> grid = ReadGrid();
    if (const UsageError* error = std::get_if<UsageError>(&grid))
        return ReportUsageError(err, *error);
    const std::variant<UsageError, asdrawn::Calibration> calibration = ReadCalibration();
    if (const UsageError* error = std::get_if<UsageError>(&calibration))
        return ReportUsageError(err, *error);
    std::variant<int, CalcDesign> run = RunForDesignAsComputed(err);
    CalcDesign* chosen = std::get_if<CalcDesign>(&run);
    if (!chosen)
        return run;
    chosen->calibration = std::get<asdrawn::Calibration>(calibration);
    if (corrected_)
        return CorrectedDesign(*chosen, Separator(), request, std::get<correction::Grid>(grid), err);
    if (request.Explicit())
        chosen->screws = request.Setting();
    return run;
}

std::optional<UsageError> DesignArguments::CheckComputedRange() const
{
    for (std::size_t i = 0; i < std::min(numbers_.size(), std::size(kArgumentNames)); ++i) {
        const std::string text = OriginalSpelling(numbers_[i]);
        const std::optional<NumberArgument> number = ReadNumber(text);
        if (!number)
            continue;
        const double value = static_cast<double>(number->value);
        if (number->overflows || !std::isfinite(value) || (value == 0 && number->value != 0))
            return UsageError{std::string(kArgumentNames[i]) + " is out of range: " + Quoted(text) +
                              " (the subcommands compute from 2.3e-308 to 1.8e308)"};
    }
    return std::nullopt;
}

std::variant<int, CalcDesign> DesignArguments::RunForDesignAsComputed(std::ostream& err) const
{
    // The curves, files and models beyond the design are in double: a
    // number beyond it would come out as infinity or zero.
    if (std::optional<UsageError> error = CheckComputedRange())
        return ReportUsageError(err, *error);
    CalcDesign calc;
    if (!NPole()) {
        std::variant<int, CalcOutcome> run = RunForRecord(err);
        if (const int* code = std::get_if<int>(&run))
            return *code;
        const CalcOutcome& outcome = std::get<CalcOutcome>(run);
        calc.rodDiameterGiven = outcome.rodDiameterGiven;
        calc.design = poles::FromRecord(*outcome.design);
        return calc;
    }
    std::variant<UsageError, poles::PoleDesign> run = RunPoles();
    if (const UsageError* error = std::get_if<UsageError>(&run))
        return ReportUsageError(err, *error);
    calc.design = std::get<poles::PoleDesign>(std::move(run));
    const poles::PoleDesign& pd = calc.design;
    calc.rodDiameterGiven = pd.inputs.rodDiameter;
    if (!pd.validity.HasDimensions()) {
        ReportLine(err, RefusalText(pd));
        return kExitFault;
    }
    return calc;
}

std::vector<std::string> SpellForParser(std::vector<std::string> arguments)
{
    std::vector<std::string> spelled;
    spelled.reserve(arguments.size() + 1);
    auto argument = arguments.begin();
    bool value = false;  // the argument is the value of --decimal-separator
    for (; argument != arguments.end() && (value || *argument != "--"); ++argument) {
        if (value) {
            spelled.push_back(std::move(*argument));
            value = false;
        } else if (argument->starts_with("-.")) {
            spelled.push_back(std::string(kNegativeMark) + argument->substr(1));
        } else if (*argument == "--decimal-separator=") {
            spelled.push_back("--decimal-separator");
            spelled.emplace_back();
        } else {
            value = *argument == "--decimal-separator";
            spelled.push_back(std::move(*argument));
        }
    }
    spelled.insert(spelled.end(), std::make_move_iterator(argument), std::make_move_iterator(arguments.end()));
    return spelled;
}

}  // namespace farrowick::calc
