// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "response/ResponseModel.h"
#include "response/Touchstone.h"
#include "response/ResponseWriters.h"
#include "response/UnloadedQ.h"
#include "support/Curves.h"
#include "support/TextLines.h"

namespace farrowick::response {
namespace {

using farrowick::testing::Lines;

// 415 to 455 MHz: the pass band, but neither -40 dB edge.
ResponseReport Report(const Conductor& conductor, int points)
{
    const ResponseModel model = designs::DefaultModel(conductor.conductivity);
    ResponseReport report;
    report.design = designs::DefaultDesign();
    report.conductor = conductor.name;
    report.curve = SampleCurve(model, {415, 455, points});
    report.figures = FiguresOf(model, report.curve);
    return report;
}

// A small Touchstone 1.1 reader written from the format alone: comments
// after "!", one option line, then per frequency nine numbers for a two-port.
struct TouchstoneFile {
    std::vector<std::string> options;
    std::vector<std::array<double, 9>> rows;
};

TouchstoneFile ReadTouchstone(const std::string& text)
{
    TouchstoneFile file;
    bool haveOptions = false;
    for (std::string line : Lines(text)) {
        if (const std::size_t bang = line.find('!'); bang != std::string::npos)
            line.erase(bang);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string token; words >> token;)
            tokens.push_back(token);
        if (tokens.empty())
            continue;
        if (tokens[0] == "#") {
            if (haveOptions || !file.rows.empty())
                throw std::runtime_error("option line repeated or after data");
            haveOptions = true;
            file.options.assign(tokens.begin() + 1, tokens.end());
            continue;
        }
        if (!haveOptions)
            throw std::runtime_error("data before the option line");
        if (tokens.size() != 9)
            throw std::runtime_error("a two-port line needs nine numbers: " + line);
        std::array<double, 9> row{};
        for (std::size_t i = 0; i < 9; ++i) {
            std::size_t used = 0;
            row[i] = std::stod(tokens[i], &used);
            if (used != tokens[i].size())
                throw std::runtime_error("not a number: " + tokens[i]);
        }
        file.rows.push_back(row);
    }
    return file;
}

TEST(TouchstoneText, ReadsBackAsASymmetricTwoPortInAscendingMegahertz)
{
    const ResponseReport report = Report(*FindConductor("aluminium"), 71);
    const std::string text = TouchstoneText(report.curve, DescribeReport(report));
    const TouchstoneFile file = ReadTouchstone(text);

    EXPECT_EQ(file.options, (std::vector<std::string>{"MHZ", "S", "DB", "R", "50"}));
    ASSERT_EQ(file.rows.size(), report.curve.size());
    for (std::size_t i = 0; i < file.rows.size(); ++i) {
        const auto& row = file.rows[i];
        const SParameterSample& sample = report.curve[i];
        if (i > 0) {
            EXPECT_GT(row[0], file.rows[i - 1][0]);
        }
        EXPECT_NEAR(row[0], static_cast<double>(sample.frequencyMHz), 1e-6);
        EXPECT_NEAR(row[1], static_cast<double>(MagnitudeDb(sample.s11)), 1e-6);
        EXPECT_NEAR(row[2], static_cast<double>(AngleDegrees(sample.s11)), 1e-4);
        EXPECT_NEAR(row[3], static_cast<double>(MagnitudeDb(sample.s21)), 1e-6);
        EXPECT_NEAR(row[4], static_cast<double>(AngleDegrees(sample.s21)), 1e-4);
        // Reciprocal and symmetric.
        EXPECT_EQ(row[5], row[3]);
        EXPECT_EQ(row[6], row[4]);
        EXPECT_EQ(row[7], row[1]);
        EXPECT_EQ(row[8], row[2]);
        EXPECT_GT(row[2], -180.0);
        EXPECT_LE(row[2], 180.0);
    }
    // The header says what was modelled.
    EXPECT_NE(text.find("! Four-pole interdigital band-pass filter: 435.000 MHz +-8.000 MHz"), std::string::npos);
    EXPECT_NE(text.find("! Conductor aluminium, unloaded Q "), std::string::npos);
}

TEST(CsvText, HeaderThenOneRowPerSample)
{
    const ResponseReport report = Report(*FindConductor("copper"), 11);
    const std::vector<std::string> lines = Lines(CsvText(report.curve));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "frequency_mhz,s11_db,s11_deg,s21_db,s21_deg");
    EXPECT_EQ(lines[1].substr(0, lines[1].find(',')), "415.000000");
    EXPECT_EQ(lines[11].substr(0, lines[11].find(',')), "455.000000");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 4) << lines[i];
}

