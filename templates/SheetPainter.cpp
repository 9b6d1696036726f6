// SPDX-License-Identifier: GPL-3.0-or-later
#include "templates/SheetPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>


namespace farrowick::templates {
namespace {

using geometry::FilterGeometry;
using geometry::Hole;
using geometry::HoleKind;
using geometry::Part;
using geometry::Wall;

using SL = SheetLayout;

const QColor kInk(0, 0, 0);
const QColor kDimension(35, 35, 35);
const QColor kDrill(SheetColours::kDrill);
const QColor kAlign(SheetColours::kAlign);
const QColor kTrim(SheetColours::kTrim);
const QColor kRod(0, 128, 128);
const QColor kScrew(70, 160, 160);
const QColor kWall(185, 185, 185);

double D(long double value) { return static_cast<double>(value); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// QPainter in millimetres: every call takes mm and draws in the 0.01 mm units.
class Pen {
public:
    explicit Pen(QPainter& painter) : p_(painter) {}

    QPainter& painter() { return p_; }

    void Line(QPointF a, QPointF b, double width, const QColor& colour, Qt::PenStyle style = Qt::SolidLine)
    {
        p_.setPen(Stroke(width, colour, style));
        p_.setBrush(Qt::NoBrush);
        p_.drawLine(U(a), U(b));
    }

    void Rect(const QRectF& mm, double width, const QColor& colour, const QBrush& fill = Qt::NoBrush)
    {
        p_.setPen(width > 0 ? Stroke(width, colour, Qt::SolidLine) : QPen(Qt::NoPen));
        p_.setBrush(fill);
        p_.drawRect(QRectF(U(mm.topLeft()), U(mm.bottomRight())));
    }

    void Circle(QPointF centre, double radius, double width, const QColor& colour, const QBrush& fill = Qt::NoBrush)
    {
        p_.setPen(Stroke(width, colour, Qt::SolidLine));
        p_.setBrush(fill);
        p_.drawEllipse(U(centre), radius * kUnitsPerMm, radius * kUnitsPerMm);
    }

    // A filled arrowhead with its tip at `tip`, pointing along (dx, dy).
    void Arrow(QPointF tip, double dx, double dy, const QColor& colour)
    {
        const double length = 2.2;
        const double half = 0.6;
        const double n = std::hypot(dx, dy);
        const QPointF along(dx / n, dy / n);
        const QPointF across(-along.y(), along.x());
        QPainterPath path;
        path.moveTo(U(tip));
        path.lineTo(U(tip - along * length + across * half));
        path.lineTo(U(tip - along * length - across * half));
        path.closeSubpath();
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour);
        p_.drawPath(path);
    }

    // Text `size` mm high (the font's pixel size), placed by `align` around `at`,
    // turned by `angle` degrees clockwise.
    void Text(QPointF at, const QString& text, double size, Qt::Alignment align, const QColor& colour = kInk,
              bool bold = false, double angle = 0)
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * kUnitsPerMm))));
        font.setBold(bold);
        p_.save();
        p_.setFont(font);
        p_.setPen(colour);
        p_.translate(U(at));
        p_.rotate(angle);
        const double big = 1000 * kUnitsPerMm;
        double x = -big / 2;
        if (align & Qt::AlignLeft)
            x = 0;
        else if (align & Qt::AlignRight)
            x = -big;
        double y = -big / 2;
        if (align & Qt::AlignTop)
            y = 0;
        else if (align & Qt::AlignBottom)
            y = -big;
        p_.drawText(QRectF(x, y, big, big), static_cast<int>(align), text);
        p_.restore();
    }

    // Wrapped text in a box of `width` mm starting at `topLeft`.
    void Paragraph(QPointF topLeft, double width, const QString& text, double size, const QColor& colour = kInk,
                   Qt::Alignment align = Qt::AlignLeft, bool bold = false)
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * kUnitsPerMm))));
        font.setBold(bold);
        p_.save();
        p_.setFont(font);
        p_.setPen(colour);
        p_.drawText(QRectF(U(topLeft), QSizeF(width * kUnitsPerMm, 100 * kUnitsPerMm)),
                    static_cast<int>(align | Qt::AlignTop) | Qt::TextWordWrap, text);
        p_.restore();
    }

