// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/TuningScrew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/CrossSection.h"
#include "asdrawn/OpenEnd.h"
#include "response/DesignResponse.h"
#include "support/DrawnDesigns.h"

namespace farrowick::asdrawn {
namespace {

// What a post of radius a standing d out of the wall adds to the open end of
// a rod of radius r ending g short of it, inside a coaxial shell of radius
// R: dC / (eps0 r), scripts/asdrawn-screw-capacitance.py (grids of 16, 32
// and 64 cells per r, 32 to 128 for the last rows, extrapolated). Off the
// table's points, so the interpolation is what is tested.
struct Reference {
    double shell;  // R / r
    double post;   // a / r
    double gap;    // g / r
    double depth;  // d / r
    double value;
};

constexpr Reference kReferences[] = {
    {2.25, 0.375, 0.75, 0.25, 0.55748},   {2.25, 0.375, 0.75, 0.6875, 10.06137},
    {2.25, 0.375, 1.8125, 1.4375, 2.44888}, {2.25, 0.375, 2.75, 1.625, 0.39867},
    {2.25, 0.5625, 0.75, 0.25, 0.97925},  {2.25, 0.5625, 0.75, 0.6875, 19.47148},
    {2.25, 0.5625, 1.8125, 1.4375, 3.74069}, {2.25, 0.5625, 2.75, 1.625, 0.55305},
    {2.25, 0.875, 0.75, 0.25, 1.74770},   {2.25, 0.875, 0.75, 0.6875, 40.76029},
    {2.25, 0.875, 1.8125, 1.4375, 5.84116}, {2.25, 0.875, 2.75, 1.625, 0.77092},
    {3, 0.375, 0.75, 0.25, 0.56156},      {3, 0.375, 0.75, 0.6875, 10.07482},
    {3, 0.375, 1.8125, 1.4375, 2.62178},  {3, 0.375, 2.75, 1.625, 0.54498},
    {3, 0.5625, 0.75, 0.25, 0.98981},     {3, 0.5625, 0.75, 0.6875, 19.50694},
    {3, 0.5625, 1.8125, 1.4375, 4.01727}, {3, 0.5625, 2.75, 1.625, 0.76115},
    {3, 0.875, 0.75, 0.25, 1.78766},      {3, 0.875, 0.75, 0.6875, 40.92466},
    {3, 0.875, 1.8125, 1.4375, 6.36557},  {3, 0.875, 2.75, 1.625, 1.09009},
    // Below the table's last s/g (1/16): 1/32.
    {2.5, 0.25, 2, 1.9375, 6.63273},      {2.5, 0.25, 4, 3.875, 4.41219},
    {2.5, 1, 2, 1.9375, 51.48550},        {2.5, 1, 4, 3.875, 25.34909},
};

constexpr double kEta0Over2Pi = 59.95849160;

double Added(const Reference& row, double r)
{
    return ScrewCapacitance(r, row.gap * r, kEta0Over2Pi * std::log(row.shell), 2 * row.post * r, row.depth * r) /
           (kVacuumPermittivity * r * 1e-3);
}

TEST(TuningScrewTest, CapacitanceFollowsTheBodyOfRevolutionSolve)
{
    for (const Reference& row : kReferences) {
        for (const double r : {2.0, 4.76}) {  // the table is in units of r
            EXPECT_NEAR(Added(row, r), row.value, 0.07 * row.value)
                << "R/r " << row.shell << ", a/r " << row.post << ", g/r " << row.gap << ", d/r " << row.depth;
        }
    }
}

TEST(TuningScrewTest, CapacitanceGrowsWithDepthFromNothingFlush)
{
    // The default design's end (r 4.76, g 8.6, 55 ohm) with each thread.
    for (const geometry::ScrewThread& thread : geometry::ScrewThreads()) {
        const double a = static_cast<double>(thread.ElectricalDiameter());
        EXPECT_EQ(ScrewCapacitance(4.76, 8.6, 55, a, 0), 0) << thread.name;
        double last = 0;
        for (double depth = 0.1; depth < 8.1; depth += 0.1) {
            const double c = ScrewCapacitance(4.76, 8.6, 55, a, depth);
            EXPECT_GT(c, last) << thread.name << " at " << depth << " mm";
            last = c;
        }
        // Most of the range is in the last third of the gap.
        const double third = ScrewCapacitance(4.76, 8.6, 55, a, 8.6 * 2 / 3);
        EXPECT_LT(third, 0.25 * last) << thread.name;
    }
    // A wider screw adds more at every depth.
    for (const double depth : {2.0, 5.0, 8.0})
        EXPECT_LT(ScrewCapacitance(4.76, 8.6, 55, 2.5, depth), ScrewCapacitance(4.76, 8.6, 55, 5.3, depth));
}

TEST(TuningScrewTest, AScrewFarFromTheRodAddsNothing)
{
    // Its face 10 rod radii from the end: the shell's evanescent field is
    // gone long before it.
    const double end = OpenEndCapacitance(4.76, 60, 55);
    for (const double depth : {1.0, 5.0, 10.0, 12.4})
        EXPECT_LT(ScrewCapacitance(4.76, 60, 55, 5.35, depth), 1e-4 * end) << depth;
}

TEST(TuningScrewTest, RefusesAScrewThatReachesTheRod)
{
    EXPECT_THROW(ScrewCapacitance(4.76, 8.6, 55, 5.35, 8.6), std::invalid_argument);
    EXPECT_THROW(ScrewCapacitance(4.76, 8.6, 55, 5.35, -0.1), std::invalid_argument);
    EXPECT_THROW(ScrewCapacitance(4.76, 8.6, 55, 0, 1), std::invalid_argument);
    EXPECT_THROW(ScrewCapacitance(4.76, std::nan(""), 55, 5.35, 1), std::invalid_argument);

    // The layout refuses what leaves less than the minimum gap, and says so.
    const poles::PoleDesign design = designs::DefaultDesign();
    const long double gap = geometry::BuildGeometry(design).openEndGap;
    geometry::GeometryOptions options;
    options.screws = geometry::ScrewSetting{"M6", {gap - 0.49L}};
    try {
        (void)geometry::BuildGeometry(design, options);
        ADD_FAILURE() << "a screw 0.49 mm from its rod was laid out";
    } catch (const geometry::GeometryError& e) {
        EXPECT_NE(std::string(e.what()).find("0.500 mm minimum gap"), std::string::npos) << e.what();
    }
    options.screws = geometry::ScrewSetting{"M6", {gap - 0.51L}};
    EXPECT_NO_THROW((void)geometry::BuildGeometry(design, options));
    options.screws->minimumGap = 1;
    EXPECT_THROW((void)geometry::BuildGeometry(design, options), geometry::GeometryError);
}

TEST(TuningScrewTest, LoadedLineMeetsItsEquation)
{
    EXPECT_NEAR(LoadedLineResonanceMHz(160, 55, 0), kSpeedOfLight / 0.64 / 1e6, 1e-9);
    for (const double c : {1e-15, 0.3e-12, 3e-12, 300e-12}) {
        const double f = LoadedLineResonanceMHz(160, 55, c);
        const double omega = 2 * std::numbers::pi * f * 1e6;
        EXPECT_NEAR(1 / std::tan(omega * 0.160 / kSpeedOfLight), omega * c * 55, 1e-9 * omega * c * 55) << c;
    }
}

geometry::FilterGeometry WithScrews(const poles::PoleDesign& design, std::vector<long double> depths)
{
    geometry::GeometryOptions options;
    options.screws = geometry::ScrewSetting{"M6", std::move(depths)};
    return geometry::BuildGeometry(design, options);
}

double CentreOf(const poles::PoleDesign& design, const AsDrawnModel& model)
{
    const auto figures = FiguresOf(model, design, SampleCurve(model, response::DefaultRange(design)));
    return static_cast<double>(figures.figures.centreMHz.value_or(0));
}

constexpr long double kLossless = std::numeric_limits<long double>::infinity();

TEST(TuningScrewTest, ScrewsMovedTogetherShiftTheCentreAsEachRodSays)
{
    const poles::PoleDesign design = designs::DefaultDesign();
    const geometry::FilterGeometry out = geometry::BuildGeometry(design);
    const AsDrawnModel bare(out, kLossless);
    const double centre = CentreOf(design, bare);
    // A flush screw is the wall.
    EXPECT_NEAR(CentreOf(design, AsDrawnModel(WithScrews(design, {0}), kLossless)), centre, 1e-9);
    for (const double fraction : {0.5, 0.75, 0.85}) {
        const geometry::FilterGeometry in = WithScrews(design, {fraction * out.openEndGap});
        const AsDrawnModel model(in, kLossless);
        double shift = 0;
        for (const ScrewTuning& t : TuningOf(model, in))
            shift += (t.frequencyMHz - t.flushMHz) / static_cast<double>(in.rods.size());
        const double moved = CentreOf(design, model) - centre;
        EXPECT_LT(moved, 0) << fraction;
        EXPECT_NEAR(moved, shift, 0.05 * std::abs(shift)) << fraction;
    }
}

TEST(TuningScrewTest, EachRodHasItsOwnDepthAndRange)
{
    const poles::PoleDesign design = designs::DefaultDesign();
    const long double gap = geometry::BuildGeometry(design).openEndGap;
    const geometry::FilterGeometry in = WithScrews(design, {0, 0.8L * gap, 0, 0});
    const AsDrawnModel model(in, kLossless);
    ASSERT_EQ(model.ScrewCapacitances().size(), 4u);
    EXPECT_EQ(model.ScrewCapacitances()[0], 0);
    EXPECT_GT(model.ScrewCapacitances()[1], 0.1e-12);
    const std::vector<ScrewTuning> tuning = TuningOf(model, in);
    ASSERT_EQ(tuning.size(), 4u);
    for (const ScrewTuning& t : tuning) {
        // Flush at the top of the range, the deepest 0.5 mm short of the rod.
        EXPECT_NEAR(t.deepestMm, static_cast<double>(gap) - 0.5, 1e-9);
        EXPECT_GT(t.flushMHz - t.deepestMHz, 0.02 * t.flushMHz);
        EXPECT_LT(t.mhzPerTurn, 0);
        EXPECT_NEAR(t.mhzPerTurn, t.mhzPerMm * 1.0, 1e-12);  // M6 x 1
    }
    EXPECT_EQ(tuning[0].frequencyMHz, tuning[0].flushMHz);
    EXPECT_LT(tuning[1].frequencyMHz, tuning[1].flushMHz - 5);
    // In deeper, each turn moves it further.
    EXPECT_LT(tuning[1].mhzPerTurn, 5 * tuning[0].mhzPerTurn);
}

// The depths for a shift come from the rods without their screws, so the
// model of the layout with its screws there must give that shift back.
TEST(TuningScrewTest, DepthsForAShiftGiveItOnTheModel)
{
    const poles::PoleDesign design = designs::DefaultDesign();
    const geometry::FilterGeometry flush = WithScrews(design, {0});
    const BareRods bare = BareRodsOf(flush);
    const AsDrawnModel screwed(WithScrews(design, {3}), kLossless);
    for (std::size_t i = 0; i < flush.rods.size(); ++i) {
        EXPECT_EQ(bare.impedances[i], screwed.RodImpedances()[i]);
        EXPECT_NEAR(bare.endCapacitances[i], screwed.EndCapacitances()[i] - screwed.ScrewCapacitances()[i], 1e-25);
    }
    const double deepest = static_cast<double>(flush.openEndGap) - 0.5;
    struct Shift {
        double mhz;
        bool reached;  // else the deepest
    };
    for (const Shift shift : {Shift{0, true}, Shift{0.5, true}, Shift{4.35, true}, Shift{200, false}}) {
        const std::vector<double> depths = DepthsForShift(flush, bare, shift.mhz);
        ASSERT_EQ(depths.size(), flush.rods.size());
        if (!shift.reached) {
            for (const double depth : depths)
                EXPECT_NEAR(depth, deepest, 1e-12);
            continue;
        }
        const geometry::FilterGeometry in = WithScrews(design, {depths.begin(), depths.end()});
        const std::vector<ScrewTuning> tuning = TuningOf(AsDrawnModel(in, kLossless), in);
        for (std::size_t i = 0; i < depths.size(); ++i)
            EXPECT_NEAR(tuning[i].flushMHz - tuning[i].frequencyMHz, shift.mhz, 1e-9) << shift.mhz << " rod " << i + 1;
    }
}

TEST(TuningScrewTest, ThreadsByName)
{
    const auto m6 = geometry::FindScrewThread("m6");
    ASSERT_TRUE(m6);
    EXPECT_EQ(m6->name, "M6");
    EXPECT_EQ(m6->pitch, 1);
    const auto unified = geometry::FindScrewThread("10-32");
    ASSERT_TRUE(unified);
    EXPECT_NEAR(static_cast<double>(unified->majorDiameter), 4.826, 5e-4);
    EXPECT_NEAR(static_cast<double>(unified->pitch), 0.794, 5e-4);
    EXPECT_FALSE(geometry::FindScrewThread("M7"));
    for (const geometry::ScrewThread& t : geometry::ScrewThreads()) {
        // The electrical diameter between the minor (d - 1.2269 P) and the major.
        EXPECT_LT(t.ElectricalDiameter(), t.majorDiameter) << t.name;
        EXPECT_GT(t.ElectricalDiameter(), t.majorDiameter - 1.2269L * t.pitch) << t.name;
    }
    geometry::GeometryOptions options;
    options.screws = geometry::ScrewSetting{"M7", {1}};
    EXPECT_THROW((void)geometry::BuildGeometry(designs::DefaultDesign(), options), geometry::GeometryError);
    options.screws = geometry::ScrewSetting{"M6", {1, 2}};
    EXPECT_THROW((void)geometry::BuildGeometry(designs::DefaultDesign(), options), geometry::GeometryError);
}

// The input rod's resonance as port 1 sees it, the rods beyond detuned by
// their screws: the peak of S11's group delay.
double InputResonance(const poles::PoleDesign& design, const std::vector<long double>& depths)
{
    const AsDrawnModel model(WithScrews(design, depths), kLossless);
    const double f0 = static_cast<double>(design.inputs.centreFrequency);
    double best = 0, peak = -1;
    double last = std::arg(model.Evaluate(0.99L * f0).s11);
    for (int i = 1; i <= 2400; ++i) {
        const double f = f0 * (0.99 + 0.07 * i / 2400);
        const double phase = std::arg(model.Evaluate(f).s11);
        double step = last - phase;
        if (step < -std::numbers::pi)
            step += 2 * std::numbers::pi;
        if (step > std::numbers::pi)
            step -= 2 * std::numbers::pi;
        if (step > peak) {
            peak = step;
            best = f;
        }
        last = phase;
    }
    return best;
}

TEST(TuningScrewTest, OneEndScrewMovesItsOwnResonatorAndLeavesTheOthers)
{
    const poles::PoleDesign design = designs::DefaultDesign();
    const long double deep = geometry::BuildGeometry(design).openEndGap - 0.6L;  // rods 2 and 3 far below
    const double start = InputResonance(design, {5, deep, deep, 5});
    const double own = InputResonance(design, {6, deep, deep, 5});
    const double far = InputResonance(design, {5, deep, deep, 6});
    // As rod 1's own line says it moves.
    const geometry::FilterGeometry at5 = WithScrews(design, {5, deep, deep, 5});
    const geometry::FilterGeometry at6 = WithScrews(design, {6, deep, deep, 5});
    const double said = TuningOf(AsDrawnModel(at6, kLossless), at6)[0].frequencyMHz -
                        TuningOf(AsDrawnModel(at5, kLossless), at5)[0].frequencyMHz;
    EXPECT_LT(own - start, -1);
    EXPECT_NEAR(own - start, said, 0.15 * std::abs(said));
    EXPECT_LT(std::abs(far - start), 0.05 * std::abs(own - start));
}

}  // namespace
}  // namespace farrowick::asdrawn
