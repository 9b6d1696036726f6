// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/TuningScrew.h"
#include "builtfilter/NearbySections.h"
#include "builtfilter/SampleStream.h"

namespace farrowick::builtfilter {
namespace {

// Estimates how cutting tolerances shift a filter's band and how much tuning recovers.
// RunTolerance measures the drawing, has RunSamples spread the samples over threads, then reduces
// them to yields, percentiles and variance shares. A sample's deviations depend on the options,
// the dimension list and its index alone, so SharesOf draws them again instead of having them
// stored. The workers share the nominal resonances, the dimensions and the section solver, and
// each fills only the sample slots it has claimed. LinearCentreSpread is a separate path that uses
// finite differences and no random numbers.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

struct Rod {
    double lengthM = 0;
    double impedance = 0;   // its own in the array, ohm
    double capacitance = 0;  // its open end's, F
};

// The order is that of the layout's rods, so one index picks the same resonator in the nominal
// resonances, in a sample and in the screw reaches.
std::vector<Rod> RodsOf(const asdrawn::AsDrawnModel& model)
{
    std::vector<Rod> rods;
    const asdrawn::LineNetworkLayout& layout = model.Network().Layout();
    for (std::size_t i = 0; i < layout.rods.size(); ++i) {
        const asdrawn::LineRod& rod = layout.rods[i];
        // A rod whose top is not open is taken to be open at the bottom.
        const double end = rod.topEnd == asdrawn::RodEnd::Open ? rod.topCapacitance : rod.bottomCapacitance;
        rods.push_back({(rod.top - rod.bottom) / 1000, model.RodImpedances()[i], end});
    }
    return rods;
}

// The rod alone as a shorted line loaded by its end: cot(beta l) = omega C Z.
double ResonanceHz(const Rod& rod)
{
    // With x = beta l, omega is x c / l, so omega C Z becomes a x with this constant a.
    const double a = rod.capacitance * rod.impedance * asdrawn::kSpeedOfLight / rod.lengthM;
    double low = 0, high = kPi / 2;  // cot x - a x falls from +inf to -a pi / 2
    // The difference falls steadily, so a positive value at x puts the root above it and low moves
    // up. Eighty halvings go past a double's 53 bits, so no convergence test is needed. With no
    // end capacitance a is 0 and x tends to pi / 2, the quarter-wave line: a 25 mm rod gives about
    // 3 GHz.
    for (int i = 0; i < 80; ++i) {
        const double x = (low + high) / 2;
        (std::cos(x) / std::sin(x) > a * x ? low : high) = x;
    }
    return (low + high) / 2 * asdrawn::kSpeedOfLight / (2 * kPi * rod.lengthM);
}

// The end capacitance that brings the rod back to frequency f.
double CapacitanceFor(const Rod& rod, double frequencyHz)
{
    const double omega = 2 * kPi * frequencyHz;
    const double x = omega * rod.lengthM / asdrawn::kSpeedOfLight;
    // The resonance condition solved for C, so a rod put in with its own ResonanceHz gets its own
    // capacitance back, up to rounding. Once the rod is longer than a quarter wave at this
    // frequency the cotangent, and so the result, turns negative; RunSample limits that by the
    // screw's reach and by zero.
    return std::cos(x) / std::sin(x) / (omega * rod.impedance);
}

// The tuning targets: each rod's own resonance in the drawing, not one common frequency. Built
// once and only read by the workers.
struct Nominal {
    std::vector<double> resonancesHz;
};

// How far rod i's screw moves its open end's capacitance from where the
// sample has it.
ScrewReach ReachOf(const asdrawn::AsDrawnModel& model, const geometry::FilterGeometry& g, std::size_t i,
                   const ToleranceOptions& options)
{
    // A reach given by the caller replaces the whole calculation, the minimum gap included.
    if (options.screwReach)
        return options.screwReach(i);
    const geometry::Rod& rod = g.rods[i];
    const geometry::ScrewThread thread =
        i < g.screws.size() ? g.screws[i].thread : *geometry::FindScrewThread(geometry::kDefaultScrewThread);
    const double depth = i < g.screws.size() ? static_cast<double>(g.screws[i].depth) : 0;
    const double gap = static_cast<double>(geometry::OpenGapOf(g, rod));
    // A screw already drawn deeper than the minimum gap allows stays where it is, so the upper
    // reach is not computed from a shallower depth. With a 5 mm gap and 0.5 mm minimum, a 2 mm
    // depth may go to 4.5 mm, while a 4.8 mm depth stays at 4.8 mm and gains nothing.
    const double deepest = std::max(depth, gap - static_cast<double>(options.minimumScrewGapMm));
    const auto capacitance = [&](double d) {
        return asdrawn::ScrewCapacitance(static_cast<double>(rod.diameter) / 2, gap, model.RodImpedances()[i],
                                         static_cast<double>(thread.ElectricalDiameter()), d);
    };
    const double now = capacitance(depth);
    // Both ends are changes from the present depth: backing out removes all that the screw now
    // adds, driving in adds the difference.
    return {-now, capacitance(deepest) - now};
}

ToleranceSample RunSample(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn, const Nominal& nominal,
                          const std::vector<CutDimension>& dimensions, const ToleranceOptions& options,
                          const asdrawn::SectionSolver& sections, std::uint64_t index)
{
    ToleranceSample sample;
    const std::vector<long double> deviations = DrawDeviations(dimensions, options, index);
    // Built inside the try block but needed after it, hence the optional.
    std::optional<asdrawn::AsDrawnModel> model;
    geometry::FilterGeometry cut;
    // Dimensions that do not fit are an outcome of the sample, not an error of the run. Other
    // exceptions pass through to RunSamples and end it.
    try {
        cut = Cut(drawn, deviations);
        model.emplace(cut, kInfinity, asdrawn::Calibration{}, sections);
    } catch (const std::invalid_argument&) {
        sample.laidOut = false;
        return sample;
    } catch (const geometry::GeometryError&) {
        sample.laidOut = false;
        return sample;
    }
    sample.cut = MeasureBand(model->Network(), design);
    const std::vector<Rod> rods = RodsOf(*model);
    std::vector<double> tuned;
    sample.tunable = true;
    for (std::size_t i = 0; i < rods.size(); ++i) {
        // The change of end capacitance that would restore the drawn resonance, given this
        // sample's length and impedance. If 0.50 pF must become 0.44 pF, wanted is -0.06 pF; with
        // a lower reach of -0.04 pF the rod ends at 0.46 pF and the sample is not tunable. The
        // loop still goes on, so the partly tuned filter can be measured.
        const double wanted = CapacitanceFor(rods[i], nominal.resonancesHz[i]) - rods[i].capacitance;
        const ScrewReach reach = ReachOf(*model, cut, i, options);
        const double reached = std::clamp(wanted, reach.lowerF, reach.upperF);
        // A part in a million of the end's capacitance is the round trip's, not the screw's.
        sample.tunable = sample.tunable && std::abs(reached - wanted) <= 1e-6 * rods[i].capacitance;
        tuned.push_back(std::max(0.0, rods[i].capacitance + reached));
    }
    // A filter already good enough is left alone.
    sample.tunedReturnLossDb = sample.cut.worstReturnLossDb;
    // The second band measurement is made only for samples that fail as cut. Taking the larger
    // value means that tuning never reports a worse return loss than the cut filter has.
    if (sample.cut.worstReturnLossDb < options.requiredReturnLossDb)
        sample.tunedReturnLossDb = std::max(
            MeasureReturnLoss(model->Network().WithOpenEndCapacitances(tuned), design), sample.cut.worstReturnLossDb);
    return sample;
}

Nominal NominalOf(const geometry::FilterGeometry& drawn)
{
    const asdrawn::AsDrawnModel model(drawn, kInfinity);
    Nominal nominal;
    for (const Rod& rod : RodsOf(model))
        nominal.resonancesHz.push_back(ResonanceHz(rod));
    return nominal;
}

std::vector<ToleranceSample> RunSamples(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn,
                                        const ToleranceOptions& options)
{
    const Nominal nominal = NominalOf(drawn);
    const std::vector<CutDimension> dimensions = CutDimensionsOf(drawn);
    // Most of a sample's time was its cross-sections' solves.
    const NearbySections near(drawn);
    // Holds near by reference, so near must outlive the workers; they are joined below before this
    // function returns.
    const asdrawn::SectionSolver sections = [&near](const asdrawn::CrossSection& s) { return near(s); };
    // Sized before any thread starts and never resized, so workers can write different elements
    // without a lock.
    std::vector<ToleranceSample> samples(options.samples);
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto stopped = [&options, &failed] { return failed || (options.stop && options.stop->load()); };
    const auto work = [&](bool reports) {
        // The atomic increment gives each index to one worker, and a slow sample does not hold up
        // the others. An index claimed after a stop is simply dropped, since the run then ends in
        // an exception.
        for (std::size_t i = next++; i < samples.size() && !stopped(); i = next++) {
            try {
                samples[i] = RunSample(design, drawn, nominal, dimensions, options, sections, i);
            } catch (...) {
                // An exception leaving a thread's function would terminate the program, so it is
                // kept for the calling thread. The lock guards the pointer when several workers
                // fail together; the last one stored is rethrown.
                const std::lock_guard lock(failureMutex);
                failure = std::current_exception();
                failed = true;
                return;
            }
            const std::size_t count = ++done;
            // The count covers all workers but only the calling thread reports, so the numbers
            // passed on may skip.
            if (reports && options.progress)
                options.progress(count);
        }
    };
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned cores = options.threads > 0 ? options.threads : std::max(1U, std::thread::hardware_concurrency());
    std::vector<std::jthread> workers;
    // Starts at 1 because the calling thread works too: 8 cores and 3 samples start 2 extra
    // threads.
    for (unsigned t = 1; t < std::min<std::size_t>(cores, samples.size()); ++t)
        workers.emplace_back(work, false);
    work(true);
    // Destroying the jthreads joins them; failure and samples may be read only after that.
    workers.clear();
    if (failure)
        std::rethrow_exception(failure);
    // A stop set after the last sample finished still discards the results.
    if (options.stop && options.stop->load())
        throw ToleranceStopped();
    return samples;
}

long double Mean(const std::vector<long double>& values)
{
    long double sum = 0;
    for (const long double v : values)
        sum += v;
    return values.empty() ? 0 : sum / static_cast<long double>(values.size());
}

// The share of y's variance that x explains linearly: r^2.
long double ExplainedShare(const std::vector<long double>& x, const std::vector<long double>& y)
{
    const long double mx = Mean(x), my = Mean(y);
    long double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    // A zero tolerance gives constant deviations and no variance, which counts as a share of 0
    // rather than 0 / 0. For x = 1, 2, 3 and y = 1, 3, 2, sxy is 1 and both sums are 2, giving
    // 0.25.
    return sxx > 0 && syy > 0 ? sxy * sxy / (sxx * syy) : 0;
}

std::vector<VarianceShare> SharesOf(const std::vector<CutDimension>& dimensions, const ToleranceOptions& options,
                                    const std::vector<ToleranceSample>& samples)
{
    std::vector<std::vector<long double>> draws(dimensions.size());
    std::vector<long double> centres, returnLosses;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Skipped samples are left out of all the lists alike, so entry j of each still belongs to
        // the same sample.
        if (!samples[i].laidOut || !samples[i].cut.centreMHz)
            continue;
        const std::vector<long double> d = DrawDeviations(dimensions, options, i);
        for (std::size_t k = 0; k < d.size(); ++k)
            draws[k].push_back(d[k]);
        centres.push_back(*samples[i].cut.centreMHz);
        returnLosses.push_back(samples[i].cut.worstReturnLossDb);
    }
    std::vector<VarianceShare> shares;
    for (std::size_t k = 0; k < dimensions.size(); ++k)
        shares.push_back({dimensions[k].name, ExplainedShare(draws[k], centres), ExplainedShare(draws[k], returnLosses)});
    // Stable, so dimensions with equal shares keep the order of CutDimensionsOf.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const VarianceShare& a, const VarianceShare& b) { return a.centre > b.centre; });
    return shares;
}

long double StandardDeviation(const std::vector<long double>& values)
{
    // One value has no spread, and the n - 1 below would divide by zero.
    if (values.size() < 2)
        return 0;
    const long double mean = Mean(values);
    long double sum = 0;
    for (const long double v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<long double>(values.size() - 1));
}

// Must agree with the scaling in DrawDeviations, or the linear estimate and the Monte Carlo spread
// stop being comparable. A 0.05 mm tolerance gives 0.0289 mm uniform and 0.0167 mm normal.
long double SigmaOf(long double tolerance, Distribution distribution)
{
    return distribution == Distribution::Uniform ? tolerance / std::sqrt(3.0L) : tolerance / 3;
}

}  // namespace