private:
    static QPointF U(QPointF mm) { return mm * kUnitsPerMm; }

    static QPen Stroke(double width, const QColor& colour, Qt::PenStyle style)
    {
        QPen pen(colour, width * kUnitsPerMm, style, Qt::FlatCap, Qt::MiterJoin);
        return pen;
    }

    QPainter& p_;
};

QString Q(char c) { return QString(QChar(c)); }

// The number of the first sheet of a wall, for cross references.
int FirstSheetOf(const SheetPlan& plan, Wall wall)
{
    for (const Sheet& sheet : plan.sheets) {
        if (sheet.kind == SheetKind::Part && sheet.wall == wall)
            return sheet.number;
    }
    return 0;
}

QString UnitName(const TemplateOptions& o) { return o.units == Units::Inches ? "inches" : "mm"; }

// --- Heading and foot: common to every sheet ---------------------------------

// Title on the left, sheet number on the right, the line under the title.
void PaintHeading(Pen& pen, const SheetPlan& plan, const Sheet& sheet, const QString& title, const QString& subtitle)
{
    pen.Text({SL::kMargin, SL::kMargin}, title, 6, Qt::AlignLeft | Qt::AlignTop, kInk, true);
    QString number = QStringLiteral("Sheet %1 of %2").arg(sheet.number).arg(plan.sheets.size());
    if (sheet.tiles > 1)
        number += QStringLiteral(" \u2014 page %1 of %2 of this wall").arg(sheet.tile).arg(sheet.tiles);
    pen.Text({sheet.width - SL::kMargin, SL::kMargin + 1}, number, 3.2, Qt::AlignRight | Qt::AlignTop);
    pen.Text({SL::kMargin, SL::kMargin + 8.5}, subtitle, 3, Qt::AlignLeft | Qt::AlignTop, kInk, true);
}

// A full-size bar with ticks, for checking the print with a ruler.
template <typename Label>
void ScaleBar(Pen& pen, QPointF at, double length, int ticks, double tickLength, Label label)
{
    pen.Rect(QRectF(at.x(), at.y(), length, 2), 0, kInk, QBrush(kInk));
    for (int i = 0; i <= ticks; ++i) {
        const double x = at.x() + i * tickLength;
        pen.Line({x, at.y() - 2.6}, {x, at.y() - 0.5}, 0.2, kInk);
        if (const QString text = label(i); !text.isEmpty())
            pen.Text({x, at.y() + 2.6}, text, 2.4, Qt::AlignHCenter | Qt::AlignTop);
    }
}

// Scale bars and version on the left; the print instruction, the design's
// inputs and the verdict on the right.
void PaintFoot(Pen& pen, const SheetPlan& plan, const Sheet& sheet)
{
    const TemplateOptions& o = plan.options;
    const double top = sheet.height - SL::kMargin - SL::kFootBand + 6;
    const double left = SL::kMargin;
    ScaleBar(pen, {left, top}, 100, 10, 10, [](int i) {
        return i == 0 ? QStringLiteral("0") : i == 5 ? QStringLiteral("50") : i == 10 ? QStringLiteral("100 mm") : QString();
    });
    ScaleBar(pen, {left, top + 14}, 101.6, 8, 12.7, [](int i) {
        return i % 2 != 0 ? QString() : i == 8 ? QStringLiteral("4 in") : QString::number(i / 2);
    });
    pen.Text({left, top + 24}, QStringLiteral("Farrowick %1").arg(Q(o.version)), 2.6, Qt::AlignLeft | Qt::AlignTop,
             kDimension);

    const double x = left + 112;
    const double width = sheet.width - SL::kMargin - x;
    pen.Text({x, top - 3}, QStringLiteral("PRINT AT 100 %, NO FIT-TO-PAGE"), 3.6, Qt::AlignLeft | Qt::AlignTop,
             kInk, true);
    pen.Paragraph({x, top + 2.5}, width,
                  QStringLiteral("Before drilling, check both bars with a ruler: 100 mm and 4 inches. "
                                 "Dimensions in %1.")
                      .arg(UnitName(o)),
                  2.6);
    pen.Paragraph({x, top + 10}, width, Q(DesignLine(plan)) + ".", 2.6);
    pen.Paragraph({x, top + 19.5}, width, Q(SheetNotices(plan)), 2.6, kInk, Qt::AlignLeft,
                  plan.notValid || plan.fittedRod);
    if (plan.layout == Layout::Canvas)
        pen.Rect(QRectF(0.2, 0.2, sheet.width - 0.4, sheet.height - 0.4), 0.2, kTrim);
}

