// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the PDF the way a builder would (rasterised at 600 dpi) and measures
// the drilled parts in the image: crosshair centres, outline edges and scale
// bars, against the design's geometry.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"
#include "templates/SheetPlan.h"
#include "templates/TemplateWriter.h"
#include "support/ChildProcess.h"
#include "support/DrawnDesigns.h"
#include "support/TempDirectory.h"

namespace farrowick::templates {
namespace {

constexpr double kDpi = 600;
constexpr double kMmPerPixel = 25.4 / kDpi;
constexpr double kTolerance = 0.1;  // mm

enum class Ink : std::uint8_t { Paper, Black, Red, Blue, Other };

// The page as classes of ink; thresholds keep anti-aliased rims out.
class Page {
public:
    explicit Page(const QImage& image) : width_(image.width()), height_(image.height()), ink_(width_ * height_)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < height_; ++y) {
            const uchar* line = rgb.constScanLine(y);
            for (int x = 0; x < width_; ++x) {
                const int r = line[3 * x], g = line[3 * x + 1], b = line[3 * x + 2];
                Ink ink = Ink::Other;
                if (r > 200 && g > 200 && b > 200)
                    ink = Ink::Paper;
                else if (r < 110 && g < 110 && b < 110)
                    ink = Ink::Black;
                else if (r > 150 && g < 90 && b < 90)
                    ink = Ink::Red;
                else if (b > 150 && r < 90 && g < 130)
                    ink = Ink::Blue;
                ink_[static_cast<std::size_t>(y) * width_ + x] = ink;
            }
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }
    Ink At(int x, int y) const { return ink_[static_cast<std::size_t>(y) * width_ + x]; }

private:
    int width_;
    int height_;
    std::vector<Ink> ink_;
};

struct Cross {
    double x = 0, y = 0;  // centre, mm from the page's top-left corner
    double size = 0;      // width of the bounding box, mm
};

// Crosses of one ink at least `minimum` mm across: a crosshair's centre is
// where its two densest rows and columns meet.
std::vector<Cross> FindCrosses(const Page& page, Ink ink, double minimum)
{
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(page.width()) * page.height());
    std::vector<Cross> crosses;
    std::vector<std::pair<int, int>> pixels;
    for (int y0 = 0; y0 < page.height(); ++y0) {
        for (int x0 = 0; x0 < page.width(); ++x0) {
            const std::size_t i0 = static_cast<std::size_t>(y0) * page.width() + x0;
            if (page.At(x0, y0) != ink || seen[i0])
                continue;
            pixels.clear();
            pixels.emplace_back(x0, y0);
            seen[i0] = 1;
            for (std::size_t k = 0; k < pixels.size(); ++k) {
                const auto [x, y] = pixels[k];
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= page.width() || ny >= page.height())
                            continue;
                        const std::size_t i = static_cast<std::size_t>(ny) * page.width() + nx;
                        if (!seen[i] && page.At(nx, ny) == ink) {
                            seen[i] = 1;
                            pixels.emplace_back(nx, ny);
                        }
                    }
                }
            }
            int left = x0, right = x0, top = y0, bottom = y0;
            std::map<int, int> rows, columns;
            for (const auto& [x, y] : pixels) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                ++rows[y];
                ++columns[x];
            }
            const double across = (right - left + 1) * kMmPerPixel;
            if (across < minimum || (bottom - top + 1) * kMmPerPixel < minimum)
                continue;
            auto densest = [](const std::map<int, int>& counts) {
                int most = 0;
                for (const auto& [at, n] : counts)
                    most = std::max(most, n);
                double sum = 0, weight = 0;
                for (const auto& [at, n] : counts) {
                    if (n >= 0.6 * most) {
                        sum += at * static_cast<double>(n);
                        weight += n;
                    }
                }
                return sum / weight;
            };
            crosses.push_back({(densest(columns) + 0.5) * kMmPerPixel, (densest(rows) + 0.5) * kMmPerPixel, across});
        }
    }
    return crosses;
}

// Solid black bars about 2 mm high and longer than 90 mm: their lengths, mm.
std::vector<double> FindScaleBars(const Page& page)
{
    struct Run {
        int start, length;
    };
    std::vector<std::optional<Run>> longest(page.height());
    for (int y = 0; y < page.height(); ++y) {
        int best = 0, bestStart = 0, start = -1;
        for (int x = 0; x <= page.width(); ++x) {
            const bool black = x < page.width() && page.At(x, y) == Ink::Black;
            if (black && start < 0)
                start = x;
            if (!black && start >= 0) {
                if (x - start > best) {
                    best = x - start;
                    bestStart = start;
                }
                start = -1;
            }
        }
        if (best * kMmPerPixel > 90)
            longest[y] = Run{bestStart, best};
    }
    std::vector<double> bars;
    for (int y = 0; y < page.height();) {
        if (!longest[y]) {
            ++y;
            continue;
        }
        std::vector<int> lengths;
        const int start = longest[y]->start;
        int end = y;
        while (end < page.height() && longest[end] && std::abs(longest[end]->start - start) <= 2)
            lengths.push_back(longest[end++]->length);
        if ((end - y) * kMmPerPixel > 1.6 && (end - y) * kMmPerPixel < 2.4) {
            std::sort(lengths.begin(), lengths.end());
            bars.push_back(lengths[lengths.size() / 2] * kMmPerPixel);
        }
        y = end;
    }
    return bars;
}

