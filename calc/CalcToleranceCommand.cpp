// SPDX-License-Identifier: GPL-3.0-or-later
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "builtfilter/Tolerance.h"
#include "calc/CalcBuiltFilter.h"
#include "calc/CalcBuiltPlots.h"
#include "calc/CalcMessages.h"
#include "calc/CalcOutputs.h"
#include "calc/CalcSubcommands.h"
#include "numbers/FixedText.h"

namespace farrowick::calc {
namespace {

using Json = nlohmann::ordered_json;
using namespace farrowick::builtfilter;

constexpr const char* kDescription =
    "Cuts the design many times within its tolerance: a Monte Carlo run of the\n"
    "filter as drawn, every dimension the builder cuts drawn within its\n"
    "tolerance, the yield before and after tuning and each dimension's share.";

// The figures quoted in this text are typed by hand and repeat values used further down: the 2 dB
// under the prototype and the 0.01 mm step are both set in Run. Change text and code together, or
// the help will contradict the run.
constexpr const char* kFooter =
    "Each sample cuts every rod's length, each spacing, both end clearances, both\n"
    "taps' heights, the box's depth, the rod stock's diameter and each tuning\n"
    "screw's depth (where the design has them in) off by its own error: uniform\n"
    "within the tolerance, or normal with the tolerance as 3 sigma.\n"
    "Its figures come from the lossless as-drawn model: the centre (geometric\n"
    "mean of the -3 dB edges), the -3 dB width and the worst return loss over\n"
    "F +- 0.8 B. Tuning brings each rod back to its own resonance in the drawing\n"
    "(a rod alone, cot(beta l) = omega C Z, by its open end's capacitance), as\n"
    "far as its screw reaches: out to flush and in to the minimum gap short of\n"
    "the rod (--screw-gap, 0.5 mm); where the layout has its screws out (an M6\n"
    "screw taken flush) they only lower a rod. With --corrected the screws stand\n"
    "at the correction's nominal depths; --screw-depth and --screws set them. A\n"
    "filter that passes as cut is left alone.\n"
    "A filter passes with at least --return-loss DB (default 2 dB under the\n"
    "prototype's own worst return loss in F +- 0.8 B). The yield is the share of\n"
    "all samples that pass, before and after tuning; percentiles are p5, p50 and\n"
    "p95 (linear between order statistics). Each dimension's share of the\n"
    "variance is the square of its correlation with the figure: the part of the\n"
    "variance it explains alone, to first order. The linear estimate of the\n"
    "centre's spread (each dimension's sensitivity, by central differences of\n"
    "0.01 mm, times its sigma, root sum of squares) is printed beside it.\n"
    "\n"
    "Reproducible: sample i draws from a SplitMix64 stream started from (--seed,\n"
    "i), so the same seed gives the same figures on any machine and any\n"
    "--threads. --plot draws the histograms of the centre and of the worst\n"
    "return loss before and after tuning (.png, .svg or .pdf).\n"
    "\n"
    "Exit status: 0 done, 1 the design faults or cannot be laid out, or a file\n"
    "cannot be written, 2 for a usage error.";

// The options as typed. Numbers stay text until OptionsOf reads them, so that a bad one can be
// reported with its option's name, and an empty optional tells "not given" apart from a typed
// value that equals the default.
struct ToleranceArguments {
    bool json = false;
    std::optional<std::string> plot;
    std::optional<std::string> all, lengths, spacings, taps;
    std::optional<std::string> samples, seed, threads, returnLoss;
    std::string distribution = "uniform";
};

// Leaves value untouched when the option was not given, so whatever the caller put there
// beforehand is the default. Otherwise 0 and 10 mm are the bounds handed on for the reading.
std::optional<UsageError> ReadTolerance(const std::optional<std::string>& text, const std::string& option,
                                        long double& value)
{
    if (!text)
        return std::nullopt;
    return ReadBoundedOption(option, *text, 0, 10, value);
}

// Reads a count as a long double, with the same rule as ReadTolerance: no text, no change. The
// caller can cast the value to an integer afterwards because both the range and the wholeness are
// checked here.
std::optional<UsageError> ReadCount(const std::optional<std::string>& text, const std::string& option, long double low,
                                    long double high, long double& value)
{
    if (!text)
        return std::nullopt;
    if (std::optional<UsageError> error = ReadBoundedOption(option, *text, low, high, value))
        return error;
    // A value with a fraction differs from its floor: 2.5 floors to 2 and is refused, 250 stays
    // 250 and passes. A cast alone would silently turn 2.5 samples into 2.
    if (value != std::floor(value))
        return UsageError{option + " takes a whole number, got " + Quoted(OriginalSpelling(*text))};
    return std::nullopt;
}

// The options into the run's, or the first that cannot be used.
std::optional<UsageError> OptionsOf(const ToleranceArguments& a, ToleranceOptions& options, bool& returnLossGiven)
{
    // Starts from the options' own default for lengths, so without --tolerance that one default is
    // spread over all four groups by the assignment below.
    long double all = options.tolerances.lengthsMm;
    if (std::optional<UsageError> error = ReadTolerance(a.all, "--tolerance", all))
        return error;
    // The general tolerance must be set before the single ones are read, since this overwrites all
    // four. With --tolerance 0.1 and --tolerance-taps 0.02 the result is 0.1 for lengths, spacings
    // and the rest, and 0.02 for the taps. The depth, the rod diameter and the screws have no
    // option of their own and keep the general value.
    options.tolerances = {all, all, all, all};
    // Each row carries a pointer to the field it fills, so the reading writes straight into
    // options, and a row without text leaves the general tolerance standing.
    for (const auto& [text, option, value] :
         {std::tuple{a.lengths, "--tolerance-lengths", &options.tolerances.lengthsMm},
          std::tuple{a.spacings, "--tolerance-spacings", &options.tolerances.spacingsMm},
          std::tuple{a.taps, "--tolerance-taps", &options.tolerances.tapsMm}}) {
        if (std::optional<UsageError> error = ReadTolerance(text, option, *value))
            return error;
    }
    // The defaults for options not given. Zero threads stands for "not given" and cannot be typed,
    // because the range below starts at 1; the help promises every core in that case.
    long double samples = 1000, seed = 1, threads = 0;
    if (std::optional<UsageError> error = ReadCount(a.samples, "--samples", 1, 100000, samples))
        return error;
    // The upper bound is 2^53 - 1. Up to there each whole number has an exact double, so the seed
    // printed is the seed typed even where long double is no wider than double.
    if (std::optional<UsageError> error = ReadCount(a.seed, "--seed", 0, 9007199254740991.0L, seed))
        return error;
    if (std::optional<UsageError> error = ReadCount(a.threads, "--threads", 1, 1024, threads))
        return error;
    // These casts drop nothing: ReadCount has refused fractions and values outside the ranges
    // above, and the defaults are whole.
    options.samples = static_cast<std::size_t>(samples);
    options.seed = static_cast<std::uint64_t>(seed);
    options.threads = static_cast<unsigned>(threads);
    // The default for this limit depends on the design, which has not been worked out yet. The
    // flag tells Run whether it still has to fill the limit in.
    returnLossGiven = a.returnLoss.has_value();
    if (a.returnLoss) {
        if (std::optional<UsageError> error = ReadBoundedOption("--return-loss", *a.returnLoss, 0, 100,
                                                                options.requiredReturnLossDb))
            return error;
    }
    // The spelling must match exactly, so "Normal" is refused. After this check anything other
    // than "normal" can only be "uniform", which the choice below relies on.
    if (a.distribution != "uniform" && a.distribution != "normal")
        return UsageError{"--distribution takes uniform or normal, got " + Quoted(a.distribution)};
    options.distribution = a.distribution == "normal" ? Distribution::Normal : Distribution::Uniform;
    if (a.plot) {
        // Asked before any sample is run, so that an unusable plot name does not cost the user a
        // long simulation. The first argument is empty because this command has no output file
        // option.
        if (std::optional<std::string> problem = OutputAndPlotProblem(std::nullopt, a.plot))
            return UsageError{*problem};
    }
    return std::nullopt;
}

Json PercentilesJson(const Percentiles& p)
{
    return {{"p5", static_cast<double>(p.p5)}, {"p50", static_cast<double>(p.p50)}, {"p95", static_cast<double>(p.p95)}};
}

// A missing figure becomes null instead of being left out, so a reader of the JSON finds the same
// keys in every report.
Json OptionalJson(const std::optional<long double>& value)
{
    return value ? Json(static_cast<double>(*value)) : Json(nullptr);
}

// Builds the report in the order of the statements, because ordered_json keeps keys as they were
// inserted; moving a line moves its key in the output. The long double figures are narrowed to
// double, the type the library stores numbers in.
std::string JsonText(const ToleranceResult& r, const ToleranceOptions& o, long double linearMHz)
{
    Json out;
    out["samples"] = r.samples;
    out["seed"] = r.seed;
    out["distribution"] = o.distribution == Distribution::Normal ? "normal" : "uniform";
    out["tolerancesMm"] = {{"lengths", static_cast<double>(o.tolerances.lengthsMm)},
                           {"spacings", static_cast<double>(o.tolerances.spacingsMm)},
                           {"taps", static_cast<double>(o.tolerances.tapsMm)},
                           {"depthDiameterAndScrews", static_cast<double>(o.tolerances.otherMm)}};
    out["requiredReturnLossDb"] = static_cast<double>(o.requiredReturnLossDb);
    out["nominal"] = {{"centreMHz", OptionalJson(r.nominal.centreMHz)},
                      {"widthMHz", OptionalJson(r.nominal.WidthMHz())},
                      {"worstReturnLossDb", static_cast<double>(r.nominal.worstReturnLossDb)}};
    // Yields and shares stay fractions here, while the table shows percentages: 0.873 in the JSON
    // is "87.3 %" in the table.
    out["yieldBefore"] = static_cast<double>(r.yieldBefore);
    out["yieldAfter"] = static_cast<double>(r.yieldAfter);
    out["tunable"] = static_cast<double>(r.tunableFraction);
    out["centreMHz"] = PercentilesJson(r.centreMHz);
    out["widthMHz"] = PercentilesJson(r.widthMHz);
    out["worstReturnLossDb"] = PercentilesJson(r.worstReturnLossDb);
    out["tunedReturnLossDb"] = PercentilesJson(r.tunedReturnLossDb);
    out["centreSpreadMHz"] = static_cast<double>(r.centreSpreadMHz);
    out["linearCentreSpreadMHz"] = static_cast<double>(linearMHz);
    // Created as objects explicitly, because a default Json is null: with no shares the report
    // then shows {} and not null. The dimension's name is the key in both, so names must differ or
    // a later share replaces an earlier one.
    Json centre = Json::object(), returnLoss = Json::object();
    for (const VarianceShare& share : r.shares) {
        centre[share.dimension] = static_cast<double>(share.centre);
        returnLoss[share.dimension] = static_cast<double>(share.returnLoss);
    }
    out["varianceShares"] = centre;
    out["returnLossVarianceShares"] = returnLoss;
    return out.dump(2) + '\n';
}

std::string PercentText(long double fraction, char sep)
{
    return Fixed(100 * fraction, 1, sep) + " %";
}

// Puts the median first and the outer percentiles in brackets, for example "100.000 (p5 99.900,
// p95 100.100)" with three decimals.
std::string RangeText(const Percentiles& p, int decimals, char sep)
{
    return Fixed(p.p50, decimals, sep) + " (p5 " + Fixed(p.p5, decimals, sep) + ", p95 " + Fixed(p.p95, decimals, sep) + ")";
}

std::string TableText(const ToleranceResult& r, const ToleranceOptions& o, long double linearMHz, char sep)
{
    std::ostringstream out;
    const Tolerances& t = o.tolerances;
    out << "Tolerance of the filter as cut: " << r.samples << " samples, seed " << r.seed << ", "
        << (o.distribution == Distribution::Normal ? "normal (tolerance = 3 sigma)" : "uniform") << "\n";
    out << "Tolerances (mm): lengths \u00b1" << Fixed(t.lengthsMm, 3, sep) << ", spacings \u00b1" << Fixed(t.spacingsMm, 3, sep)
        << ", taps \u00b1" << Fixed(t.tapsMm, 3, sep) << ", depth, rod diameter and screws \u00b1" << Fixed(t.otherMm, 3, sep)
        << "\n";
    // The drawn filter may have no centre to report, so the optional is tested before it is read;
    // the return loss beside it is a plain number and needs no test.
    out << "As drawn: centre " << (r.nominal.centreMHz ? Fixed(*r.nominal.centreMHz, 3, sep) + " MHz" : "none")
        << ", worst return loss " << Fixed(r.nominal.worstReturnLossDb, 2, sep) << " dB in F \u00b1 0.8 B\n\n";
    out << "Of filters cut so, " << PercentText(r.yieldAfter, sep) << " reach at least "
        << Fixed(o.requiredReturnLossDb, 1, sep) << " dB return loss after tuning within the screws' range; "
        << PercentText(r.yieldBefore, sep) << " without tuning (" << PercentText(r.tunableFraction, sep)
        << " can be tuned).\n\n";
    // The labels of these four lines are padded by hand to 29 characters so that the figures line
    // up. A changed label needs its spaces counted again.
    out << "Centre, MHz:                 " << RangeText(r.centreMHz, 3, sep) << "; spread " << Fixed(r.centreSpreadMHz, 4, sep)
        << " (linear estimate " << Fixed(linearMHz, 4, sep) << ")\n";
    out << "-3 dB width, MHz:            " << RangeText(r.widthMHz, 3, sep) << "\n";
    out << "Worst return loss, dB:       " << RangeText(r.worstReturnLossDb, 2, sep) << "\n";
    out << "  after tuning, dB:          " << RangeText(r.tunedReturnLossDb, 2, sep) << "\n\n";
    out << "Share of the variance (cut most carefully what leads):\n";
    out << "  dimension                centre   return loss\n";
    for (const VarianceShare& share : r.shares) {
        std::string name = share.dimension;
        // Pads the name to 22 characters. Taking the larger of the two sizes keeps a longer name
        // whole, where a plain resize to 22 would cut it.
        name.resize(std::max<std::size_t>(name.size(), 22), ' ');
        std::string centre = Fixed(100 * share.centre, 1, sep) + " %";
        // Right-aligns the percentage in 7 characters: "5.0 %" has 5 and gets two spaces, "100.0
        // %" has 7 and gets none. The comparison comes first because the sizes are unsigned, and 7
        // minus a larger size would wrap round to a huge count.
        centre.insert(0, centre.size() < 7 ? 7 - centre.size() : 0, ' ');
        out << "  " << name << centre << "   " << Fixed(100 * share.returnLoss, 1, sep) << " %\n";
    }
    return out.str();
}

// Checks the options before the design is worked out, so a mistyped option ends the run at once
// with a usage error. The sampling itself waits inside report, which PrintReport is given to call.
int Run(const DesignArguments& arguments, const ToleranceArguments& a, CalcStreams streams)
{
    ToleranceOptions options;
    bool returnLossGiven = false;
    if (std::optional<UsageError> error = OptionsOf(a, options, returnLossGiven))
        return ReportUsageError(streams.err, *error);
    // Holds either the exit code of a design that cannot be used, which is returned unchanged, or
    // the built design. It must live to the end of Run, since built and both closures below refer
    // into it.
    std::variant<int, BuiltInput> input = BuiltInputOf(arguments, streams.err);
    if (const int* code = std::get_if<int>(&input))
        return *code;
    const BuiltInput& built = std::get<BuiltInput>(input);
    // Fills in the limit that OptionsOf left open. A prototype with 20 dB gives 18; one with 1.5
    // dB would give -0.5 and is held at 0.
    if (!returnLossGiven)
        options.requiredReturnLossDb = std::max(0.0L, PrototypeWorstReturnLossDb(built.design) - 2);
    options.minimumScrewGapMm = built.minimumScrewGapMm;
    const char sep = arguments.Separator();
    // Declared outside the closures because report fills it and plot draws from it. The plot
    // therefore needs report to have run first, or it would draw an empty result.
    ToleranceResult result;
    auto report = [&] {
        {
            // The inner block ends the progress display before the text is made. The callback
            // refers to progress, so it can be called only while this block lasts.
            CountProgress progress(streams.err, "tolerance", options.samples);
            options.progress = [&progress](std::size_t done) { progress.Update(done); };
            result = RunTolerance(built.design, built.geometry, options);
        }
        const long double linear = LinearCentreSpread(built.design, built.geometry, options, 0.01L);
        return a.json ? JsonText(result, options, linear) : TableText(result, options, linear, sep);
    };
    // Stays an empty function when no plot was asked for, which is how PrintReport can tell that
    // there is nothing to draw.
    std::function<std::optional<std::string>()> plot;
    if (a.plot)
        plot = [&] { return SaveTolerancePlot(*a.plot, built.design, result, options); };
    return PrintReport(streams, report, plot);
}

}  // namespace

Subcommand AddToleranceCommand(CLI::App& calculator)
{
    CLI::App& command = NewSubcommand(calculator, "tolerance", kDescription);
    command.footer(kFooter);
    // CLI11 binds options to these fields by reference and fills them only when it parses, after
    // this function has returned. The objects therefore live on the heap, and the returned closure
    // shares their ownership to keep them in place until the run.
    auto design = std::make_shared<DesignArguments>(command, CorrectedOption::Offered, ScrewOption::Offered);
    auto a = std::make_shared<ToleranceArguments>();
    command.add_option("--tolerance", a->all, "every dimension's tolerance, mm (default 0.05)")->type_name("MM");
    command.add_option("--tolerance-lengths", a->lengths, "the rods' lengths' alone, mm")->type_name("MM");
    command.add_option("--tolerance-spacings", a->spacings, "the spacings' and end clearances' alone, mm")->type_name("MM");
    command.add_option("--tolerance-taps", a->taps, "the taps' heights' alone, mm")->type_name("MM");
    command.add_option("--distribution", a->distribution, "uniform (default) or normal (the tolerance as 3 sigma)")
        ->type_name("NAME");
    // The defaults named in these help texts are only words. The 1000 samples and seed 1 are set
    // in OptionsOf, so a new default has to be changed in both places.
    command.add_option("--samples", a->samples, "how many filters, 1 to 100000 (default 1000)")->type_name("N");
    command.add_option("--seed", a->seed, "the random numbers' seed (default 1)")->type_name("N");
    command.add_option("--threads", a->threads, "threads to spread the samples over (default every core)")->type_name("N");
    command.add_option("--return-loss", a->returnLoss,
                       "the return loss a filter must reach, dB (default 2 dB under the prototype's)")
        ->type_name("DB");
    command.add_flag("--json", a->json, "print JSON instead of the table");
    command.add_option("--plot", a->plot, "draw the histograms into FILE (.png, .svg or .pdf)")->type_name("FILE");
    return {&command, [design, a](CalcStreams streams) { return Run(*design, *a, streams); }};
}

}  // namespace farrowick::calc