long double Tolerances::Of(DimensionKind kind) const noexcept
{
    switch (kind) {
    case DimensionKind::Length: return lengthsMm;
    case DimensionKind::Spacing: return spacingsMm;
    case DimensionKind::Tap: return tapsMm;
    case DimensionKind::Other: break;
    }
    return otherMm;
}

std::vector<long double> DrawDeviations(const std::vector<CutDimension>& dimensions, const ToleranceOptions& options,
                                        std::uint64_t index)
{
    SampleStream stream(options.seed, index);
    std::vector<long double> deviations;
    // Numbers are taken from one stream in dimension order, so adding or reordering dimensions
    // changes the draws of those that follow.
    for (const CutDimension& dimension : dimensions) {
        const long double tolerance = options.tolerances.Of(dimension.kind);
        // The normal draw is not cut off at the tolerance: 3.6 sigma with 0.05 mm gives 0.06 mm.
        const double draw = options.distribution == Distribution::Uniform ? stream.Symmetric() : stream.Normal() / 3;
        deviations.push_back(tolerance * draw);
    }
    return deviations;
}

Percentiles PercentilesOf(std::vector<long double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&values](long double p) {
        // For the values 1 to 5 and p = 0.95, h is 3.8, so the result lies 0.8 of the way from 4
        // to 5: 4.8.
        const long double h = p * static_cast<long double>(values.size() - 1);
        const std::size_t below = static_cast<std::size_t>(std::floor(h));
        // Keeps the upper neighbour inside the vector, as when there is a single value.
        const std::size_t above = std::min(below + 1, values.size() - 1);
        return values[below] + (h - static_cast<long double>(below)) * (values[above] - values[below]);
    };
    return {at(0.05L), at(0.5L), at(0.95L)};
}

