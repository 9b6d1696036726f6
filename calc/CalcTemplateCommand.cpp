// SPDX-License-Identifier: GPL-3.0-or-later
#include <CLI/CLI.hpp>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/TuningScrew.h"
#include "calc/CalcDesignArguments.h"
#include "calc/CalcMessages.h"
#include "calc/CalcSubcommands.h"
#include "geometry/FilterGeometry.h"
#include "numbers/FixedText.h"
#include "templates/TemplateWriter.h"

#ifndef FARROWICK_VERSION
#error "FARROWICK_VERSION must be defined by the build"
#endif

namespace farrowick::calc {
namespace {

struct TemplateArguments {
    std::string output;
    std::string paper;
    std::string units = "mm";
    // The numbers as given; an empty text is given and refused, not left out.
    std::optional<std::string> mountingDrill;
    std::optional<std::string> tuningDrill;
    std::optional<std::string> connectorDrill;
    std::optional<std::string> wallThickness;
    std::optional<std::string> rodLength;
};

constexpr long double kHuge = std::numeric_limits<long double>::max();

std::string Mm(long double value)
{
    return FixedText(value, 1);
}

std::optional<UsageError> ReadOptions(const TemplateArguments& a, templates::TemplateOptions& o)
{
    if (a.paper == "a4" || a.paper == "A4")
        o.paper = templates::Paper::A4;
    else if (a.paper == "letter" || a.paper == "Letter")
        o.paper = templates::Paper::Letter;
    else if (!a.paper.empty())
        return UsageError{"--paper is a4 or letter, got " + Quoted(a.paper)};

    const std::variant<UsageError, poles::LengthUnit> units = ReadUnits(a.units);
    if (const UsageError* error = std::get_if<UsageError>(&units))
        return *error;
    o.units = std::get<poles::LengthUnit>(units);

    struct Length {
        const char* option;
        const std::optional<std::string>& text;
        long double& value;
        bool zeroAllowed;
        long double most;
    };
    long double rodLength = 0;
    const Length lengths[] = {
        {"--mounting-drill", a.mountingDrill, o.mountingDrill, false, templates::kMaxDrill},
        {"--tuning-drill", a.tuningDrill, o.tuningDrill, false, templates::kMaxDrill},
        {"--connector-drill", a.connectorDrill, o.connectorDrill, false, templates::kMaxDrill},
        {"--wall-thickness", a.wallThickness, o.wallThickness, true, templates::kMaxWallThickness},
        {"--rod-length", a.rodLength, rodLength, false, kHuge},
    };
    for (const Length& length : lengths) {
        if (!length.text)
            continue;
        const std::variant<UsageError, long double> read = ReadNumberOption(length.option, *length.text);
        if (const UsageError* error = std::get_if<UsageError>(&read))
            return *error;
        const long double value = std::get<long double>(read);
        if (value < 0 || (value == 0 && !length.zeroAllowed) || value > length.most) {
            std::string range = length.zeroAllowed ? " takes 0 or more mm" : " takes more than 0 mm";
            if (length.most < kHuge)
                range = (length.zeroAllowed ? " takes 0 to " : " takes more than 0 and at most ") + Mm(length.most) +
                        " mm";
            return UsageError{std::string(length.option) + range + ", got " + Quoted(OriginalSpelling(*length.text))};
        }
        length.value = value;
    }
    if (a.rodLength)
        o.rodLength = rodLength;
    return std::nullopt;
}

}  // namespace

namespace {

// What each T hole's note says: the correction's nominal depths with what
// it found for them, or the depths given, measured in the filter as drawn.
std::vector<templates::ScrewNote> ScrewNotes(const CalcDesign& chosen)
{
    std::vector<templates::ScrewNote> notes;
    if (!chosen.screws)
        return notes;
    std::vector<asdrawn::ScrewTuning> tuning = chosen.screwTuning;
    if (tuning.empty()) {
        geometry::GeometryOptions options;
        options.screws = chosen.screws;
        const geometry::FilterGeometry layout = geometry::BuildGeometry(chosen.design, options);
        tuning = asdrawn::TuningOf(asdrawn::AsDrawnModel(layout, std::numeric_limits<long double>::infinity()), layout,
                                   static_cast<double>(chosen.screws->minimumGap));
    }
    for (const asdrawn::ScrewTuning& t : tuning)
        notes.push_back({t.rod, chosen.screws->thread, t.depthMm, t.mhzPerTurn});
    return notes;
}

// The window's and the designer's save, with what the command line changes;
// the rod asked for is filled in once the design has run.
std::variant<UsageError, templates::TemplateOptions> ReadSaveOptions(const DesignArguments& design,
                                                                     const TemplateArguments& arguments)
{
    templates::TemplateOptions options = templates::SaveOptions(FARROWICK_VERSION, design.Separator(), std::nullopt);
    if (std::optional<UsageError> error = ReadOptions(arguments, options))
        return *std::move(error);
    if (design.Corrected() && options.rodLength)
        return UsageError{"--rod-length and --corrected both set the rods' lengths: give one"};
    return options;
}

// Text needs fonts, and fonts a QGuiApplication; no display is needed. Qt's
// own start-up chatter is not the user's business here. None for a DXF.
std::unique_ptr<QGuiApplication> FontsFor(templates::Format format)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    static int argc = 3;
    static char arg0[] = "farrowick-calc", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    if (format == templates::Format::Dxf || QGuiApplication::instance() != nullptr)
        return nullptr;
    return std::make_unique<QGuiApplication>(argc, argv);
}

int RunTemplate(const DesignArguments& design, const TemplateArguments& arguments, CalcStreams streams)
{
    const std::optional<templates::Format> format = templates::FormatFromPath(arguments.output);
    if (!format) {
        return ReportUsageError(streams.err,
                                UsageError{"--output must end in .pdf, .svg or .dxf, got " + Quoted(arguments.output)});
    }
    std::variant<UsageError, templates::TemplateOptions> read = ReadSaveOptions(design, arguments);
    if (const UsageError* error = std::get_if<UsageError>(&read))
        return ReportUsageError(streams.err, *error);
    templates::TemplateOptions& options = std::get<templates::TemplateOptions>(read);

    std::variant<int, CalcDesign> run = design.RunForDesign(streams.err);
    if (const int* code = std::get_if<int>(&run))
        return *code;
    const CalcDesign& chosen = std::get<CalcDesign>(run);
    options.rodDiameterGiven = chosen.rodDiameterGiven;
    options.correction = chosen.correction;
    options.millimetreDecimals = std::max(2, chosen.grid.Decimals());
    if (const int noted = ExitOfStep(streams.err, [&] { return options.screws = ScrewNotes(chosen), kExitOk; });
        noted != kExitOk)
        return noted;

    const std::unique_ptr<QGuiApplication> application = FontsFor(*format);
    try {
        templates::WriteTemplates(arguments.output, *format, chosen.design, options);
    } catch (const templates::TemplateError& error) {
        ReportLine(streams.err, error.what(), ".");
        return kExitFault;
    }
    streams.out << "Drilling templates written to " << arguments.output
                << (chosen.correction ? " (corrected dimensions)\n" : "\n");
    // Written all the same: the builder may want them, and every sheet says it too.
    WarnOfDesign(chosen, options.decimalSeparator, streams.err);
    return kExitOk;
}

}  // namespace

