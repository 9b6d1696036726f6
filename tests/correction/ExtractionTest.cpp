// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Extraction.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "correction/Targets.h"

namespace farrowick::correction {
namespace {

struct PrototypeCase {
    const char* name;
    poles::PoleInputs inputs;
};

poles::PoleInputs Chebyshev(int poles, long double ripple)
{
    poles::PoleInputs inputs = poles::DefaultInputs();
    inputs.poles = poles;
    inputs.response = poles::Response::Chebyshev;
    inputs.rippleDb = ripple;
    return inputs;
}

class PrototypeMatrixTest : public testing::TestWithParam<PrototypeCase> {};

// The matrix of the g-values gives the prototype's own |S11|^2 across the
// band and its skirts, and conserves power.
TEST_P(PrototypeMatrixTest, GivesThePrototypesReflection)
{
    const poles::PoleDesign design = poles::Design(GetParam().inputs);
    const CouplingMatrix m = PrototypeMatrix(design);
    for (const double w : ExtractionGrid(design)) {
        const MatrixSample s = MatrixResponse(m, w);
        const long double f = FrequencyAt(design, w);
        EXPECT_NEAR(std::norm(s.s11), static_cast<double>(PrototypeReflection(design, f)), 1e-9) << "w' " << w;
        EXPECT_NEAR(std::norm(s.s11) + std::norm(s.s21), 1, 1e-12) << "w' " << w;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Prototypes, PrototypeMatrixTest,
    testing::Values(PrototypeCase{"Butterworth4", poles::DefaultInputs()},
                    PrototypeCase{"Chebyshev5Poles0p1dB", Chebyshev(5, 0.1L)},
                    PrototypeCase{"Chebyshev8Poles0p01dB", Chebyshev(8, 0.01L)}),
    [](const testing::TestParamInfo<PrototypeCase>& info) { return std::string(info.param.name); });

// A filter detuned, mis-coupled and cross-coupled as an interdigital array
// is, read back from its magnitudes alone, starting from the prototype:
// four resonators with their crossings, and five without. (From five with
// crossings, and seven without, a second matrix can have the same
// magnitudes, which is why the correction judges each result by the
// response itself.) The fit stops
// where the magnitudes agree to 1e-7, which leaves the weakest directions
// (a crossing traded against the offsets) a few thousandths loose.
TEST(FitMatrix, RecoversAMatrixFromItsMagnitudes)
{
    constexpr double kLoose = 3e-3;
    for (const auto& [poles, crossing] : {std::pair{4, -0.03}, std::pair{5, 0.0}}) {
        const poles::PoleDesign design = poles::Design(Chebyshev(poles, 0.04L));
        const CouplingMatrix start = PrototypeMatrix(design);
        CouplingMatrix truth = start;
        for (std::size_t i = 0; i < truth.Size(); ++i)
            truth.offsets[i] = i == 0 || i + 1 == truth.Size() ? 0.1 : -0.05;
        truth.couplings.front() = truth.couplings.back() = start.couplings.front() * 1.05;
        for (double& x : truth.crossings)
            x = crossing;
        truth.load = start.load * 0.95;
        const std::vector<double> grid = ExtractionGrid(design);
        std::vector<MatrixSample> measured;
        for (const double w : grid)
            measured.push_back(MatrixResponse(truth, w));
        const Extraction e = FitMatrix(grid, measured, start);
        EXPECT_LT(e.rms, 1e-6) << poles << " poles";
        EXPECT_NEAR(e.matrix.load, truth.load, kLoose) << poles << " poles";
        for (std::size_t i = 0; i < truth.Size(); ++i)
            EXPECT_NEAR(e.matrix.offsets[i], truth.offsets[i], kLoose) << poles << " poles, resonator " << i + 1;
        for (std::size_t i = 0; i + 1 < truth.Size(); ++i)
            EXPECT_NEAR(e.matrix.couplings[i], truth.couplings[i], kLoose) << poles << " poles, pair " << i + 1;
        for (std::size_t i = 0; i + 2 < truth.Size(); ++i)
            EXPECT_NEAR(e.matrix.crossings[i], truth.crossings[i], kLoose) << poles << " poles, crossing " << i + 1;
    }
}

// The crossings an interdigital array adds, taken in: the compensated
// matrix gives the prototype's return loss to a fraction of a decibel
// across the band, where the prototype's own matrix with those crossings
// added is decibels off.
TEST(CompensatedMatrix, KeepsThePrototypesResponseWithTheArraysCrossings)
{
    const poles::PoleDesign design = poles::Design(Chebyshev(5, 0.01L));
    const std::vector<double> crossings{-0.028, 0.045, -0.028};
    const CouplingMatrix compensated = CompensatedMatrix(design, crossings);
    CouplingMatrix plain = PrototypeMatrix(design);
    plain.crossings = crossings;
    double worstCompensated = 0, worstPlain = 0;
    for (const double w : ExtractionGrid(design)) {
        const double prototype = 10 * std::log10(static_cast<double>(PrototypeReflection(design, FrequencyAt(design, w))));
        if (!(prototype > -30) || std::abs(w) > 1)
            continue;  // the band, where the return loss is under 30 dB
        const auto db = [w](const CouplingMatrix& m) { return 20 * std::log10(std::abs(MatrixResponse(m, w).s11)); };
        worstCompensated = std::max(worstCompensated, std::abs(db(compensated) - prototype));
        worstPlain = std::max(worstPlain, std::abs(db(plain) - prototype));
    }
    EXPECT_LT(worstCompensated, 0.5);
    EXPECT_GT(worstPlain, 2);
    EXPECT_EQ(compensated.crossings, crossings);
}

TEST(FitMatrix, RefusesWhatItCannotFit)
{
    const poles::PoleDesign design = poles::Design(poles::DefaultInputs());
    const CouplingMatrix m = PrototypeMatrix(design);
    EXPECT_THROW(FitMatrix({0.0, 1.0}, {MatrixSample{}}, m), std::invalid_argument);
    CouplingMatrix one{{0.0}, {}, {}, 1};
    EXPECT_THROW(FitMatrix({0.0}, {MatrixSample{}}, one), std::invalid_argument);
}

}  // namespace
}  // namespace farrowick::correction

