// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>

#include "design/DesignComputation.h"
#include "support/TempDirectory.h"
#include "response/ResponseFigures.h"
#include "response/DesignResponse.h"
#include "response/ResponseModel.h"
#include "responseview/ResponseChart.h"

namespace farrowick::responseview {
namespace {

using farrowick::testing::TempDirectory;
using namespace farrowick::response;

poles::PoleDesign Design(long double f, long double b)
{
    FilterDesign design;
    design.CentreFrequency = f;
    design.Bandwidth = b;
    design.BoxDepth = 19.05L;
    design.RodDiameter = 9.52L;
    ComputeDesign(design);
    return poles::FromRecord(design);
}

// The default design without loss, with its marks.
ChartContent DefaultContent()
{
    const poles::PoleDesign design = Design(435, 8);
    const ResponseModel model(ResonatorsOf(design), std::numeric_limits<long double>::infinity());
    ChartContent content;
    content.curve = SampleCurve(model, DefaultRange(design));
    const ResponseFigures figures = FiguresOf(model, content.curve);
    content.title = QStringLiteral("435 MHz");
    content.lower3dBMHz = 427;
    content.upper3dBMHz = 443;
    content.lower40dBMHz = figures.lower40dBMHz;
    content.upper40dBMHz = figures.upper40dBMHz;
    return content;
}

// Columns holding a pixel of exactly this colour, over the plot's lower half
// (below the labels).
std::set<int> ColumnsOf(const QImage& image, const QRectF& plot, QColor colour)
{
    std::set<int> columns;
    for (int y = static_cast<int>(plot.center().y()); y < static_cast<int>(plot.bottom()) - 1; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                columns.insert(x);
        }
    }
    return columns;
}

int ExpectedColumn(const QRectF& plot, long double from, long double to, long double f)
{
    return static_cast<int>(std::lround(plot.left() + static_cast<double>((f - from) / (to - from)) * plot.width()));
}

TEST(ResponseChart, PngHasTheCurvesAndEachMarkAtItsFrequencysColumn)
{
    const TempDirectory dir;
    const ChartContent content = DefaultContent();
    const std::string path = dir / "chart.png";
    SaveResponseChart(QString::fromStdString(path), content);

    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path)));
    ASSERT_EQ(image.size(), kDefaultChartSize);
    image = image.convertToFormat(QImage::Format_RGB32);

    const QRectF plot = LayoutChart(QRectF(QPointF(0, 0), QSizeF(kDefaultChartSize)), content).plot;
    const long double from = content.curve.front().frequencyMHz;
    const long double to = content.curve.back().frequencyMHz;
    EXPECT_EQ(ColumnsOf(image, plot, kHalfPowerMarkColour),
              (std::set<int>{ExpectedColumn(plot, from, to, 427), ExpectedColumn(plot, from, to, 443)}));
    EXPECT_EQ(ColumnsOf(image, plot, kStopMarkColour),
              (std::set<int>{ExpectedColumn(plot, from, to, *content.lower40dBMHz),
                             ExpectedColumn(plot, from, to, *content.upper40dBMHz)}));

    // The pass band's top is drawn at 0 dB at the centre column, in the S21 blue.
    const int centre = ExpectedColumn(plot, from, to, 435);
    const double zeroDb = plot.top() + 4 / 84.0 * plot.height();
    bool blueNearTop = false;
    for (int y = static_cast<int>(zeroDb) - 2; y <= static_cast<int>(zeroDb) + 2; ++y) {
        const QColor c = image.pixelColor(centre, y);
        blueNearTop = blueNearTop || (c.blue() > 150 && c.red() < 120);
    }
    EXPECT_TRUE(blueNearTop);
}

// A solver's wider sweep is cut at the design's span rather than squeezing
// the band; zooming out reaches its ends.
TEST(ResponseChart, OverlayKeepsTheDesignsSpanAndIsDrawnInItsOwnColour)
{
    ChartContent content = DefaultContent();
    const poles::PoleDesign shifted = Design(445, 8);
    const ResponseModel model(ResonatorsOf(shifted), 800);
    content.overlay = SampleCurve(model, DefaultRange(shifted));
    const ChartLayout layout = LayoutChart(QRectF(0, 0, 900, 560), content);
    EXPECT_EQ(layout.fromMHz, content.curve.front().frequencyMHz);
    EXPECT_EQ(layout.toMHz, content.curve.back().frequencyMHz);
    EXPECT_EQ(FullSpan(content).fromMHz, content.curve.front().frequencyMHz);
    EXPECT_EQ(FullSpan(content).toMHz, content.overlay->back().frequencyMHz);

    QImage plain(900, 560, QImage::Format_RGB32);
    QImage overlaid(900, 560, QImage::Format_RGB32);
    {
        QPainter painter(&overlaid);
        DrawResponseChart(painter, QRectF(0, 0, 900, 560), content);
    }
    content.overlay.reset();
    {
        QPainter painter(&plain);
        DrawResponseChart(painter, QRectF(0, 0, 900, 560), content);
    }
    auto tealPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.green() > 120 && c.blue() > 160 && c.red() < 60;
            }
        }
        return count;
    };
    EXPECT_EQ(tealPixels(plain), 0);
    EXPECT_GT(tealPixels(overlaid), 500);
}

