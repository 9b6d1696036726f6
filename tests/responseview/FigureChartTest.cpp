// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <numeric>

#include "responseview/FigureChart.h"

namespace farrowick::responseview {
namespace {

double Total(const std::vector<std::pair<double, double>>& bars)
{
    return std::accumulate(bars.begin(), bars.end(), 0.0, [](double sum, const auto& bar) { return sum + bar.second; });
}

// Every value lands in a bin, the largest in the last; equal values in one.
TEST(FigureChart, HistogramCountsEveryValue)
{
    const std::vector<double> values = {1, 2, 2, 3, 4, 4, 4, 5};
    const auto bars = Histogram(values, 4);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(Total(bars), 8);
    EXPECT_DOUBLE_EQ(bars.front().first, 1.5);
    EXPECT_EQ(bars.back().second, 4);  // 4, 4, 4 and 5
    const auto same = Histogram({7, 7, 7}, 5);
    EXPECT_EQ(Total(same), 3);
    EXPECT_TRUE(Histogram({}, 5).empty());
}

// Each panel's series is drawn in its own colour inside its own frame.
TEST(FigureChart, PanelsAreDrawnDownThePage)
{
    FigureChartContent content;
    content.title = QStringLiteral("two panels");
    content.panels.push_back({QStringLiteral("x"), QStringLiteral("y"),
                              {{QStringLiteral("line"), {{0, 0}, {1, 1}, {2, 0}}, SeriesStyle::Line}}, {1}});
    content.panels.push_back({QStringLiteral("x"), QStringLiteral("n"),
                              {{QStringLiteral("bars"), Histogram({1, 2, 2, 3}, 3), SeriesStyle::Bars}}, {}});
    QImage image(600, 500, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        DrawFigureChart(painter, QRectF(0, 0, 600, 500), content);
    }
    const auto coloured = [&](int fromY, int toY) {
        int count = 0;
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.saturation() > 100;
            }
        return count;
    };
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));  // the background is painted
    EXPECT_GT(coloured(40, 250), 50);   // the line in the upper panel
    EXPECT_GT(coloured(270, 480), 50);  // the bars in the lower
}

// A series named as one in an earlier panel keeps its colour there (each
// rod one colour through a chart); another name takes a colour of its own.
TEST(FigureChart, ASeriesKeepsItsColourFromPanelToPanel)
{
    const auto flat = [](double y) { return std::vector<std::pair<double, double>>{{0, y}, {10, y}}; };
    FigureChartContent content;
    for (const char* name : {"rod 2", "rod 3"}) {
        FigurePanel panel{QStringLiteral("x"), QStringLiteral("y"), {}, {}};
        panel.series.push_back({QStringLiteral("rod 1"), flat(1), SeriesStyle::Line});
        panel.series.push_back({QString::fromLatin1(name), flat(2), SeriesStyle::Line});
        content.panels.push_back(panel);
    }
    QImage image(600, 500, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        DrawFigureChart(painter, QRectF(0, 0, 600, 500), content);
    }
    // Each panel's lines from its bottom (y 1) to its top (y 2), away from the legend.
    std::vector<QRgb> upper, lower;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb c = image.pixelColor(300, y).rgb();
        if (QColor(c).saturation() <= 100)
            continue;
        auto& column = y < 250 ? upper : lower;
        if (column.empty() || column.back() != c)
            column.push_back(c);
    }
    ASSERT_EQ(upper.size(), 2u);
    ASSERT_EQ(lower.size(), 2u);
    EXPECT_EQ(upper[1], lower[1]);  // rod 1, drawn lower in each panel
    EXPECT_NE(upper[0], lower[0]);  // rod 2 above, rod 3 below
    EXPECT_NE(lower[0], lower[1]);
}

}  // namespace
}  // namespace farrowick::responseview

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