TEST(JsonText, FiguresDesignAndPointsWithAbsentValuesAsNull)
{
    const ResponseReport lossless = Report(*FindConductor("pec"), 11);
    const nlohmann::json json = nlohmann::json::parse(JsonText(lossless));
    EXPECT_EQ(json.at("design").at("centreFrequencyMHz"), 435.0);
    EXPECT_EQ(json.at("conductor"), "pec");
    EXPECT_TRUE(json.at("figures").at("unloadedQ").is_null());
    EXPECT_TRUE(json.at("figures").at("lower40dBMHz").is_null());
    EXPECT_NEAR(json.at("figures").at("centreMHz").get<double>(), 435.0, 1e-6);
    ASSERT_EQ(json.at("points").size(), 11u);
    EXPECT_EQ(json.at("points")[10].at("frequencyMHz"), 455.0);

    ResponseReport curveOnly;
    curveOnly.curve = lossless.curve;
    const nlohmann::json bare = nlohmann::json::parse(JsonText(curveOnly));
    EXPECT_TRUE(bare.at("design").is_null());
    EXPECT_TRUE(bare.at("conductor").is_null());
}

TEST(TableText, FiguresThenAlignedRows)
{
    const std::string text = TableText(Report(*FindConductor("copper"), 11));
    for (const char* expected : {"Conductor             copper\n", "Unloaded Q            1811\n",
                                 "Centre of -3 dB band  435.000 MHz\n", "-40 dB edges          below the range ... "
                                                                        "above the range\n",
                                 "Insertion loss        0.341 dB\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;
    const std::vector<std::string> lines = Lines(text.substr(text.find("\n\n") + 2));
    ASSERT_EQ(lines.size(), 12u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.size(), lines[0].size()) << line;
}

// A solver's curve a little above |S11|^2 + |S21|^2 = 1, as a perfect-
// conductor draft run gives (up to 1.00106), reads back passive from its
// file at the six decimals written; a passive one is written as it is.
TEST(PassiveTouchstone, ScalesOnlyWhatExceedsOneAndSaysSo)
{
    const long double over = std::sqrt(1.00106L / 2);
    const SParameterCurve solved = {{430, {over, 0}, {0, over}},            // active
                                    {435, {0.1L, 0}, {0, 0.9L}},           // lossy
                                    {440, {0, 0.6L}, {0.8L, 0}}};          // exactly 1
    const std::string text = PassiveTouchstoneText(solved, {"solver run"});
    EXPECT_NE(text.find("! Made passive: 2 of 3 points scaled to |S11|^2 + |S21|^2 = 0.999999 (as solved up to "
                        "1.001060"),
              std::string::npos)
        << text;
    const SParameterCurve written = ParseTouchstone(text);
    ASSERT_EQ(written.size(), 3u);
    for (const SParameterSample& s : written)
        EXPECT_LE(std::norm(s.s11) + std::norm(s.s21), 1.0L) << s.frequencyMHz;
    // The lossy point and every phase as solved.
    EXPECT_NEAR(static_cast<double>(std::abs(written[1].s21)), 0.9, 1e-6);
    EXPECT_NEAR(static_cast<double>(std::arg(written[0].s21)), std::numbers::pi / 2, 1e-6);

    const SParameterCurve lossy = {solved[1], {436, {0.5L, 0}, {0.5L, 0}}};
    const std::string passive = PassiveTouchstoneText(lossy, {});
    EXPECT_NE(passive.find("! Passive as solved"), std::string::npos) << passive;
    const std::string plain = TouchstoneText(lossy);
    EXPECT_EQ(passive.substr(passive.find("# MHZ")), plain.substr(plain.find("# MHZ")));
}

}  // namespace
}  // namespace farrowick::response