// A corner letter in a circle.
void CornerMark(Pen& pen, QPointF centre, char letter, double radius = 3.2)
{
    pen.Circle(centre, radius, 0.3, kInk, QBrush(Qt::white));
    pen.Text(centre, Q(letter), radius * 1.25, Qt::AlignCenter, kInk, true);
}

// A dimension line between two points with arrows and its text beside the middle.
void Dimension(Pen& pen, QPointF a, QPointF b, const QString& text, bool vertical)
{
    pen.Line(a, b, 0.15, kDimension);
    const QPointF d = b - a;
    pen.Arrow(b, d.x(), d.y(), kDimension);
    pen.Arrow(a, -d.x(), -d.y(), kDimension);
    const QPointF middle = (a + b) / 2;
    if (vertical)
        pen.Text(middle - QPointF(0.8, 0), text, 2.6, Qt::AlignHCenter | Qt::AlignBottom, kInk, false, -90);
    else
        pen.Text(middle - QPointF(0, 0.8), text, 2.6, Qt::AlignHCenter | Qt::AlignBottom, kInk);
}

// --- A wall sheet -------------------------------------------------------------

// One wall sheet as painted: the part's place on the page and its stretch.
class PartPage {
public:
    PartPage(Pen& pen, const SheetPlan& plan, const Sheet& sheet)
        : pen(pen), plan(plan), sheet(sheet), g(plan.geometry), o(plan.options), part(g.PartOf(sheet.wall)),
          length(D(part.length)), height(D(part.height)), first(sheet.tile == 1), last(sheet.tile == sheet.tiles)
    {
    }

    double X(long double u) const { return sheet.partLeft + D(u); }
    double Y(long double v) const { return sheet.partTop + height - D(v); }

    Pen& pen;
    const SheetPlan& plan;
    const Sheet& sheet;
    const FilterGeometry& g;
    const TemplateOptions& o;
    const Part& part;
    const double length;
    const double height;
    const bool first;
    const bool last;
};

void PaintPartHeading(const PartPage& page)
{
    const Part& part = page.part;
    const Wall wall = page.sheet.wall;
    PaintHeading(page.pen, page.plan, page.sheet, Q(WallTitle(wall)) + QStringLiteral(" \u2014 drilling template"),
                 QStringLiteral("OUTSIDE FACE TOWARDS YOU: tape the sheet to the outside of the wall and "
                                "centre-punch through the crosses."));
    QString role;
    if (wall == Wall::Bottom || wall == Wall::Top) {
        const bool bottom = wall == Wall::Bottom;
        role = QStringLiteral("Rods %1 are grounded in this wall (M); the tuning screws of rods %2 pass through it (T).")
                   .arg(bottom ? "1 and 3" : "2 and 4", bottom ? "2 and 4" : "1 and 3");
    } else {
        const bool input = wall == Wall::Left;
        role = QStringLiteral("Connector (C) of the %1 tap on rod %2, %3 from the inside face of the %4.")
                   .arg(input ? "input" : "output")
                   .arg(input ? 1 : 4)
                   .arg(Q(LengthWithUnit(page.g.taps[input ? 0 : 1].heightFromGround, page.o)),
                        Q(geometry::WallName(input ? Wall::Bottom : Wall::Top)));
    }
    page.pen.Text({SL::kMargin, SL::kMargin + 13.5},
                  QStringLiteral("Left end: corner %1, meets the %2.  Right end: corner %3, meets the %4.  ")
                          .arg(Q(CornerLetter(wall, part.leftMeets)), Q(geometry::WallName(part.leftMeets)),
                               Q(CornerLetter(wall, part.rightMeets)), Q(geometry::WallName(part.rightMeets))) +
                      role,
                  2.6, Qt::AlignLeft | Qt::AlignTop);
}

