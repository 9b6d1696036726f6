// SPDX-License-Identifier: GPL-3.0-or-later
// A run cut before the resonators have stopped ringing must not put the cut
// into the spectrum: synthetic probe signals of a known lossless two-port.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "fieldsolver/RingDown.h"
#include "fieldsolver/SParameters.h"

namespace farrowick::fieldsolver {
namespace {

constexpr double kPi = std::numbers::pi;

// A series L-C between two 50 ohm ports, Q 30 at 435 MHz from the ports:
// lossless, so |S11|^2 + |S21|^2 = 1 at every frequency. S21(s) = 2 a s /
// (s^2 + 2 a s + w0^2) with a = w0 / 2Q, and S11 = 1 - S21. A series
// resistor for an unloaded Q adds w0 / 2Qu to the damping alone. Port 1 is driven by a Gaussian pulse
// like the solver's; the ringing is integrated in fine steps and sampled as
// the solver's probes are, currents half a timestep after voltages.
class SeriesResonator {
public:
    static constexpr double kF0 = 435e6, kQ = 30, kZ = 50;
    static constexpr double kSample = 190e-12, kFine = 1e-12;

    explicit SeriesResonator(double endSeconds, double unloadedQ = std::numeric_limits<double>::infinity())
    {
        const double w0 = 2 * kPi * kF0, a = w0 / (2 * kQ), damping = a + w0 / (2 * unloadedQ);
        const auto steps = static_cast<std::size_t>(endSeconds / kFine) + 2;
        b2_.resize(steps);
        // y'' + 2a y' + w0^2 y = 2a x'(t), by fourth-order Runge-Kutta.
        double y = 0, v = 0;
        auto slope = [&](double t, double yy, double vv) {
            return 2 * a * Drive(t) - 2 * damping * vv - w0 * w0 * yy;
        };
        for (std::size_t k = 0; k < steps; ++k) {
            b2_[k] = y;
            const double t = static_cast<double>(k) * kFine, h = kFine;
            const double k1y = v, k1v = slope(t, y, v);
            const double k2y = v + h / 2 * k1v, k2v = slope(t + h / 2, y + h / 2 * k1y, v + h / 2 * k1v);
            const double k3y = v + h / 2 * k2v, k3v = slope(t + h / 2, y + h / 2 * k2y, v + h / 2 * k2v);
            const double k4y = v + h * k3v, k4v = slope(t + h, y + h * k3y, v + h * k3v);
            y += h / 6 * (k1y + 2 * k2y + 2 * k3y + k4y);
            v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        }
        const auto samples = static_cast<std::size_t>(endSeconds / kSample);
        for (std::size_t n = 0; n < samples; ++n) {
            const double tu = static_cast<double>(n) * kSample, ti = tu + kSample / 2;
            const double b2u = At(tu), b2i = At(ti);
            port1.voltage.time.push_back(tu);
            port1.voltage.value.push_back(2 * Pulse(tu) - b2u);  // a1 + b1, b1 = a1 - b2
            port1.current.time.push_back(ti);
            port1.current.value.push_back(b2i / kZ);  // (a1 - b1) / Z
            port2.voltage.time.push_back(tu);
            port2.voltage.value.push_back(b2u);  // b2, nothing comes back
            port2.current.time.push_back(ti);
            port2.current.value.push_back(-b2i / kZ);
        }
    }

    PortSignals port1, port2;

private:
    static constexpr double kDelay = 8e-9, kWidth = 2.5e-9;
    static double Pulse(double t)
    {
        const double u = (t - kDelay) / kWidth;
        return std::exp(-u * u) * std::cos(2 * kPi * kF0 * (t - kDelay));
    }
    static double Drive(double t)  // the pulse's derivative
    {
        const double u = (t - kDelay) / kWidth, w = 2 * kPi * kF0;
        return std::exp(-u * u) *
               (-2 * u / kWidth * std::cos(w * (t - kDelay)) - w * std::sin(w * (t - kDelay)));
    }
    double At(double t) const { return b2_[static_cast<std::size_t>(std::lround(t / kFine))]; }