ToleranceResult RunTolerance(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn,
                             const ToleranceOptions& options)
{
    if (options.samples == 0)
        throw std::invalid_argument("a tolerance run needs at least one sample");
    ToleranceResult result;
    result.samples = options.samples;
    result.seed = options.seed;
    result.nominal = MeasureBand(asdrawn::AsDrawnModel(drawn, kInfinity).Network(), design);
    result.all = RunSamples(design, drawn, options);
    std::vector<long double> centres, widths, cut, tuned;
    std::size_t before = 0, after = 0, tunable = 0;
    for (const ToleranceSample& s : result.all) {
        // Left out of the percentiles but still counted in n below, so a sample that cannot be
        // laid out lowers both yields.
        if (!s.laidOut)
            continue;
        // A sample without a centre still contributes its return loss, so these lists can differ
        // in length.
        if (s.cut.centreMHz) {
            centres.push_back(*s.cut.centreMHz);
            widths.push_back(*s.cut.WidthMHz());
        }
        cut.push_back(s.cut.worstReturnLossDb);
        tuned.push_back(s.tunedReturnLossDb);
        const bool passes = s.cut.worstReturnLossDb >= options.requiredReturnLossDb;
        before += passes;
        // Passing as cut is enough even when some rod is beyond its screw's reach, so yieldAfter
        // is never below yieldBefore. With 620 of 1000 passing as cut and 300 more once tuned, the
        // yields are 0.62 and 0.92.
        after += passes || (s.tunable && s.tunedReturnLossDb >= options.requiredReturnLossDb);
        tunable += s.tunable;
    }
    const long double n = static_cast<long double>(options.samples);
    result.yieldBefore = static_cast<long double>(before) / n;
    result.yieldAfter = static_cast<long double>(after) / n;
    result.tunableFraction = static_cast<long double>(tunable) / n;
    result.centreMHz = PercentilesOf(centres);
    result.widthMHz = PercentilesOf(widths);
    result.worstReturnLossDb = PercentilesOf(cut);
    result.tunedReturnLossDb = PercentilesOf(tuned);
    result.centreSpreadMHz = StandardDeviation(centres);
    result.shares = SharesOf(CutDimensionsOf(drawn), options, result.all);
    return result;
}