// Ends of the wall, with the corner each meets.
void PaintPartEnds(const PartPage& page)
{
    const double midY = page.Y(page.height / 2);
    auto endMark = [&](double x, char corner, Wall meets) {
        CornerMark(page.pen, {x, midY - 2}, corner);
        page.pen.Paragraph({x - 10, midY + 2.2}, 20, QStringLiteral("meets the %1").arg(Q(geometry::WallName(meets))),
                           2, kDimension, Qt::AlignHCenter);
    };
    if (page.first)
        endMark(page.X(0) - 14, CornerLetter(page.sheet.wall, page.part.leftMeets), page.part.leftMeets);
    if (page.last)
        endMark(page.X(page.length) + 19, CornerLetter(page.sheet.wall, page.part.rightMeets), page.part.rightMeets);
}

// A position below the part, read from its left edge.
void Ordinate(const PartPage& page, double x, const QString& text)
{
    const double top = page.Y(0) + 1.5;
    page.pen.Line({x, top}, {x, top + 8}, 0.15, kDimension);
    page.pen.Text({x, top + 9}, text, 2.5, Qt::AlignRight | Qt::AlignVCenter, kDimension, false, -90);
}

// The outline, its length, and with a wall thickness the positions from the
// inside faces of the walls this one overlaps.
void PaintPartDimensions(const PartPage& page)
{
    Pen& pen = page.pen;
    const Part& part = page.part;
    pen.Rect(QRectF(page.X(0), page.Y(page.height), page.length, page.height), 0.35, kInk);
    Ordinate(page, page.X(0), QStringLiteral("0"));
    Ordinate(page, page.X(page.length), Q(LengthText(part.length, page.o)));
    if (page.g.wallThickness <= 0)
        return;
    const long double insideLeft = part.insideLeft;
    const long double insideRight = part.insideLeft + part.insideLength;
    const double up = page.Y(page.height) - 1.5;
    auto insideOrdinate = [&](double x, const QString& text) {
        pen.Line({x, up}, {x, up - 8}, 0.15, kDimension);
        pen.Text({x, up - 9}, text, 2.5, Qt::AlignLeft | Qt::AlignVCenter, kDimension, false, -90);
    };
    for (const long double u : {insideLeft, insideRight})
        pen.Line({page.X(u), page.Y(page.height)}, {page.X(u), page.Y(0)}, 0.2, kDimension, Qt::DashLine);
    insideOrdinate(page.X(insideLeft), QStringLiteral("0"));
    insideOrdinate(page.X(insideRight), Q(LengthText(part.insideLength, page.o)));
    for (const Hole& hole : part.holes)
        insideOrdinate(page.X(hole.u), Q(LengthText(hole.fromInsideLeft, page.o)));
}