Subcommand AddTemplateCommand(CLI::App& calculator)
{
    CLI::App& command = NewSubcommand(
        calculator, "template",
        "Saves the drilling templates of the design: one sheet per wall and an assembly sheet, at full size.\n"
        "The format follows the file name: .pdf (pages, long walls tiled), .svg (one drawing in mm)\n"
        "or .dxf (mm; layers OUTLINES, HOLE_CENTRES, DIMENSIONS, TEXT).\n"
        "A design that is NOT VALID, or a rod too thick for the box (drawn fitted), is written with a warning\n"
        "on standard error and on every sheet.\n"
        "Every hole must be narrower than the wall it goes through (as wide as the box is deep), and the\n"
        "mounting screw's than the rod it holds; a larger one is refused with exit 1.\n"
        "With --corrected the sheets draw the dimensions corrected against the filter as drawn (each rod\n"
        "its own length, listed on the assembly sheet) and every sheet says so, with the correction's target;\n"
        "beside each T hole the screw's thread, nominal depth and MHz per turn (or those of --screw-depth\n"
        "or --screws, which set the depths).\n"
        "Exit status: 0 when written; 1 when the design faults, is below the frequency guard,\n"
        "cannot be built, falls short of the correction's targets (--corrected) or the file cannot be\n"
        "written (nothing is left behind); 2 for a usage error.");
    auto design = std::make_shared<DesignArguments>(command, CorrectedOption::Offered, ScrewOption::Offered);
    auto arguments = std::make_shared<TemplateArguments>();
    command.add_option("-o,--output", arguments->output, "FILE.pdf, FILE.svg or FILE.dxf to write")->required();
    command.add_option("--paper", arguments->paper, "a4 or letter (default: the locale's paper)");
    command.add_option("--units", arguments->units, "mm (default) or in: the dimensions' unit, inches with three decimals");
    command.add_option("--mounting-drill", arguments->mountingDrill,
                       "hole for a rod's mounting screw, mm (default " + Mm(templates::kDefaultMountingDrill) +
                           ", M3 clearance; above 0, at most " + Mm(templates::kMaxDrill) + ")");
    command.add_option("--tuning-drill", arguments->tuningDrill,
                       "hole for a tuning screw, mm (default " + Mm(templates::kDefaultTuningDrill) +
                           ", tapping drill for M6; above 0, at most " + Mm(templates::kMaxDrill) + ")");
    command.add_option("--connector-drill", arguments->connectorDrill,
                       "hole for a 50 ohm connector, mm (default " + Mm(templates::kDefaultConnectorDrill) +
                           ", flange SMA jack; above 0, at most " + Mm(templates::kMaxDrill) + ")");
    command.add_option("--wall-thickness", arguments->wallThickness,
                       "wall thickness, mm: the long walls' outlines become their cut size (default 0: inside sizes)");
    command.add_option("--rod-length", arguments->rodLength, "rod length, mm, in place of the design's (e.g. after tuning)");

    return {&command, [design, arguments](CalcStreams streams) { return RunTemplate(*design, *arguments, streams); }};
}

}  // namespace farrowick::calc