long double LinearCentreSpread(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn,
                               const ToleranceOptions& options, long double stepMm)
{
    const std::vector<CutDimension> dimensions = CutDimensionsOf(drawn);
    // Moves dimension k alone and leaves the others as drawn. A layout that does not fit throws
    // out of the function here, unlike in RunSample.
    const auto centreAt = [&](std::size_t k, long double delta) {
        std::vector<long double> deviations(dimensions.size(), 0.0L);
        deviations[k] = delta;
        const BandFigures f = MeasureBand(asdrawn::AsDrawnModel(Cut(drawn, deviations), kInfinity).Network(), design);
        if (!f.centreMHz)
            throw std::runtime_error("the filter as drawn shows no pass band");
        return *f.centreMHz;
    };
    long double sum = 0;
    for (std::size_t k = 0; k < dimensions.size(); ++k) {
        // Two full band measurements for each dimension; stepMm must not be zero.
        const long double slope = (centreAt(k, stepMm) - centreAt(k, -stepMm)) / (2 * stepMm);
        const long double sigma = SigmaOf(options.tolerances.Of(dimensions[k].kind), options.distribution);
        // Variances add because the dimensions are drawn independently: a slope of 20 MHz/mm and a
        // sigma of 0.0289 mm add about 0.33 MHz squared.
        sum += slope * slope * sigma * sigma;
    }
    return std::sqrt(sum);
}

}  // namespace farrowick::builtfilter
