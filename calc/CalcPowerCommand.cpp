// SPDX-License-Identifier: GPL-3.0-or-later
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "builtfilter/Power.h"
#include "calc/CalcBuiltFilter.h"
#include "calc/CalcBuiltPlots.h"
#include "calc/CalcMessages.h"
#include "calc/CalcOutputs.h"
#include "calc/CalcSubcommands.h"

namespace farrowick::calc {
namespace {

using Json = nlohmann::ordered_json;
using namespace farrowick::builtfilter;

constexpr const char* kDescription =
    "Finds the power the design takes before the air in its gaps breaks down\n"
    "or its rods run too hot: each rod's open-end voltage and the field in its\n"
    "gap at 1 W, the loss in each rod and the box, and the input power at which\n"
    "the air breaks down or the hottest rod reaches the allowed rise.";

// The defaults quoted here are plain text. The safety factor's 2 is set in OptionsOf and the rise
// comes from kDefaultAllowedRiseK, so a change to either needs the words changed here and in the
// option help below.
constexpr const char* kFooter =
    "The as-drawn network (with the rods' metal's loss) is driven with 1 W from a\n"
    "matched source, the output matched, across the design's -3 dB band. Each\n"
    "rod's peak voltage at its open end, and the field in the gap to its screw's\n"
    "face (to the wall with the screws out): V / g times the enhancement of the\n"
    "end's edge, taken as rounded to a quarter of the rod's radius: a cylinder\n"
    "of that radius facing a plane,\n"
    "E = V s / (rho g acosh(h / rho)), h = g + rho, s = sqrt(h^2 - rho^2),\n"
    "times its ratio to the peak surface field of a body-of-revolution solve of\n"
    "the rod's end in a coaxial shell for its impedance (and, with a screw in,\n"
    "of the rod's end and the screw's face, the larger), tabulated from\n"
    "scripts/asdrawn-end-field.py.\n"
    "Air breaks down at 3 MV/m at sea level, in proportion to the pressure at\n"
    "--altitude (the standard atmosphere); the power limits are breakdown's\n"
    "divided by --safety-factor (default 2, on the power). A continuous\n"
    "carrier's peak is its envelope, so breakdown bounds both the continuous and\n"
    "the peak envelope power. The loss in each rod and in the box (covers and\n"
    "walls) at the design frequency is by Wheeler's rule for each conductor\n"
    "receded alone (--rod-metal, --box-metal). The continuous power is also\n"
    "bounded by the heat: each rod's loss flows along the solid rod to the wall\n"
    "it is shorted to, so its open end rises by (the loss's moment about the\n"
    "shorted end) / (k pi r^2), k the rod metal's thermal conductivity; the limit\n"
    "is where the hottest rod rises by --allowed-rise (default 40 K; conduction\n"
    "alone, so a real rod, cooled by the air, runs cooler). The table says which\n"
    "limit binds; the peak envelope limit is breakdown's alone, the heat\n"
    "following the mean power. The stored energy is checked\n"
    "against the group delay: for the network without loss it equals the\n"
    "incident power times |S11|^2 tau11 + |S21|^2 tau21.\n"
    "\n"
    "--plot draws each rod's voltage and field along the band.\n"
    "\n"
    "Exit status: 0 done, 1 the design faults or a file cannot be written, 2 for\n"
    "a usage error.";

// What the command line gave, still as text: OptionsOf reads and checks it later, so a bad number
// gets the calculator's own usage error. An empty optional means the option was not given, which
// for `power` also decides whether a margin is printed.
struct PowerArguments {
    bool json = false;
    std::optional<std::string> plot;
    std::string box = "aluminium", rods = "copper";
    std::optional<std::string> altitude, safety, power, rise;
};

// Returns the first problem found, or nothing once `o` and `power` are ready. The metals are
// written into `o` at once and the numbers only at the end, so after an error `o` is half filled
// and must not be used.
std::optional<UsageError> OptionsOf(const PowerArguments& a, PowerOptions& o, std::optional<long double>& power)
{
    if (std::optional<UsageError> error = ReadMetalOption("--box-metal", a.box, o.box))
        return error;
    if (std::optional<UsageError> error = ReadMetalOption("--rod-metal", a.rods, o.rods))
        return error;
    // The defaults stand unless an option overwrites them. Values are read as long double and
    // narrowed to double together below, after all of them have passed.
    long double altitude = 0, safety = 2, watts = 0, rise = kDefaultAllowedRiseK;
    if (a.altitude) {
        // The range begins below zero so that places under sea level can be given.
        if (std::optional<UsageError> error = ReadBoundedOption("--altitude", *a.altitude, -500, 10000, altitude))
            return error;
    }
    if (a.safety) {
        // The limits are divided by this factor, so a value under 1 would put them above the
        // breakdown power itself; 1 means no reserve.
        if (std::optional<UsageError> error = ReadBoundedOption("--safety-factor", *a.safety, 1, 1000, safety))
            return error;
    }
    if (a.rise) {
        if (std::optional<UsageError> error = ReadBoundedOption("--allowed-rise", *a.rise, 1, 500, rise))
            return error;
    }
    if (a.power) {
        if (std::optional<UsageError> error = ReadBoundedOption("--power", *a.power, 0, 1e9, watts))
            return error;
        // The range above starts at 0, and this test turns 0 itself away. The negated form would
        // also refuse a NaN.
        if (!(watts > 0))
            return UsageError{"--power must be greater than 0 W, got " + Quoted(OriginalSpelling(*a.power))};
        // Assigned only here, so `power` stays empty without --power and both outputs leave the
        // margin out.
        power = watts;
    }
    o.altitudeM = static_cast<double>(altitude);
    o.safetyFactor = static_cast<double>(safety);
    o.allowedRiseK = static_cast<double>(rise);
    if (a.plot) {
        // The command has no -o, so the shared check gets no output name and looks only at the
        // chart's.
        if (std::optional<std::string> problem = OutputAndPlotProblem(std::nullopt, a.plot))
            return UsageError{*problem};
    }
    return std::nullopt;
}

const char* LimitName(PowerLimit limit)
{
    // Whatever is not Heating reads as breakdown, so another PowerLimit value would need a case of
    // its own here and in TableText.
    return limit == PowerLimit::Heating ? "heating" : "breakdown";
}

// The values are plain JSON numbers in the units their keys name, unrounded and without the
// table's decimal separator.
std::string JsonText(const PowerResult& r, const PowerOptions& o, const std::optional<long double>& power)
{
    Json out;
    out["boxMetal"] = o.box.name;
    out["rodMetal"] = o.rods.name;
    out["altitudeM"] = o.altitudeM;
    out["safetyFactor"] = o.safetyFactor;
    out["allowedRiseK"] = o.allowedRiseK;
    out["breakdownFieldVPerM"] = r.breakdownFieldVPerM;
    out["breakdownPowerW"] = r.breakdownPowerW;
    // JSON has no infinity. A heating limit that is not finite becomes null, the counterpart of
    // the table's "no limit".
    out["heatingPowerW"] = std::isfinite(r.heatingPowerW) ? Json(r.heatingPowerW) : Json(nullptr);
    out["continuousLimit"] = LimitName(r.continuousLimit);
    out["maxPowerW"] = r.maxPowerW;
    out["maxPeakPowerW"] = r.maxPeakPowerW;
    out["worstFrequencyMHz"] = r.worstFrequencyMHz;
    // Without --power the key is absent, not null.
    if (power)
        out["marginAtPower"] = {{"powerW", static_cast<double>(*power)}, {"margin", r.MarginAt(static_cast<double>(*power))}};
    Json rods = Json::array();
    // Rods are numbered from 1 for the reader, as in the table, though the list counts from 0.
    for (std::size_t i = 0; i < r.rods.size(); ++i) {
        const RodPower& rod = r.rods[i];
        rods.push_back({{"rod", i + 1},
                        {"peakVoltageV", rod.peakVoltageV},
                        {"peakFieldVPerM", rod.peakFieldVPerM},
                        {"atMHz", rod.atMHz},
                        {"gapMm", rod.gapMm},
                        {"edgeEnhancement", rod.enhancement},
                        {"wallGapMm", rod.wallGapMm},
                        {"wallFieldVPerM", rod.wallFieldVPerM},
                        {"dissipatedW", rod.dissipatedW},
                        {"riseKPerW", rod.riseKPerW}});
    }
    out["rods"] = rods;
    out["boxDissipatedW"] = r.boxDissipatedW;
    out["energyDelay"] = {{"frequencyMHz", r.energyDelay.frequencyMHz},
                          {"storedEnergyJ", r.energyDelay.storedEnergyJ},
                          {"groupDelayS", r.energyDelay.groupDelayS},
                          {"delayEnergyJ", r.energyDelay.delayEnergyJ}};
    return out.dump(2) + '\n';
}

// Watts as a builder reads them: whole from 100 W, else three digits.
std::string Watts(double w, char sep)
{
    // So 250.4 W prints as 250 and 12.34 W as 12.3: the digits shown stay near three over the
    // usual range of powers.
    return w >= 100 ? Fixed(w, 0, sep) : Significant(w, 3, sep);
}

// Writes the answer first (the largest powers and which limit binds), then the margin if asked
// for, then the per-rod figures at 1 W that it rests on, and last the energy check. Every number
// passes through `sep`.
std::string TableText(const PowerResult& r, const PowerOptions& o, const std::optional<long double>& power, char sep)
{
    std::ostringstream out;
    // The field is held in V/m; dividing by 1e6 gives MV/m, so 3,000,000 V/m prints as 3.00.
    out << "Power handling: " << o.rods.name << " rods, " << o.box.name << " box, altitude "
        << Fixed(o.altitudeM, 0, sep) << " m (breakdown " << Fixed(r.breakdownFieldVPerM / 1e6, 2, sep)
        << " MV/m), safety factor " << Fixed(o.safetyFactor, 1, sep) << " on the power\n";
    out << "Largest input power: " << Watts(r.maxPowerW, sep) << " W continuous, " << Watts(r.maxPeakPowerW, sep)
        << " W peak envelope; breakdown lowest at " << Fixed(r.worstFrequencyMHz, 3, sep) << " MHz\n";
    // Only the branch where breakdown binds prints this text. When the heat binds, its limit is
    // the continuous power already given above.
    const std::string heating = std::isfinite(r.heatingPowerW) ? Watts(r.heatingPowerW, sep) + " W" : "no limit";
    // hottestRod counts from 0, hence the + 1; addition binds tighter than <<, so it needs no
    // brackets.
    if (r.continuousLimit == PowerLimit::Heating)
        out << "Continuous: the heat binds (rod " << r.hottestRod + 1 << "'s open end " << Fixed(o.allowedRiseK, 0, sep)
            << " K over the wall); breakdown would allow " << Watts(r.breakdownPowerW, sep) << " W\n";
    else
        out << "Continuous: breakdown binds; the heat (an open end " << Fixed(o.allowedRiseK, 0, sep)
            << " K over the wall) would allow " << heating << "\n";
    if (power)
        out << "At " << Watts(static_cast<double>(*power), sep) << " W the margin is "
            << Fixed(r.MarginAt(static_cast<double>(*power)), 2, sep) << " times\n";
    // This heading is spaced by hand for the cell widths in the loop below, so a changed width or
    // a new column has to be changed in both places.
    out << "\nAt 1 W:  rod   peak V   at MHz    gap mm  edge x  kV/mm  wall mm  kV/mm   loss mW (at F)  rise mK\n";
    for (std::size_t i = 0; i < r.rods.size(); ++i) {
        const RodPower& rod = r.rods[i];
        // Pads on the left to line the numbers up on the right. The sizes are unsigned, so without
        // the comparison a text longer than its column would wrap to a huge count of blanks; with
        // it the text is printed whole and pushes the row out.
        const auto cell = [](std::string text, std::size_t width) {
            return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
        };
        // The factors turn SI values into the heading's units: 1 kV/mm is 1e6 V/m, and loss and
        // rise are shown in thousandths, so 0.0125 W at 1 W input reads 12.50 mW.
        out << cell(std::to_string(i + 1), 12) << cell(Fixed(rod.peakVoltageV, 1, sep), 9)
            << cell(Fixed(rod.atMHz, 3, sep), 10) << cell(Fixed(rod.gapMm, 2, sep), 9) << cell(Fixed(rod.enhancement, 2, sep), 8)
            << cell(Fixed(rod.peakFieldVPerM / 1e6, 4, sep), 8) << cell(Fixed(rod.wallGapMm, 2, sep), 9)
            << cell(Fixed(rod.wallFieldVPerM / 1e6, 4, sep), 7) << cell(Fixed(rod.dissipatedW * 1e3, 2, sep), 10)
            << cell(Fixed(rod.riseKPerW * 1e3, 1, sep), 15) << '\n';
    }
    out << "Box (covers and walls): " << Fixed(r.boxDissipatedW * 1e3, 2, sep) << " mW at 1 W\n";
    // The stored energy and the energy from the delays are printed side by side to six digits so
    // that they can be compared by eye; the delay itself goes from seconds to nanoseconds.
    out << "Check at " << Fixed(r.energyDelay.frequencyMHz, 3, sep) << " MHz: stored energy "
        << Significant(r.energyDelay.storedEnergyJ, 6, sep) << " J at 1 W, group delay of S21 "
        << Significant(r.energyDelay.groupDelayS * 1e9, 6, sep) << " ns, (|S11|^2 tau11 + |S21|^2 tau21) x 1 W "
        << Significant(r.energyDelay.delayEnergyJ, 6, sep) << " J\n";
    return out.str();
}

// The options are read before the design is built, so a usage error is reported without waiting
// for the work. The rest is handed to PrintReport as two steps, the report and the optional chart.
int Run(const DesignArguments& arguments, const PowerArguments& a, CalcStreams streams)
{
    PowerOptions options;
    std::optional<long double> power;
    if (std::optional<UsageError> error = OptionsOf(a, options, power))
        return ReportUsageError(streams.err, *error);
    // The variant holds either an exit code, which is passed on as it is, or the design with its
    // geometry.
    std::variant<int, BuiltInput> input = BuiltInputOf(arguments, streams.err);
    if (const int* code = std::get_if<int>(&input))
        return *code;
    const BuiltInput& built = std::get<BuiltInput>(input);
    // Shared by the two lambdas below: `report` fills it and `plot` draws from it, so the chart is
    // meaningful only after the report has run. Both capture it by reference and must not outlive
    // this call.
    PowerResult result;
    auto report = [&] {
        result = RunPower(built.design, built.geometry, options);
        return a.json ? JsonText(result, options, power) : TableText(result, options, power, arguments.Separator());
    };
    // Left empty without --plot, which tells PrintReport that there is no chart to save.
    std::function<std::optional<std::string>()> plot;
    if (a.plot)
        plot = [&] { return SavePowerPlot(*a.plot, built.design, result); };
    return PrintReport(streams, report, plot);
}

}  // namespace

// CLI11 writes the parsed values into these objects after this function has returned, so they live
// on the heap and the returned action shares their ownership. The Subcommand therefore has to be
// kept until parsing and running are over.
Subcommand AddPowerCommand(CLI::App& calculator)
{
    CLI::App& command = NewSubcommand(calculator, "power", kDescription);
    command.footer(kFooter);
    auto design = std::make_shared<DesignArguments>(command, CorrectedOption::Offered, ScrewOption::Offered);
    auto a = std::make_shared<PowerArguments>();
    // The field's initial value is the default, and the option overwrites it only when given; the
    // word "default" in the help is separate text.
    command.add_option("--box-metal", a->box, "the box's metal, default aluminium (" + MetalNames() + ")")
        ->type_name("METAL");
    command.add_option("--rod-metal", a->rods, "the rods' metal, default copper")->type_name("METAL");
    command.add_option("--altitude", a->altitude, "metres above sea level (default 0)")->type_name("M");
    command.add_option("--safety-factor", a->safety, "on the power, default 2")->type_name("X");
    command.add_option("--allowed-rise", a->rise,
                       "the rise of a rod's open end over the wall the continuous power may bring, K (default 40)")
        ->type_name("K");
    command.add_option("--power", a->power, "also print the margin at this input power, W")->type_name("W");
    command.add_flag("--json", a->json, "print JSON instead of the table");
    command.add_option("--plot", a->plot, "draw the voltages and fields along the band into FILE (.png, .svg or .pdf)")
        ->type_name("FILE");
    return {&command, [design, a](CalcStreams streams) { return Run(*design, *a, streams); }};
}

}  // namespace farrowick::calc