// Each hole as a drill circle with its crosshair, code and ordinate, and
// beside the right end the holes' height above the lower edge.
void PaintHoles(const PartPage& page)
{
    Pen& pen = page.pen;
    for (const Hole& hole : page.part.holes) {
        const QPointF c(page.X(hole.u), page.Y(hole.v));
        const long double drill = DrillOf(hole.kind, page.o);
        const double r = D(drill) / 2;
        pen.Circle(c, r, 0.18, kDrill);
        pen.Line(c - QPointF(r + 4, 0), c + QPointF(r + 4, 0), 0.12, kDrill);
        pen.Line(c - QPointF(0, r + 4), c + QPointF(0, r + 4), 0.12, kDrill);
        pen.Text(c + QPointF(0.7 * r + 0.9, -0.7 * r - 1.0),
                 Q(HoleCode(hole)) + QStringLiteral("  \u00D8") + Q(LengthText(drill, page.o)), 2.2,
                 Qt::AlignLeft | Qt::AlignBottom, kDrill);
        if (const std::string note = ScrewNoteText(hole, page.o); !note.empty()) {
            const bool left = page.part.length - hole.u < kScrewNoteRoom;
            pen.Text(c + QPointF(left ? -0.7 * r - 0.9 : 0.7 * r + 0.9, 0.7 * r + 0.6), Q(note), 1.8,
                     (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, kDrill);
        }
        Ordinate(page, c.x(), Q(LengthText(hole.u, page.o)));
    }
    if (!page.last || page.part.holes.empty())
        return;
    const double x = page.X(page.length) + 6;
    const double holeY = page.Y(page.part.holes.back().v);
    const double edgeY = page.Y(0);
    pen.Line({page.X(page.length) + 1.5, holeY}, {x + 1.5, holeY}, 0.15, kDimension);
    pen.Line({page.X(page.length) + 1.5, edgeY}, {x + 1.5, edgeY}, 0.15, kDimension);
    pen.Line({x, holeY}, {x, edgeY}, 0.15, kDimension);
    pen.Arrow({x, holeY}, 0, -1, kDimension);
    pen.Arrow({x, edgeY}, 0, 1, kDimension);
    pen.Text({x - 0.8, (holeY + edgeY) / 2}, Q(LengthText(page.part.holes.back().v, page.o)), 2.5,
             Qt::AlignHCenter | Qt::AlignBottom, kDimension, false, -90);
}

// A tile alignment mark: blue circle and cross, with the pages it joins.
void AlignMark(Pen& pen, QPointF centre, int left, int right)
{
    pen.Circle(centre, 2.5, 0.25, kAlign);
    pen.Line(centre - QPointF(4.5, 0), centre + QPointF(4.5, 0), 0.15, kAlign);
    pen.Line(centre - QPointF(0, 4.5), centre + QPointF(0, 4.5), 0.15, kAlign);
    pen.Text(centre + QPointF(5.5, 0), QStringLiteral("align %1 | %2").arg(left).arg(right), 2.2,
             Qt::AlignLeft | Qt::AlignVCenter, kAlign);
}

// Where this page meets its neighbours, and how to lay them together.
void PaintTileMarks(const PartPage& page)
{
    Pen& pen = page.pen;
    const Sheet& sheet = page.sheet;
    const double markHigh = page.Y(page.height) - 5.5 - (page.g.wallThickness > 0 ? 14 : 0);
    const double markLow = page.Y(0) + 27;
    if (!page.first) {
        const double x = page.X(sheet.u0);
        pen.Line({x, markHigh - 6}, {x, markLow + 4}, 0.25, kTrim, Qt::DashLine);
        pen.Text({x - 0.8, page.Y(page.height / 2)},
                 QStringLiteral("trim here, lay over page %1").arg(sheet.number - 1), 2.2,
                 Qt::AlignHCenter | Qt::AlignBottom, kTrim, false, -90);
    }
    auto marksAt = [&](double u, int leftPage, int rightPage) {
        AlignMark(pen, {page.X(u), markHigh}, leftPage, rightPage);
        AlignMark(pen, {page.X(u), markLow}, leftPage, rightPage);
    };
    if (!page.first)
        marksAt(sheet.u0 + sheet.overlap / 2, sheet.number - 1, sheet.number);
    if (!page.last) {
        marksAt(sheet.u1 - SL::kTileOverlap / 2, sheet.number, sheet.number + 1);
        pen.Line({page.X(sheet.u1), markHigh - 6}, {page.X(sheet.u1), markLow + 4}, 0.25, kTrim, Qt::DashLine);
    }
}

// The hole kinds on this wall with their drills, and how positions are read.
void PaintLegend(const PartPage& page)
{
    double y = page.Y(0) + 34;
    for (const HoleKind kind : {HoleKind::Mounting, HoleKind::Tuning, HoleKind::Connector}) {
        if (std::none_of(page.part.holes.begin(), page.part.holes.end(),
                         [kind](const Hole& hole) { return hole.kind == kind; }))
            continue;
        page.pen.Text({SL::kMargin, y}, Q(HoleKindText(kind)), 2.6, Qt::AlignLeft | Qt::AlignTop, kDrill);
        page.pen.Text({SL::kMargin + 90, y},
                      QStringLiteral("drill \u00D8 %1").arg(Q(LengthWithUnit(DrillOf(kind, page.o), page.o))), 2.6,
                      Qt::AlignLeft | Qt::AlignTop, kDrill);
        y += 3.6;
    }
    QString note = QStringLiteral("Positions from the left edge as seen from outside");
    if (page.g.wallThickness > 0)
        note += QStringLiteral(" (below) and from the inside face of the %1 (above)")
                    .arg(Q(geometry::WallName(page.part.leftMeets)));
    note += QStringLiteral("; every hole at mid-depth, %1 from the long edges. Outline: %2 \u00D7 %3.")
                .arg(Q(LengthWithUnit(page.g.depth / 2, page.o)), Q(LengthWithUnit(page.part.length, page.o)),
                     Q(LengthWithUnit(page.part.height, page.o)));
    page.pen.Paragraph({SL::kMargin, y + 0.8}, page.sheet.width - 2 * SL::kMargin, note, 2.6);
}

void PaintPartSheet(Pen& pen, const SheetPlan& plan, const Sheet& sheet)
{
    const PartPage page(pen, plan, sheet);
    PaintPartHeading(page);
    PaintPartEnds(page);
    // Everything of the part itself stays within this tile's stretch.
    QPainter& p = pen.painter();
    p.save();
    const double clipLeft = page.first ? page.X(0) - 3 : page.X(sheet.u0);
    const double clipRight = page.last ? page.X(page.length) + 12 : page.X(sheet.u1);
    p.setClipRect(QRectF(clipLeft * kUnitsPerMm, 0, (clipRight - clipLeft) * kUnitsPerMm,
                         sheet.height * kUnitsPerMm));
    PaintPartDimensions(page);
    PaintHoles(page);
    p.restore();
    PaintTileMarks(page);
    PaintLegend(page);
    PaintFoot(pen, plan, sheet);
}

// --- The assembly sheet -------------------------------------------------------

// The top view, placed in the room the dimensions leave: box coordinates
// (mm, y up from inside corner A) to page positions.
class AssemblyView {
public:
    AssemblyView(const SheetPlan& plan, const Sheet& sheet)
        : g(plan.geometry), s(sheet.scale), wall(g.wallThickness > 0 ? D(g.wallThickness) : 3),
          L(D(g.insideLength)), H(D(g.insideHeight))
    {
        const double areaLeft = SL::kMargin + SL::kAssemblyLeft;
        const double areaRight = sheet.width - SL::kMargin - SL::kAssemblyRight;
        originX_ = (areaLeft + areaRight) / 2 - L * s / 2;
        originY_ = SL::kMargin + SL::kAssemblyTop + (wall + 3) * s + H * s;
    }

    QPointF M(long double x, long double y) const { return QPointF(originX_ + D(x) * s, originY_ - D(y) * s); }
    QRectF Box(double x0, double y0, double x1, double y1) const { return QRectF(M(x0, y1), M(x1, y0)); }

    const FilterGeometry& g;
    const double s;     // drawing scale
    const double wall;  // drawn thickness of the walls
    const double L;     // inside length
    const double H;     // inside height

private:
    double originX_ = 0;
    double originY_ = 0;
};

// Walls, rods with their mounting and tuning screws, taps with connectors, corner letters.
void PaintBox(Pen& pen, const AssemblyView& v, const TemplateOptions& o)
{
    const double wall = v.wall, L = v.L, H = v.H;
    const QBrush wallFill(kWall);
    pen.Rect(v.Box(-wall, H, L + wall, H + wall), 0.25, kInk, wallFill);
    pen.Rect(v.Box(-wall, -wall, L + wall, 0), 0.25, kInk, wallFill);
    pen.Rect(v.Box(-wall, 0, 0, H), 0.25, kInk, wallFill);
    pen.Rect(v.Box(L, 0, L + wall, H), 0.25, kInk, wallFill);

    for (const geometry::Rod& rod : v.g.rods) {
        const double x = D(rod.x);
        const double r = D(rod.diameter) / 2;
        const double ground = D(rod.groundY);
        const double open = D(rod.openY);
        pen.Rect(v.Box(x - r, std::min(ground, open), x + r, std::max(ground, open)), 0.2, kInk, QBrush(kRod));
        const double m = D(o.mountingDrill) / 2;
        const bool bottom = rod.groundedIn == Wall::Bottom;
        pen.Rect(bottom ? v.Box(x - m, -wall, x + m, 0) : v.Box(x - m, H, x + m, H + wall), 0.15, kInk,
                 QBrush(QColor(90, 90, 90)));
        const double t = D(o.tuningDrill) / 2;
        pen.Rect(bottom ? v.Box(x - t, H - 2, x + t, H + wall + 3) : v.Box(x - t, -wall - 3, x + t, 2), 0.15, kInk,
                 QBrush(kScrew));
    }

    for (const geometry::Tap& tap : v.g.taps) {
        const bool input = tap.through == Wall::Left;
        const double y = D(tap.y);
        pen.Line(v.M(tap.fromX, y), v.M(tap.toX, y), 0.35, kInk);
        const double c = D(o.connectorDrill) / 2;
        const double outside = input ? -wall : L + wall;
        const double body = input ? outside - 5 : outside + 5;
        pen.Rect(v.Box(std::min(outside, body), y - c, std::max(outside, body), y + c), 0.2, kInk,
                 QBrush(QColor(60, 60, 60)));
        const QPointF label = v.M((outside + body) / 2, y - c) + QPointF(0, 1);
        pen.Text(label, input ? QStringLiteral("50 ohm\ninput") : QStringLiteral("50 ohm\noutput"), 2.2,
                 Qt::AlignHCenter | Qt::AlignTop);
    }

    for (const char corner : {'A', 'B', 'C', 'D'}) {
        const BoxPoint at = CornerPosition(v.g, corner);
        const QPointF inward(at.x == 0 ? 4.5 : -4.5, at.y == 0 ? -4.5 : 4.5);
        CornerMark(pen, v.M(at.x, at.y) + inward, corner, 2.6);
    }
}

// Outer edges of the drawn box on the page, room for the screw heads included.
struct BoxEdges {
    double top, bottom, left, right;
};

BoxEdges EdgesOf(const AssemblyView& v)
{
    return {v.M(0, v.H + v.wall).y() - 3 * v.s, v.M(0, -v.wall).y() + 3 * v.s, v.M(-v.wall, 0).x(),
            v.M(v.L + v.wall, 0).x()};
}

// Wall names with the sheets that drill them.
void PaintWallNames(Pen& pen, const SheetPlan& plan, const AssemblyView& v)
{
    const BoxEdges e = EdgesOf(v);
    auto name = [&](Wall w, const char* text) {
        return QString::fromLatin1(text) + QStringLiteral(" (sheet %1)").arg(FirstSheetOf(plan, w));
    };
    pen.Text({(e.left + e.right) / 2, e.top - 1.5}, name(Wall::Top, "TOP WALL"), 2.6,
             Qt::AlignHCenter | Qt::AlignBottom, kInk, true);
    pen.Text({(e.left + e.right) / 2, e.bottom + 1.5}, name(Wall::Bottom, "BOTTOM WALL"), 2.6,
             Qt::AlignHCenter | Qt::AlignTop, kInk, true);
    pen.Text({e.left - 1.5, v.M(0, v.H * 0.62).y()}, name(Wall::Left, "LEFT END WALL"), 2.6,
             Qt::AlignHCenter | Qt::AlignBottom, kInk, true, -90);
    pen.Text({e.right + 1.5, v.M(0, v.H * 0.38).y()}, name(Wall::Right, "RIGHT END WALL"), 2.6,
             Qt::AlignHCenter | Qt::AlignBottom, kInk, true, 90);
}

// The chain of centre spacings above the box, the box width below, the
// heights on either side: every value as computed, in the sheet's units.
void PaintAssemblyDimensions(Pen& pen, const SheetPlan& plan, const AssemblyView& v)
{
    const FilterGeometry& g = v.g;
    const TemplateOptions& o = plan.options;
    const poles::PoleDesign& design = plan.design;
    const BoxEdges e = EdgesOf(v);
    // The true values, as the wall sheets give them, not the window's four digits.
    auto text = [&](long double mm) { return Q(LengthWithUnit(mm, o)); };

    // Chain of centre spacings above the box, as the window's centre line.
    const double chainY = e.top - 9;
    std::vector<long double> stops = {0};
    std::vector<QString> chain = {text(design.endClearance)};
    for (std::size_t i = 0; i < g.rods.size(); ++i) {
        stops.push_back(g.rods[i].x);
        chain.push_back(text(i + 1 < g.rods.size() ? design.spacings[i] : design.endClearance));
    }
    stops.push_back(g.insideLength);
    const std::size_t lastStop = stops.size() - 1;
    for (std::size_t i = 0; i <= lastStop; ++i) {
        const double x = v.M(stops[i], 0).x();
        pen.Line({x, chainY - 1.5}, {x, i == 0 || i == lastStop ? v.M(0, v.H).y() - 0.5 : e.top + 0.5}, 0.12,
                 kDimension);
    }
    for (std::size_t i = 0; i < lastStop; ++i) {
        const QPointF a(v.M(stops[i], 0).x(), chainY);
        const QPointF b(v.M(stops[i + 1], 0).x(), chainY);
        pen.Line(a, b, 0.15, kDimension);
        pen.Arrow(a, a.x() - b.x(), 0, kDimension);
        pen.Arrow(b, b.x() - a.x(), 0, kDimension);
        pen.Text((a + b) / 2 - QPointF(0, i % 2 == 0 ? 0.8 : 4.6), chain[i], 2.5,
                 Qt::AlignHCenter | Qt::AlignBottom);
    }

    const double widthY = e.bottom + 10;
    for (const double x : {v.M(0, 0).x(), v.M(v.L, 0).x()})
        pen.Line({x, v.M(0, 0).y() + 0.5}, {x, widthY + 1.5}, 0.12, kDimension);
    Dimension(pen, {v.M(0, 0).x(), widthY}, {v.M(v.L, 0).x(), widthY}, text(design.boxWidth), false);

    // Heights: the quarter wave, rod 1 and the input tap on the left; the
    // last rod and the output tap on the right.
    const geometry::Rod& last = g.rods.back();
    const QString rod = text(g.rods.front().length);
    const QString lastRod = text(last.length);
    auto vertical = [&](double x, long double y0, long double y1, const QString& label, double from) {
        for (const long double y : {y0, y1})
            pen.Line({from, v.M(0, y).y()}, {x + (x < from ? -1.5 : 1.5), v.M(0, y).y()}, 0.12, kDimension);
        Dimension(pen, {x, v.M(0, y0).y()}, {x, v.M(0, y1).y()}, label, true);
    };
    vertical(e.left - 30, 0, g.insideHeight, text(design.quarterWave), e.left - 1);
    vertical(e.left - 20, 0, g.rodLength, rod, e.left - 1);
    vertical(e.left - 10, 0, g.taps[0].y, text(design.tapHeight), e.left - 6);
    vertical(e.right + 22, last.groundY, last.openY, lastRod, e.right + 1);
    vertical(e.right + 12, last.groundY, g.taps[1].y, text(design.tapHeight), e.right + 6);
}

void PaintAssemblySheet(Pen& pen, const SheetPlan& plan, const Sheet& sheet)
{
    const double s = sheet.scale;
    const QString scale = s == 1 ? QStringLiteral("Scale 1:1")
                                 : QStringLiteral("Scale 1:%1 \u2014 only the scale bars are full size").arg(1 / s);
    const QString decimals = plan.options.units == Units::Inches  ? QStringLiteral("three decimals of an inch")
                             : plan.options.millimetreDecimals == 3 ? QStringLiteral("three decimals")
                                                                    : QStringLiteral("two decimals");
    PaintHeading(pen, plan, sheet, QStringLiteral("ASSEMBLY \u2014 top view, cover removed"),
                 scale + (plan.options.correction ? QStringLiteral(".  Dimensions as corrected, to %1.")
                                                  : QStringLiteral(".  Dimensions as computed, to %1; the window "
                                                                   "rounds them to four significant digits."))
                             .arg(decimals));
    QString about = QStringLiteral("Each wall sheet shows its wall from outside; the lettered corners A\u2013D name "
                                   "the ends of every wall, so a wall drilled the right way round has the corner "
                                   "letters of its sheet at the corners shown here.");
    if (const std::optional<std::string> lengths = RodLengthsLine(plan))
        about += QLatin1Char(' ') + Q(*lengths) + QLatin1Char('.');
    pen.Paragraph({SL::kMargin, SL::kMargin + 13}, sheet.width - 2 * SL::kMargin, about, 2.5);
    const AssemblyView view(plan, sheet);
    PaintBox(pen, view, plan.options);
    PaintWallNames(pen, plan, view);
    PaintAssemblyDimensions(pen, plan, view);
    PaintFoot(pen, plan, sheet);
}

}  // namespace

void PaintSheet(QPainter& painter, const SheetPlan& plan, std::size_t index)
{
    const Sheet& sheet = plan.sheets.at(index);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    Pen pen(painter);
    if (sheet.kind == SheetKind::Assembly)
        PaintAssemblySheet(pen, plan, sheet);
    else
        PaintPartSheet(pen, plan, sheet);
    painter.restore();
}

}  // namespace farrowick::templates