// Columns holding a vertical black run longer than `minimum` mm: x of each
// stroke's centre, mm.
std::vector<double> FindVerticalStrokes(const Page& page, double minimum)
{
    std::vector<int> columns;
    for (int x = 0; x < page.width(); ++x) {
        int run = 0, best = 0;
        for (int y = 0; y < page.height(); ++y) {
            run = page.At(x, y) == Ink::Black ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best * kMmPerPixel > minimum)
            columns.push_back(x);
    }
    std::vector<double> strokes;
    for (std::size_t i = 0; i < columns.size();) {
        std::size_t j = i;
        while (j + 1 < columns.size() && columns[j + 1] == columns[j] + 1)
            ++j;
        strokes.push_back(((columns[i] + columns[j]) / 2.0 + 0.5) * kMmPerPixel);
        i = j + 1;
    }
    return strokes;
}

// The centre of the first black stroke met going up (step -1) or down (+1)
// from a point, mm; nothing when the page ends first.
std::optional<double> StrokeAlongColumn(const Page& page, double xMm, double yMm, int step)
{
    const int x = static_cast<int>(xMm / kMmPerPixel);
    int y = static_cast<int>(yMm / kMmPerPixel);
    while (y >= 0 && y < page.height() && page.At(x, y) != Ink::Black)
        y += step;
    if (y < 0 || y >= page.height())
        return std::nullopt;
    const int first = y;
    while (y >= 0 && y < page.height() && page.At(x, y) == Ink::Black)
        y += step;
    return ((first + y - step) / 2.0 + 0.5) * kMmPerPixel;
}

struct Measured {
    std::vector<Cross> holes;  // in the frame of the part's first page
    std::vector<double> edges;  // x of vertical outline strokes, same frame
    std::vector<double> tops, bottoms;  // y of the long edges above and below each hole
};

struct Design {
    const char* name;
    long double f, b, h, d;
    int expectedPages;
    int poles = 4;  // other than four: Chebyshev 0.1 dB, through the N-pole design
};

void PrintTo(const Design& design, std::ostream* out) { *out << design.name; }

class PrintedSheetTest : public ::testing::TestWithParam<Design> {
protected:
    QImage Render(const std::string& pdf, int page)
    {
        const std::string stem = directory_ / ("page" + std::to_string(page));
        const testing::ProcessResult run =
            testing::RunProcess(FARROWICK_PDFTOPPM, {"-r", "600", "-f", std::to_string(page), "-l",
                                                    std::to_string(page), "-singlefile", pdf, stem});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        QImageReader::setAllocationLimit(0);  // a 600 dpi page is over 100 MB
        QImage image(QString::fromStdString(stem + ".ppm"));
        std::filesystem::remove(stem + ".ppm");
        return image;
    }

    testing::TempDirectory directory_;
};

