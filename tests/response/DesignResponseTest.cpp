// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "response/DesignResponse.h"
#include "response/ResponseModel.h"
#include "response/UnloadedQ.h"
#include "support/Designs.h"

namespace farrowick::response {
namespace {

using namespace poles;

const response::Conductor kPerfect{"pec", std::numeric_limits<long double>::infinity()};
const response::Conductor kCopper{"copper", 5.8e7L};

PoleInputs Inputs(int n, Response response, long double ripple)
{
    PoleInputs in = DefaultInputs();
    in.centreFrequency = 1296;
    in.bandwidth = 10;
    in.boxDepth = 20;
    in.rodDiameter = 8;
    in.poles = n;
    in.response = response;
    in.rippleDb = ripple;
    return in;
}

struct Prototype {
    Response response;
    long double ripple;
};

const Prototype kPrototypes[] = {
    {Response::Butterworth, 0}, {Response::Chebyshev, 0.01L}, {Response::Chebyshev, 0.1L}, {Response::Chebyshev, 0.5L}};

// Without loss the coupled resonators are the prototype mapped by
// w' = (f/F - F/f) / w: |S21|^2 = 1 / (1 + eps^2 T_N(w')^2).
TEST(DesignResponse, LosslessCurveIsThePrototypesClosedForm)
{
    for (const int n : {3, 5, 7}) {
        for (const Prototype& p : kPrototypes) {
            const PoleDesign d = Design(Inputs(n, p.response, p.ripple));
            ASSERT_TRUE(d.validity.HasDimensions());
            const long double f0 = d.inputs.centreFrequency, w = d.fractionalBandwidth;
            long double worst = 0;
            for (const response::SParameterSample& s : ResponseCurve(d, kPerfect)) {
                const long double f = s.frequencyMHz;
                const long double expected = -PrototypeAttenuationDb(d.inputs, (f / f0 - f0 / f) / w);
                worst = std::max(worst, std::fabs(response::MagnitudeDb(s.s21) - expected));
            }
            EXPECT_LT(worst, 0.05L) << n << " poles, ripple " << p.ripple;
        }
    }
}

// |S11| has a zero for each resonator: N separate dips for Chebyshev.
TEST(DesignResponse, ChebyshevReflectionZerosCountThePoles)
{
    for (const int n : {3, 4, 5, 6, 7, 10}) {
        const PoleDesign d = Design(Inputs(n, Response::Chebyshev, 0.1L));
        const BandEdge& band = d.band.edges[0];
        const response::SParameterCurve curve =
            ResponseCurve(d, kPerfect, {band.lowMHz, band.highMHz, 40001});
        int zeros = 0;
        for (std::size_t i = 1; i + 1 < curve.size(); ++i) {
            const long double here = std::abs(curve[i].s11);
            if (here < std::abs(curve[i - 1].s11) && here < std::abs(curve[i + 1].s11) && here < 0.01L)
                ++zeros;
        }
        EXPECT_EQ(zeros, n) << n << " poles";
    }
}

// The window's record handed over as the one design gives the window's
// model to the last bit: its k12, k23, k12 and Qe over seven half-bandwidths,
// with the rods' Q of its box and rod.
TEST(DesignResponse, FourButterworthPolesAreTheWindowsModel)
{
    const FilterDesign record = designs::Computed(435, 8, 19.05L, 9.52L);
    const PoleDesign d = FromRecord(record);
    const long double qu = RodUnloadedQ(record.BoxDepth, record.RodDiameter, record.CentreFrequency, kCopper.conductivity);
    EXPECT_EQ(UnloadedQOf(d, kCopper), qu);
    const FrequencyRange range = SevenHalfBandwidths(record.CentreFrequency, record.FractionalBandwidth);
    EXPECT_EQ(DefaultRange(d).fromMHz, range.fromMHz);
    EXPECT_EQ(DefaultRange(d).toMHz, range.toMHz);
    const CoupledResonators window{record.CentreFrequency, record.FractionalBandwidth,
                                   {record.Coupling12, record.Coupling23, record.Coupling12}, record.ExternalQ};
    const SParameterCurve ours = ResponseCurve(d, kCopper);
    const SParameterCurve theirs = SampleCurve(ResponseModel(window, qu), range);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].s21, theirs[i].s21);
        EXPECT_EQ(ours[i].s11, theirs[i].s11);
    }
}

// The metal's loss at the centre, against the classical estimate
// 4.343 sum(g) / (w Qu) dB, which holds where w Qu is large.
TEST(DesignResponse, InsertionLossFollowsTheClassicalEstimate)
{
    for (const int n : {2, 5, 10}) {
        const PoleDesign d = Design(Inputs(n, Response::Butterworth, 0));
        const long double qu = UnloadedQOf(d, kCopper);
        long double sum = 0;
        for (int k = 1; k <= n; ++k)
            sum += d.g[static_cast<std::size_t>(k)];
        const long double estimate = 4.343L * sum / (d.fractionalBandwidth * qu);
        EXPECT_NEAR(static_cast<double>(InsertionLossDb(d, kCopper)), static_cast<double>(estimate),
                    0.05 * static_cast<double>(estimate))
            << n << " poles";
        EXPECT_NEAR(static_cast<double>(InsertionLossDb(d, kPerfect)), 0, 1e-12);
    }
}

// The span reaches about -67 dB of the prototype on both sides, and its
// ends do not cut into the pass band for two poles either.
TEST(DesignResponse, DefaultRangeShowsTheSkirts)
{
    for (const int n : {2, 3, 6, 10}) {
        const PoleDesign d = Design(Inputs(n, Response::Chebyshev, 0.5L));
        const response::SParameterCurve curve = ResponseCurve(d, kPerfect);
        EXPECT_EQ(curve.size(), 1001u);
        const long double low = response::MagnitudeDb(curve.front().s21);
        const long double high = response::MagnitudeDb(curve.back().s21);
        EXPECT_LT(std::max(low, high), n == 2 ? -40 : -60) << n << " poles";
    }
}

TEST(DesignResponse, RefusesADesignWithoutDimensions)
{
    PoleInputs in = Inputs(5, Response::Butterworth, 0);
    in.centreFrequency = 10;
    const PoleDesign refused = Design(in);
    EXPECT_THROW(ResonatorsOf(refused), std::invalid_argument);
    EXPECT_THROW(ResponseCurve(refused, kCopper), std::invalid_argument);
    response::CoupledResonators many{435, 0.03L, std::vector<long double>(16, 0.02L), 30};
    EXPECT_THROW(response::ResponseModel(many, 1000), std::invalid_argument);
}

}  // namespace
}  // namespace farrowick::response