// Zoomed in, each mark in the span is on its frequency's column and one
// beyond it is left out; the labels sit above the frame, so inside it the
// marks' colours are only ever on the marks' own columns.
TEST(ResponseChart, MarksFollowTheViewAndTheirLabelsStayOffThePlot)
{
    const struct {
        const char* name;
        std::optional<FrequencySpan> span;
        std::set<long double> halfPower;
    } cases[] = {
        {"the design's span", std::nullopt, {427, 443}},
        {"zoomed on the upper edge", FrequencySpan{433, 447}, {443}},
    };
    for (const auto& c : cases) {
        ChartContent content = DefaultContent();
        content.view.frequency = c.span;
        const QRectF area(0, 0, 900, 560);
        QImage image(900, 560, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            DrawResponseChart(painter, area, content);
        }
        const ChartLayout layout = LayoutChart(area, content);
        std::set<int> expected;
        for (const long double f : c.halfPower)
            expected.insert(layout.ColumnOf(f));
        std::set<int> inside;
        for (int y = static_cast<int>(layout.plot.top()) + 1; y < static_cast<int>(layout.plot.bottom()); ++y)
            for (int x = static_cast<int>(layout.plot.left()) + 1; x < static_cast<int>(layout.plot.right()); ++x)
                if (image.pixelColor(x, y) == kHalfPowerMarkColour)
                    inside.insert(x);
        EXPECT_EQ(inside, expected) << c.name;
    }
}

// The readout reads each curve on show between its samples, linear in dB,
// and nothing of a curve switched off or beyond its ends.
TEST(ResponseChart, ReadoutReadsTheCurvesOnShow)
{
    const auto sample = [](long double f, long double s21Db, long double s11Db) {
        return SParameterSample{f, std::pow(10.0L, s11Db / 20), std::pow(10.0L, s21Db / 20)};
    };
    ChartContent content;
    content.curve = {sample(100, -40, -1), sample(110, -20, -3), sample(120, 0, -30)};
    content.overlay = SParameterCurve{sample(100, -10, -10), sample(105, -10, -10)};
    const struct {
        long double f;
        bool hideOverlay;
        QStringList lines;
    } cases[] = {
        {110, false, {"110.000 MHz", "|S21| predicted  -20.00 dB", "|S11| predicted  -3.00 dB"}},
        {102.5L, false, {"102.500 MHz", "|S21| predicted  -35.00 dB", "|S11| predicted  -1.50 dB",
                         "|S21| simulated  -10.00 dB", "|S11| simulated  -10.00 dB"}},
        {102.5L, true, {"102.500 MHz", "|S21| predicted  -35.00 dB", "|S11| predicted  -1.50 dB"}},
        {125, false, {"125.000 MHz"}},
    };
    for (const auto& c : cases) {
        content.view.hidden[static_cast<std::size_t>(Trace::OverlayS21)] = c.hideOverlay;
        content.view.hidden[static_cast<std::size_t>(Trace::OverlayS11)] = c.hideOverlay;
        EXPECT_EQ(ReadoutLines(content, c.f), c.lines) << static_cast<double>(c.f);
    }
}

// With the as-drawn and simulated curves the legend takes a second or third
// row on a narrow chart; the plot then starts below it, so no legend text
// (the only near-black ink besides the frame) lies inside the frame.
TEST(ResponseChart, LegendRowsStayAboveThePlot)
{
    ChartContent content = DefaultContent();
    content.asDrawn = content.curve;
    content.overlay = content.curve;
    content.asDrawnName = QStringLiteral("as drawn, corrected");
    for (const int width : {1200, 640, 420}) {
        const QRectF area(0, 0, width, 480);
        QImage image(width, 480, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            DrawResponseChart(painter, area, content);
        }
        const QRect inside = LayoutChart(area, content).plot.toAlignedRect().adjusted(3, 3, -3, -3);
        int ink = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                ink += c.red() < 110 && c.green() < 110 && c.blue() < 110 && std::abs(c.red() - c.blue()) < 25;
            }
        }
        EXPECT_EQ(ink, 0) << width << " px wide";
    }
    // The widest chart keeps the plot where it always was.
    EXPECT_EQ(LayoutChart(QRectF(0, 0, 1200, 480), content).plot.top(), LayoutChart(QRectF(0, 0, 1200, 480), DefaultContent()).plot.top());
    EXPECT_GT(LayoutChart(QRectF(0, 0, 420, 480), content).plot.top(), LayoutChart(QRectF(0, 0, 1200, 480), content).plot.top());
}