    std::vector<double> b2_;
};

std::vector<double> Band()
{
    std::vector<double> f;
    for (double mhz = 360; mhz <= 510; mhz += 0.5) f.push_back(mhz * 1e6);
    return f;
}

TEST(RingDown, CutRingingBreaksTheEnergyBalanceUnlessExtended)
{
    // The ringing's energy down about 30 dB when the run ends, as the solver's
    // default end criterion leaves it.
    const SeriesResonator early(90e-9);
    EXPECT_GT(WorstPowerSum(ComputeSParameters(early.port1, early.port2, Band(), Ringing::Cut)), kPowerSumLimit);
    const response::SParameterCurve extended = ComputeSParameters(early.port1, early.port2, Band(), Ringing::Extended);
    EXPECT_LE(WorstPowerSum(extended), kPowerSumLimit);

    // Against the exact response, too.
    const double w0 = 2 * kPi * SeriesResonator::kF0, a = w0 / (2 * SeriesResonator::kQ);
    for (const response::SParameterSample& p : extended) {
        const std::complex<double> s(0, 2 * kPi * static_cast<double>(p.frequencyMHz) * 1e6);
        const std::complex<double> s21 = 2 * a * s / (s * s + 2 * a * s + w0 * w0);
        const std::complex<double> got(static_cast<double>(p.s21.real()), static_cast<double>(p.s21.imag()));
        EXPECT_NEAR(std::abs(got - s21), 0, 2e-3) << static_cast<double>(p.frequencyMHz) << " MHz";
    }
}

// A lossy run rings down sooner, and the fitted ringing must not put back
// power the metal took: the sum stays below 1 everywhere, and the loss at
// the centre is the circuit's.
TEST(RingDown, LossyRingingStaysBelowOneAndKeepsItsLoss)
{
    constexpr double kUnloadedQ = 300;
    const SeriesResonator early(60e-9, kUnloadedQ);
    const response::SParameterCurve curve = ComputeSParameters(early.port1, early.port2, Band(), Ringing::Extended);
    EXPECT_LT(WorstPowerSum(curve), 1);
    const double w0 = 2 * kPi * SeriesResonator::kF0, a = w0 / (2 * SeriesResonator::kQ);
    const double damping = a + w0 / (2 * kUnloadedQ);
    for (const response::SParameterSample& p : curve) {
        const std::complex<double> s(0, 2 * kPi * static_cast<double>(p.frequencyMHz) * 1e6);
        const std::complex<double> s21 = 2 * a * s / (s * s + 2 * damping * s + w0 * w0), s11 = 1.0 - s21;
        const double exact = 1 - std::norm(s11) - std::norm(s21);
        const double got = static_cast<double>(1 - std::norm(p.s11) - std::norm(p.s21));
        EXPECT_NEAR(got, exact, 2e-3) << static_cast<double>(p.frequencyMHz) << " MHz";
    }
}

// The four probes of one run ring with the filter's poles: fitted together
// they share one set, each with its own amplitudes, and each probe's model
// follows its own late samples. Probes sampled at different rates cannot
// share a model.
TEST(RingDown, ProbesOfOneRunShareTheirPoles)
{
    const SeriesResonator run(90e-9);
    const std::vector<const ProbeSeries*> probes{&run.port1.voltage, &run.port1.current, &run.port2.voltage,
                                                 &run.port2.current};
    const std::optional<std::vector<RingDown>> rings = FitRingDowns(probes);
    ASSERT_TRUE(rings);
    ASSERT_EQ(rings->size(), 4u);
    const double w0 = 2 * kPi * SeriesResonator::kF0, a = w0 / (2 * SeriesResonator::kQ);
    const std::complex<double> expected =
        std::exp(std::complex<double>(-a, std::sqrt(w0 * w0 - a * a)) * rings->front().step);
    for (std::size_t k = 0; k < probes.size(); ++k) {
        SCOPED_TRACE("probe " + std::to_string(k));
        const RingDown& ring = (*rings)[k];
        EXPECT_EQ(ring.poles, rings->front().poles);
        EXPECT_EQ(ring.lastTime, probes[k]->time.back());
        EXPECT_LT(ring.residual, 1e-3);
        double nearest = 1;
        for (std::complex<double> z : ring.poles) nearest = std::min(nearest, std::abs(z - expected));
        EXPECT_LT(nearest, 1e-4);
        // The model at the last sample is the last sample.
        std::complex<double> last = 0;
        for (std::complex<double> c : ring.amplitudes) last += c;
        EXPECT_NEAR(last.real(), probes[k]->value.back(), 2e-3 * std::fabs(probes[k]->value.back()) + 1e-9);
    }

    ProbeSeries coarse;
    for (std::size_t k = 0; k < run.port2.current.time.size(); k += 2) {
        coarse.time.push_back(run.port2.current.time[k]);
        coarse.value.push_back(run.port2.current.value[k]);
    }
    EXPECT_FALSE(FitRingDowns({&run.port1.voltage, &coarse}));
    EXPECT_FALSE(FitRingDowns({}));
}

TEST(RingDown, FindsTheResonatorsPoleInTheLateSamples)
{
    const SeriesResonator run(90e-9);
    const std::optional<RingDown> ring = FitRingDown(run.port2.voltage);
    ASSERT_TRUE(ring);
    EXPECT_LT(ring->residual, 1e-3);
    const double w0 = 2 * kPi * SeriesResonator::kF0, a = w0 / (2 * SeriesResonator::kQ);
    const std::complex<double> expected = std::exp(std::complex<double>(-a, std::sqrt(w0 * w0 - a * a)) * ring->step);
    double nearest = 1;
    for (std::complex<double> z : ring->poles) nearest = std::min(nearest, std::abs(z - expected));
    EXPECT_LT(nearest, 1e-4);
}

TEST(RingDown, TrustsNoModelForNoiseOrUnevenSamples)
{
    ProbeSeries noise;
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    for (int k = 0; k < 600; ++k) {
        noise.time.push_back(k * 1e-10);
        noise.value.push_back(normal(random));
    }
    EXPECT_FALSE(FitRingDown(noise));

    const SeriesResonator run(90e-9);
    ProbeSeries uneven = run.port2.voltage;
    uneven.time[uneven.time.size() - 10] += 0.3 * SeriesResonator::kSample;
    EXPECT_FALSE(FitRingDown(uneven));
}

}  // namespace
}  // namespace farrowick::fieldsolver