TEST_P(PrintedSheetTest, HolesEdgesAndScaleBarsMeasureAsDesigned)
{
    const Design& c = GetParam();
    const poles::PoleDesign design = designs::ComputedDesign(c.f, c.b, c.h, c.d);
    poles::PoleInputs inputs = design.inputs;
    inputs.poles = c.poles;
    inputs.response = poles::Response::Chebyshev;
    const poles::PoleDesign nPole = poles::Design(inputs);
    const bool window = c.poles == 4;
    TemplateOptions options;
    options.version = "test";
    const std::string pdf = directory_ / "set.pdf";
    if (window)
        WriteTemplates(pdf, Format::Pdf, design, options);
    else
        WriteTemplates(pdf, Format::Pdf, nPole, options);

    const SheetPlan plan = window ? PlanSheets(design, options, Layout::Pages) : PlanSheets(nPole, options, Layout::Pages);
    ASSERT_EQ(static_cast<int>(plan.sheets.size()), c.expectedPages);
    const geometry::FilterGeometry g = window ? geometry::BuildGeometry(design) : geometry::BuildGeometry(nPole);

    std::map<geometry::Wall, Measured> walls;
    std::map<geometry::Wall, QPointF> offset;  // of the current page in the part's frame
    std::map<geometry::Wall, QPointF> lastRightMarks;
    for (const Sheet& sheet : plan.sheets) {
        SCOPED_TRACE("page " + std::to_string(sheet.number));
        const Page page(Render(pdf, sheet.number));
        ASSERT_GT(page.width(), 0);

        // Every sheet carries both scale bars at full size.
        std::vector<double> bars = FindScaleBars(page);
        std::sort(bars.begin(), bars.end());
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_NEAR(bars[0], 100, kTolerance);
        EXPECT_NEAR(bars[1], 101.6, kTolerance);
        if (sheet.kind != SheetKind::Part)
            continue;

        // Tiles: this page's left marks sit where the previous page's right marks were.
        std::vector<Cross> marks = FindCrosses(page, Ink::Blue, 8);
        std::sort(marks.begin(), marks.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
        auto pairCentre = [](const Cross& a, const Cross& b) { return QPointF((a.x + b.x) / 2, (a.y + b.y) / 2); };
        ASSERT_EQ(marks.size(), static_cast<std::size_t>((sheet.tile > 1) + (sheet.tile < sheet.tiles)) * 2);
        QPointF frame(0, 0);
        if (sheet.tile > 1)
            frame = lastRightMarks[sheet.wall] - pairCentre(marks[0], marks[1]);
        if (sheet.tile < sheet.tiles)
            lastRightMarks[sheet.wall] = frame + pairCentre(marks[marks.size() - 2], marks.back());

        Measured& m = walls[sheet.wall];
        const double depth = static_cast<double>(g.PartOf(sheet.wall).height);
        for (const double x : FindVerticalStrokes(page, 0.8 * depth))
            m.edges.push_back(x + frame.x());
        for (const Cross& hole : FindCrosses(page, Ink::Red, 8)) {
            Cross placed = hole;
            placed.x += frame.x();
            placed.y += frame.y();
            const bool again = std::any_of(m.holes.begin(), m.holes.end(), [&](const Cross& seen) {
                return std::abs(seen.x - placed.x) < 0.5 && std::abs(seen.y - placed.y) < 0.5;
            });
            if (again)
                continue;
            m.holes.push_back(placed);
            const std::optional<double> top = StrokeAlongColumn(page, hole.x, hole.y, -1);
            const std::optional<double> bottom = StrokeAlongColumn(page, hole.x, hole.y, +1);
            ASSERT_TRUE(top && bottom);
            m.tops.push_back(*top + frame.y());
            m.bottoms.push_back(*bottom + frame.y());
        }
    }

    for (const geometry::Part& part : g.parts) {
        SCOPED_TRACE(geometry::WallName(part.wall));
        Measured& m = walls[part.wall];
        std::sort(m.holes.begin(), m.holes.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
        ASSERT_EQ(m.holes.size(), part.holes.size());
        ASSERT_GE(m.edges.size(), 2u);
        const double left = *std::min_element(m.edges.begin(), m.edges.end());
        const double right = *std::max_element(m.edges.begin(), m.edges.end());
        EXPECT_NEAR(right - left, static_cast<double>(part.length), kTolerance);
        for (std::size_t i = 0; i < part.holes.size(); ++i) {
            const geometry::Hole& hole = part.holes[i];
            const Cross& seen = m.holes[i];
            const double u = static_cast<double>(hole.u);
            const double v = static_cast<double>(hole.v);
            SCOPED_TRACE("hole " + std::to_string(i + 1));
            EXPECT_NEAR(seen.x - left, u, kTolerance);
            EXPECT_NEAR(right - seen.x, static_cast<double>(part.length) - u, kTolerance);
            EXPECT_NEAR(m.bottoms[i] - seen.y, v, kTolerance);
            EXPECT_NEAR(seen.y - m.tops[i], static_cast<double>(part.height) - v, kTolerance);
            // The drill circle inside the cross tells the kinds apart (a mirrored wall swaps them).
            const long double drill = hole.kind == geometry::HoleKind::Mounting ? options.mountingDrill
                                      : hole.kind == geometry::HoleKind::Tuning ? options.tuningDrill
                                                                                : options.connectorDrill;
            EXPECT_NEAR(seen.size - 8, static_cast<double>(drill), kTolerance);
            for (std::size_t j = i + 1; j < part.holes.size(); ++j) {
                EXPECT_NEAR(m.holes[j].x - seen.x, static_cast<double>(part.holes[j].u - hole.u), kTolerance);
                EXPECT_NEAR(m.holes[j].y - seen.y, 0, kTolerance);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, PrintedSheetTest,
    ::testing::Values(
        // Every part on one page.
        Design{"Default", 435, 8, 19.05L, 9.52L, 5},
        // The end walls are 520 mm long: three landscape pages each.
        Design{"TwoMetresTiled", 144, 1, 25, 6, 9},
        // Five rods: three mounting holes on the bottom wall, two on the top.
        // (The measurement needs each cross clear of the outline; at 1296 MHz
        // the tap sits within 5 mm of the wall.)
        Design{"FivePoleChebyshev", 435, 8, 19.05L, 9.52L, 5, 5}),
    [](const ::testing::TestParamInfo<Design>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace farrowick::templates