// A long title over a narrow chart: smaller, whole while 10 pixels fit it,
// cut short with an ellipsis below that, never wider than the plot.
TEST(ResponseChart, LongTitleShrinksToThePlotRatherThanClip)
{
    ChartContent content = DefaultContent();
    content.title = QStringLiteral("435.000 MHz \u00b18.00 MHz, 4 poles Butterworth, Perfect conductor (no loss)");
    const struct {
        int width;
        bool smaller, whole;
    } cases[] = {{1200, false, true}, {560, true, true}, {300, true, false}};
    for (const auto& c : cases) {
        const ChartLayout layout = LayoutChart(QRectF(0, 0, c.width, 480), content);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(layout.titlePixelSize);
        font.setBold(true);
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(layout.title), layout.plot.width()) << c.width;
        EXPECT_EQ(layout.titlePixelSize < 13, c.smaller) << c.width;
        EXPECT_GE(layout.titlePixelSize, 10) << c.width;
        EXPECT_EQ(layout.title == content.title, c.whole) << c.width;
        if (!c.whole) {
            EXPECT_TRUE(layout.title.endsWith(QChar(0x2026))) << layout.title.toStdString();
        }
    }
}

// On screen the curves go through fewer points; the picture must not show
// it. A null or a peak lost to the simplification would leave whole runs of
// pixels wrong by most of their range, so the bound is on every pixel.
TEST(ResponseChart, OnScreenTheSimplifiedCurvesLookTheSame)
{
    ChartContent content = DefaultContent();
    const poles::PoleDesign shifted = Design(437, 8);
    content.overlay = SampleCurve(ResponseModel(ResonatorsOf(shifted), 800), DefaultRange(shifted));
    for (const QSize size : {QSize(900, 560), QSize(420, 320)}) {
        QImage exact(size, QImage::Format_RGB32);
        QImage screen(size, QImage::Format_RGB32);
        {
            QPainter painter(&exact);
            DrawResponseChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), content, CurveDetail::Exact);
        }
        {
            QPainter painter(&screen);
            DrawResponseChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), content, CurveDetail::Screen);
        }
        int worst = 0;
        int differing = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = exact.pixel(x, y);
                const QRgb b = screen.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, d);
                differing += d > 0;
            }
        }
        EXPECT_LE(worst, 64) << size.width() << " x " << size.height();
        EXPECT_LT(differing, size.width() * size.height() / 20) << size.width() << " x " << size.height();
    }
}

TEST(ResponseChart, SvgAndPdfAreWrittenByTheirSuffix)
{
    const TempDirectory dir;
    const ChartContent content = DefaultContent();
    for (const char* name : {"chart.svg", "CHART.SVG", "chart.pdf"}) {
        const std::string path = dir / name;
        SaveResponseChart(QString::fromStdString(path), content);
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        if (QString::fromLatin1(name).endsWith(QLatin1String("pdf"), Qt::CaseInsensitive)) {
            EXPECT_TRUE(bytes.startsWith("%PDF")) << name;
            EXPECT_GT(bytes.size(), 5000) << name;
        } else {
            EXPECT_TRUE(bytes.contains("<svg")) << name;
            // The labels are text, with their frequencies.
            EXPECT_TRUE(bytes.contains("-3 dB 427.0")) << name;
            EXPECT_TRUE(bytes.contains("-40 dB")) << name;
        }
    }
}

TEST(ResponseChart, RefusalsLeaveNoFile)
{
    const TempDirectory dir;
    const ChartContent content = DefaultContent();
    struct Row {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Row rows[] = {
        {"unknown suffix", dir / "chart.gif", ".png, .svg or .pdf"},
        {"no suffix", dir / "chart", ".png, .svg or .pdf"},
        {"missing folder", dir / "missing/chart.png", "cannot write"},
    };
    for (const Row& row : rows) {
        try {
            SaveResponseChart(QString::fromStdString(row.path), content);
            ADD_FAILURE() << row.name << " was written";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(row.reason), std::string::npos) << row.name << ": " << error.what();
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace farrowick::responseview

int main(int argc, char** argv)
{
    // Pictures only: no window, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
