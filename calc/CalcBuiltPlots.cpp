// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcBuiltPlots.h"

#include "calc/CalcResponsePlot.h"
#include "numbers/FixedText.h"

namespace farrowick::calc {
namespace {

using Style = FigurePlot::Style;

// Turns the figures of a built filter's tolerance, drift and power runs into charts. Each save
// function copies its result into series of points, narrowed to double, puts them into panels that
// also carry a reference x value, and passes the finished FigurePlot to SaveFigurePlot. That
// call's return value is handed back unchanged, so the caller does the reporting. Nothing is kept
// between calls.
std::string BandText(const poles::PoleDesign& design)
{
    return FixedText(design.inputs.centreFrequency, 3) + " MHz \u00b1" + FixedText(design.inputs.bandwidth, 3) + " MHz";
}

// Bin count for the centre's histogram and for both return loss histograms.
constexpr int kBins = 40;

}  // namespace

std::optional<std::string> SaveTolerancePlot(const std::string& path, const poles::PoleDesign& design,
                                             const builtfilter::ToleranceResult& result,
                                             const builtfilter::ToleranceOptions& options)
{
    std::vector<double> centres, cut, tuned;
    for (const builtfilter::ToleranceSample& s : result.all) {
        // A sample that was not laid out has no figures to plot and enters no histogram. The title
        // quotes result.samples and does not count the samples kept here.
        if (!s.laidOut)
            continue;
        // The centre is optional: a sample without one still adds its two return losses below, so
        // the centre panel can hold fewer filters than the other.
        if (s.cut.centreMHz)
            centres.push_back(static_cast<double>(*s.cut.centreMHz));
        cut.push_back(static_cast<double>(s.cut.worstReturnLossDb));
        tuned.push_back(static_cast<double>(s.tunedReturnLossDb));
    }
    FigurePlot plot;
    plot.path = path;
    plot.title = BandText(design) + ": " + std::to_string(result.samples) + " filters cut to tolerance";
    plot.panels.push_back({"Centre (MHz)", "filters", {{"as cut", HistogramOf(centres, kBins), Style::Bars}},
                           {static_cast<double>(design.inputs.centreFrequency)}});
    plot.panels.push_back({"Worst return loss in F \u00b1 0.8 B (dB)",
                           "filters",
                           {{"as cut", HistogramOf(cut, kBins), Style::Bars}, {"tuned", HistogramOf(tuned, kBins), Style::Bars}},
                           {static_cast<double>(options.requiredReturnLossDb)}});
    return SaveFigurePlot(plot);
}

std::optional<std::string> SaveDriftPlot(const std::string& path, const poles::PoleDesign& design,
                                         const builtfilter::DriftResult& result, const builtfilter::DriftOptions& options)
{
    FigurePlot::Series centre{"centre", {}, Style::Line}, lower{"lower -3 dB edge", {}, Style::Dashed},
        upper{"upper -3 dB edge", {}, Style::Dashed}, returnLoss{"worst return loss", {}, Style::Line};
    const builtfilter::BandFigures& at = result.reference;
    for (const builtfilter::DriftRow& row : result.rows) {
        const double t = static_cast<double>(row.temperatureC);
        // Subtracts in long double and narrows afterwards, so a small shift keeps its digits:
        // 435.012 against 435 gives 0.012 MHz. Callers test both optionals first, so the zero
        // defaults never reach a point.
        const auto offset = [](const std::optional<long double>& v, const std::optional<long double>& ref) {
            return static_cast<double>(v.value_or(0) - ref.value_or(0));
        };
        // A row without this figure leaves a point out of this curve alone; drawing it as zero
        // would look like no drift.
        if (row.figures.centreMHz && at.centreMHz)
            centre.points.emplace_back(t, offset(row.figures.centreMHz, at.centreMHz));
        if (row.figures.lower3dBMHz && at.lower3dBMHz)
            lower.points.emplace_back(t, offset(row.figures.lower3dBMHz, at.lower3dBMHz));
        if (row.figures.upper3dBMHz && at.upper3dBMHz)
            upper.points.emplace_back(t, offset(row.figures.upper3dBMHz, at.upper3dBMHz));
        // Plotted as it is, not as an offset from the reference temperature.
        returnLoss.points.emplace_back(t, static_cast<double>(row.figures.worstReturnLossDb));
    }
    FigurePlot plot;
    plot.path = path;
    plot.title = BandText(design) + ": " + options.box.name + " box, " + options.rods.name + " rods, against temperature";
    const double reference = static_cast<double>(options.referenceC);
    plot.panels.push_back({"Temperature (\u00b0C)", "MHz from " + FixedText(options.referenceC, 0) + " \u00b0C",
                           {centre, lower, upper}, {reference}});
    plot.panels.push_back({"Temperature (\u00b0C)", "dB", {returnLoss}, {reference}});
    return SaveFigurePlot(plot);
}

std::optional<std::string> SavePowerPlot(const std::string& path, const poles::PoleDesign& design,
                                         const builtfilter::PowerResult& result)
{
    FigurePlot::Panel volts{"Frequency (MHz)", "V peak at 1 W", {}, {result.worstFrequencyMHz}};
    FigurePlot::Panel fields{"Frequency (MHz)", "kV/mm in the gap at 1 W", {}, {result.worstFrequencyMHz}};
    for (std::size_t r = 0; r < result.rods.size(); ++r) {
        const builtfilter::RodPower& rod = result.rods[r];
        FigurePlot::Series v{"rod " + std::to_string(r + 1), {}, Style::Line}, e{"rod " + std::to_string(r + 1), {}, Style::Line};
        for (std::size_t k = 0; k < result.frequenciesMHz.size(); ++k) {
            // Indexed by frequency first, then rod: voltagesV needs a row for each frequency and
            // an entry in it for each rod.
            const double volt = result.voltagesV[k][r];
            v.points.emplace_back(result.frequenciesMHz[k], volt);
            // Volts over millimetres, divided by 1000, give kV/mm: 200 V with enhancement 1.5
            // across 2 mm is 0.15. The gap must not be zero.
            e.points.emplace_back(result.frequenciesMHz[k], volt * rod.enhancement / rod.gapMm / 1000);
        }
        volts.series.push_back(std::move(v));
        fields.series.push_back(std::move(e));
    }
    FigurePlot plot;
    plot.path = path;
    plot.title = BandText(design) + ": open-end voltage and gap field, 1 W in";
    plot.panels = {volts, fields};
    return SaveFigurePlot(plot);
}

}  // namespace farrowick::calc
