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

#include "design/ResultText.h"
#include "poles/PoleText.h"

namespace farrowick::templates {
namespace {

using geometry::FilterGeometry;
using geometry::Hole;
using geometry::HoleKind;
using geometry::Part;
using geometry::Wall;

constexpr double kFootBand = 34;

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
                   Qt::Alignment align = Qt::AlignLeft)
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * kUnitsPerMm))));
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

QString WallTitle(Wall wall)
{
    switch (wall) {
    case Wall::Bottom: return QStringLiteral("BOTTOM WALL");
    case Wall::Top: return QStringLiteral("TOP WALL");
    case Wall::Left: return QStringLiteral("LEFT END WALL (input)");
    case Wall::Right: return QStringLiteral("RIGHT END WALL (output)");
    }
    return {};
}

QString HoleCode(const Hole& hole)
{
    const char kind = hole.kind == HoleKind::Mounting ? 'M' : hole.kind == HoleKind::Tuning ? 'T' : 'C';
    return QString(QChar(kind)) + QString::number(hole.rod);
}

long double DrillOf(HoleKind kind, const TemplateOptions& o)
{
    return kind == HoleKind::Mounting ? o.mountingDrill : kind == HoleKind::Tuning ? o.tuningDrill : o.connectorDrill;
}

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

// The heading common to every sheet: title on the left, sheet number on the right.
void PaintHeading(Pen& pen, const SheetPlan& plan, const Sheet& sheet, const QString& title)
{
    pen.Text({kMargin, kMargin}, title, 6, Qt::AlignLeft | Qt::AlignTop, kInk, true);
    QString number = QStringLiteral("Sheet %1 of %2").arg(sheet.number).arg(plan.sheets.size());
    if (sheet.tiles > 1)
        number += QStringLiteral(" \u2014 page %1 of %2 of this wall").arg(sheet.tile).arg(sheet.tiles);
    pen.Text({sheet.width - kMargin, kMargin + 1}, number, 3.2, Qt::AlignRight | Qt::AlignTop);
}

// Scale bars, the print instruction, the design's inputs and the version.
void PaintFoot(Pen& pen, const SheetPlan& plan, const Sheet& sheet)
{
    const double top = sheet.height - kMargin - kFootBand + 6;
    const double left = kMargin;
    auto bar = [&](double y, double length, int ticks, double tickLength, auto label) {
        pen.Rect(QRectF(left, y, length, 2), 0, kInk, QBrush(kInk));
        for (int i = 0; i <= ticks; ++i) {
            const double x = left + i * tickLength;
            pen.Line({x, y - 2.6}, {x, y - 0.5}, 0.2, kInk);
            if (const QString text = label(i); !text.isEmpty())
                pen.Text({x, y + 2.6}, text, 2.4, Qt::AlignHCenter | Qt::AlignTop);
        }
    };
    bar(top, 100, 10, 10, [](int i) {
        return i == 0 ? QStringLiteral("0") : i == 5 ? QStringLiteral("50") : i == 10 ? QStringLiteral("100 mm") : QString();
    });
    bar(top + 14, 101.6, 8, 12.7, [](int i) {
        return i % 2 != 0 ? QString() : i == 8 ? QStringLiteral("4 in") : QString::number(i / 2);
    });

    const TemplateOptions& o = plan.options;
    const FilterDesign& d = plan.design;
    const char sep = o.decimalSeparator;
    const double x = left + 112;
    const double width = sheet.width - kMargin - x;
    pen.Text({x, top - 3}, QStringLiteral("PRINT AT 100 %, NO FIT-TO-PAGE"), 3.6, Qt::AlignLeft | Qt::AlignTop,
             kInk, true);
    pen.Paragraph({x, top + 2.5}, width,
                  QStringLiteral("Before drilling, check both bars with a ruler: 100 mm and 4 inches. "
                                 "Dimensions in %1.")
                      .arg(UnitName(o)),
                  2.6);
    const QString inputs =
        QStringLiteral("Design: centre %1 MHz, bandwidth %2, box depth %3, rod diameter %4")
            .arg(Q(ResultText(d, ResultField::PBNumEdit1, sep)), Q(ResultText(d, ResultField::Panel1, sep)),
                 Q(ResultText(d, ResultField::Panel26, sep)), Q(ResultText(d, ResultField::Panel35, sep))) +
        Q(PrototypeText(plan));
    QString rod;
    if (o.rodLength)
        rod = QStringLiteral("; rod length set to %1").arg(Q(LengthWithUnit(*o.rodLength, o)));
    pen.Paragraph({x, top + 10}, width, inputs + rod + ".", 2.6);
    pen.Text({x, top + 22}, QStringLiteral("Farrowick %1").arg(Q(o.version)), 2.6, Qt::AlignLeft | Qt::AlignTop,
             kDimension);
    if (plan.layout == Layout::Canvas)
        pen.Rect(QRectF(0.2, 0.2, sheet.width - 0.4, sheet.height - 0.4), 0.2, kTrim);
}

// A corner letter in a circle.
void CornerMark(Pen& pen, QPointF centre, char letter, double radius = 3.2)
{
    pen.Circle(centre, radius, 0.3, kInk, QBrush(Qt::white));
    pen.Text(centre, QString(QChar(letter)), radius * 1.25, Qt::AlignCenter, kInk, true);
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

void PaintPartSheet(Pen& pen, const SheetPlan& plan, const Sheet& sheet)
{
    const FilterGeometry& g = plan.geometry;
    const TemplateOptions& o = plan.options;
    const Part& part = g.PartOf(sheet.wall);
    const double length = D(part.length);
    const double height = D(part.height);
    auto X = [&](long double u) { return sheet.partLeft + D(u); };
    auto Y = [&](long double v) { return sheet.partTop + height - D(v); };
    const bool first = sheet.tile == 1;
    const bool last = sheet.tile == sheet.tiles;
    const char leftCorner = CornerLetter(sheet.wall, part.leftMeets);
    const char rightCorner = CornerLetter(sheet.wall, part.rightMeets);

    PaintHeading(pen, plan, sheet, WallTitle(sheet.wall) + QStringLiteral(" \u2014 drilling template"));
    pen.Text({kMargin, kMargin + 8.5},
             QStringLiteral("OUTSIDE FACE TOWARDS YOU: tape the sheet to the outside of the wall and centre-punch "
                            "through the crosses."),
             3, Qt::AlignLeft | Qt::AlignTop, kInk, true);
    QString role;
    if (sheet.wall == Wall::Bottom || sheet.wall == Wall::Top) {
        const bool bottom = sheet.wall == Wall::Bottom;
        role = QStringLiteral("Rods %1 are grounded in this wall (M); the tuning screws of rods %2 pass through it (T).")
                   .arg(bottom ? "1 and 3" : "2 and 4", bottom ? "2 and 4" : "1 and 3");
    } else {
        const bool input = sheet.wall == Wall::Left;
        role = QStringLiteral("Connector (C) of the %1 tap on rod %2, %3 from the inside face of the %4.")
                   .arg(input ? "input" : "output")
                   .arg(input ? 1 : 4)
                   .arg(Q(LengthWithUnit(g.taps[input ? 0 : 1].heightFromGround, o)),
                        Q(geometry::WallName(input ? Wall::Bottom : Wall::Top)));
    }
    pen.Text({kMargin, kMargin + 13.5},
             QStringLiteral("Left end: corner %1, meets the %2.  Right end: corner %3, meets the %4.  ")
                     .arg(QChar(leftCorner))
                     .arg(Q(geometry::WallName(part.leftMeets)))
                     .arg(QChar(rightCorner))
                     .arg(Q(geometry::WallName(part.rightMeets))) +
                 role,
             2.6, Qt::AlignLeft | Qt::AlignTop);

    // Ends of the wall, with the corner each meets.
    const double midY = Y(height / 2);
    auto endMark = [&](double x, char corner, Wall meets) {
        CornerMark(pen, {x, midY - 2}, corner);
        pen.Paragraph({x - 10, midY + 2.2}, 20,
                      QStringLiteral("meets the %1").arg(Q(geometry::WallName(meets))), 2, kDimension,
                      Qt::AlignHCenter);
    };
    if (first)
        endMark(X(0) - 14, leftCorner, part.leftMeets);
    if (last)
        endMark(X(length) + 19, rightCorner, part.rightMeets);

    // Everything of the part itself stays within this tile's stretch.
    QPainter& p = pen.painter();
    p.save();
    const double clipLeft = first ? X(0) - 3 : X(sheet.u0);
    const double clipRight = last ? X(length) + 12 : X(sheet.u1);
    p.setClipRect(QRectF(clipLeft * kUnitsPerMm, 0, (clipRight - clipLeft) * kUnitsPerMm,
                         sheet.height * kUnitsPerMm));

    pen.Rect(QRectF(X(0), Y(height), length, height), 0.35, kInk);

    const double dimTop = Y(0) + 1.5;
    auto ordinate = [&](double x, const QString& text) {
        pen.Line({x, dimTop}, {x, dimTop + 8}, 0.15, kDimension);
        pen.Text({x, dimTop + 9}, text, 2.5, Qt::AlignRight | Qt::AlignVCenter, kDimension, false, -90);
    };
    ordinate(X(0), QStringLiteral("0"));
    ordinate(X(length), Q(LengthText(part.length, o)));

    if (g.wallThickness > 0) {
        // The inside faces of the walls this one overlaps, and the positions from them.
        const long double insideLeft = part.insideLeft;
        const long double insideRight = part.insideLeft + part.insideLength;
        const double up = Y(height) - 1.5;
        auto insideOrdinate = [&](double x, const QString& text) {
            pen.Line({x, up}, {x, up - 8}, 0.15, kDimension);
            pen.Text({x, up - 9}, text, 2.5, Qt::AlignLeft | Qt::AlignVCenter, kDimension, false, -90);
        };
        for (const long double u : {insideLeft, insideRight})
            pen.Line({X(u), Y(height)}, {X(u), Y(0)}, 0.2, kDimension, Qt::DashLine);
        insideOrdinate(X(insideLeft), QStringLiteral("0"));
        insideOrdinate(X(insideRight), Q(LengthText(part.insideLength, o)));
        for (const Hole& hole : part.holes)
            insideOrdinate(X(hole.u), Q(LengthText(hole.fromInsideLeft, o)));
    }

    for (const Hole& hole : part.holes) {
        const QPointF c(X(hole.u), Y(hole.v));
        const double r = D(DrillOf(hole.kind, o)) / 2;
        pen.Circle(c, r, 0.18, kDrill);
        pen.Line(c - QPointF(r + 4, 0), c + QPointF(r + 4, 0), 0.12, kDrill);
        pen.Line(c - QPointF(0, r + 4), c + QPointF(0, r + 4), 0.12, kDrill);
        pen.Text(c + QPointF(0.7 * r + 0.9, -0.7 * r - 1.0),
                 HoleCode(hole) + QStringLiteral("  \u00D8") + Q(LengthText(DrillOf(hole.kind, o), o)), 2.2,
                 Qt::AlignLeft | Qt::AlignBottom, kDrill);
        ordinate(c.x(), Q(LengthText(hole.u, o)));
    }

    // Height of the holes above the lower edge, beside the right end.
    if (last && !part.holes.empty()) {
        const double x = X(length) + 6;
        const double holeY = Y(part.holes.back().v);
        pen.Line({X(length) + 1.5, holeY}, {x + 1.5, holeY}, 0.15, kDimension);
        pen.Line({X(length) + 1.5, Y(0)}, {x + 1.5, Y(0)}, 0.15, kDimension);
        pen.Line({x, holeY}, {x, Y(0)}, 0.15, kDimension);
        pen.Arrow({x, holeY}, 0, -1, kDimension);
        pen.Arrow({x, Y(0)}, 0, 1, kDimension);
        pen.Text({x - 0.8, (holeY + Y(0)) / 2}, Q(LengthText(part.holes.back().v, o)), 2.5,
                 Qt::AlignHCenter | Qt::AlignBottom, kDimension, false, -90);
    }
    p.restore();

    // Tiles: where this page meets its neighbours, and how to lay them together.
    const double markHigh = Y(height) - 5.5 - (g.wallThickness > 0 ? 14 : 0);
    const double markLow = Y(0) + 27;
    if (!first) {
        const double x = X(sheet.u0);
        pen.Line({x, markHigh - 6}, {x, markLow + 4}, 0.25, kTrim, Qt::DashLine);
        pen.Text({x - 0.8, Y(height / 2)}, QStringLiteral("trim here, lay over page %1").arg(sheet.number - 1), 2.2,
                 Qt::AlignHCenter | Qt::AlignBottom, kTrim, false, -90);
    }
    auto marksAt = [&](double u, int leftPage, int rightPage) {
        AlignMark(pen, {X(u), markHigh}, leftPage, rightPage);
        AlignMark(pen, {X(u), markLow}, leftPage, rightPage);
    };
    if (!first)
        marksAt(sheet.u0 + sheet.overlap / 2, sheet.number - 1, sheet.number);
    if (!last) {
        marksAt(sheet.u1 - kTileOverlap / 2, sheet.number, sheet.number + 1);
        pen.Line({X(sheet.u1), markHigh - 6}, {X(sheet.u1), markLow + 4}, 0.25, kTrim, Qt::DashLine);
    }

    // Legend of the hole kinds on this wall.
    double y = Y(0) + 34;
    bool kinds[3] = {};
    for (const Hole& hole : part.holes)
        kinds[static_cast<int>(hole.kind)] = true;
    const QString what[3] = {QStringLiteral("M  mounting screw of a rod grounded in this wall"),
                             QStringLiteral("T  tuning screw facing the open end of a rod"),
                             QStringLiteral("C  50 ohm connector of the tap")};
    const HoleKind kindOf[3] = {HoleKind::Mounting, HoleKind::Tuning, HoleKind::Connector};
    for (int k = 0; k < 3; ++k) {
        if (!kinds[k])
            continue;
        pen.Text({kMargin, y}, what[k], 2.6, Qt::AlignLeft | Qt::AlignTop, kDrill);
        pen.Text({kMargin + 90, y}, QStringLiteral("drill \u00D8 %1").arg(Q(LengthWithUnit(DrillOf(kindOf[k], o), o))),
                 2.6, Qt::AlignLeft | Qt::AlignTop, kDrill);
        y += 3.6;
    }
    QString note = QStringLiteral("Positions from the left edge as seen from outside");
    if (g.wallThickness > 0)
        note += QStringLiteral(" (below) and from the inside face of the %1 (above)")
                    .arg(Q(geometry::WallName(part.leftMeets)));
    note += QStringLiteral("; every hole at mid-depth, %1 from the long edges. Outline: %2 \u00D7 %3.")
                .arg(Q(LengthWithUnit(g.depth / 2, o)), Q(LengthWithUnit(part.length, o)),
                     Q(LengthWithUnit(part.height, o)));
    pen.Paragraph({kMargin, y + 0.8}, sheet.width - 2 * kMargin, note, 2.6);

    PaintFoot(pen, plan, sheet);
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

void PaintAssemblySheet(Pen& pen, const SheetPlan& plan, const Sheet& sheet)
{
    const FilterGeometry& g = plan.geometry;
    const TemplateOptions& o = plan.options;
    const poles::PoleDesign& design = plan.poles;
    const double s = sheet.scale;
    const double wall = g.wallThickness > 0 ? D(g.wallThickness) : 3;
    const double L = D(g.insideLength);
    const double H = D(g.insideHeight);

    // Window texts in mm; the same quantities in inches when asked for.
    auto text = [&](long double mm) {
        if (o.units == Units::Millimetres)
            return Q(poles::MillimetreText(mm, o.decimalSeparator));
        return Q(LengthWithUnit(mm, o));
    };

    QString scale = s == 1 ? QStringLiteral("Scale 1:1")
                           : QStringLiteral("Scale 1:%1 \u2014 only the scale bars are full size").arg(1 / s);
    PaintHeading(pen, plan, sheet, QStringLiteral("ASSEMBLY \u2014 top view, cover removed"));
    pen.Text({kMargin, kMargin + 8.5}, scale + QStringLiteral(".  Dimensions as the window shows them."), 3,
             Qt::AlignLeft | Qt::AlignTop, kInk, true);
    pen.Paragraph({kMargin, kMargin + 13}, sheet.width - 2 * kMargin,
                  QStringLiteral("Each wall sheet shows its wall from outside; the lettered corners A\u2013D name the "
                                 "ends of every wall, so a wall drilled the right way round has the corner letters "
                                 "of its sheet at the corners shown here."),
                  2.5);

    // Place the box in the space left between the dimensions.
    const double areaLeft = kMargin + kAssemblyLeft;
    const double areaRight = sheet.width - kMargin - kAssemblyRight;
    const double originX = (areaLeft + areaRight) / 2 - L * s / 2;          // inside corner A, page x
    const double originY = kMargin + kAssemblyTop + (wall + 3) * s + H * s;  // inside corner A, page y
    auto M = [&](long double x, long double y) { return QPointF(originX + D(x) * s, originY - D(y) * s); };
    auto box = [&](double x0, double y0, double x1, double y1) { return QRectF(M(x0, y1), M(x1, y0)); };

    // Walls.
    const QBrush wallFill(kWall);
    pen.Rect(box(-wall, H, L + wall, H + wall), 0.25, kInk, wallFill);
    pen.Rect(box(-wall, -wall, L + wall, 0), 0.25, kInk, wallFill);
    pen.Rect(box(-wall, 0, 0, H), 0.25, kInk, wallFill);
    pen.Rect(box(L, 0, L + wall, H), 0.25, kInk, wallFill);

    // Rods with their mounting screws, and the tuning screws opposite.
    for (const geometry::Rod& rod : g.rods) {
        const double x = D(rod.x);
        const double r = D(rod.diameter) / 2;
        const double ground = D(rod.groundY);
        const double open = D(rod.openY);
        pen.Rect(box(x - r, std::min(ground, open), x + r, std::max(ground, open)), 0.2, kInk, QBrush(kRod));
        const double m = D(o.mountingDrill) / 2;
        const bool bottom = rod.groundedIn == Wall::Bottom;
        pen.Rect(bottom ? box(x - m, -wall, x + m, 0) : box(x - m, H, x + m, H + wall), 0.15, kInk,
                 QBrush(QColor(90, 90, 90)));
        const double t = D(o.tuningDrill) / 2;
        pen.Rect(bottom ? box(x - t, H - 2, x + t, H + wall + 3) : box(x - t, -wall - 3, x + t, 2), 0.15, kInk,
                 QBrush(kScrew));
    }

    // Taps and connectors.
    for (const geometry::Tap& tap : g.taps) {
        const bool input = tap.through == Wall::Left;
        const double y = D(tap.y);
        pen.Line(M(tap.fromX, y), M(tap.toX, y), 0.35, kInk);
        const double c = D(o.connectorDrill) / 2;
        const double outside = input ? -wall : L + wall;
        const double body = input ? outside - 5 : outside + 5;
        pen.Rect(box(std::min(outside, body), y - c, std::max(outside, body), y + c), 0.2, kInk,
                 QBrush(QColor(60, 60, 60)));
        const QPointF label = M((outside + body) / 2, y - c) + QPointF(0, 1);
        pen.Text(label, input ? QStringLiteral("50 ohm\ninput") : QStringLiteral("50 ohm\noutput"), 2.2,
                 Qt::AlignHCenter | Qt::AlignTop);
    }

    // Corner letters just inside the box.
    for (const char corner : {'A', 'B', 'C', 'D'}) {
        const BoxPoint at = CornerPosition(g, corner);
        const QPointF inward(at.x == 0 ? 4.5 : -4.5, at.y == 0 ? -4.5 : 4.5);
        CornerMark(pen, M(at.x, at.y) + inward, corner, 2.6);
    }

    // Wall names with their sheets.
    auto sheetRef = [&](Wall w) { return QStringLiteral(" (sheet %1)").arg(FirstSheetOf(plan, w)); };
    const double topOuter = M(0, H + wall).y() - 3 * s;
    const double bottomOuter = M(0, -wall).y() + 3 * s;
    const double leftOuter = M(-wall, 0).x();
    const double rightOuter = M(L + wall, 0).x();
    pen.Text({(leftOuter + rightOuter) / 2, topOuter - 1.5}, QStringLiteral("TOP WALL") + sheetRef(Wall::Top), 2.6,
             Qt::AlignHCenter | Qt::AlignBottom, kInk, true);
    pen.Text({(leftOuter + rightOuter) / 2, bottomOuter + 1.5}, QStringLiteral("BOTTOM WALL") + sheetRef(Wall::Bottom),
             2.6, Qt::AlignHCenter | Qt::AlignTop, kInk, true);
    pen.Text({leftOuter - 1.5, M(0, H * 0.62).y()}, QStringLiteral("LEFT END WALL") + sheetRef(Wall::Left), 2.6,
             Qt::AlignHCenter | Qt::AlignBottom, kInk, true, -90);
    pen.Text({rightOuter + 1.5, M(0, H * 0.38).y()}, QStringLiteral("RIGHT END WALL") + sheetRef(Wall::Right), 2.6,
             Qt::AlignHCenter | Qt::AlignBottom, kInk, true, 90);

    // Chain of centre spacings above the box, as the window's centre line.
    const double chainY = topOuter - 9;
    std::vector<long double> stops = {0};
    std::vector<QString> chain = {text(design.endClearance)};
    for (std::size_t i = 0; i < g.rods.size(); ++i) {
        stops.push_back(g.rods[i].x);
        chain.push_back(text(i + 1 < g.rods.size() ? design.spacings[i] : design.endClearance));
    }
    stops.push_back(g.insideLength);
    const std::size_t lastStop = stops.size() - 1;
    for (std::size_t i = 0; i <= lastStop; ++i) {
        const double x = M(stops[i], 0).x();
        pen.Line({x, chainY - 1.5}, {x, i == 0 || i == lastStop ? M(0, H).y() - 0.5 : topOuter + 0.5}, 0.12,
                 kDimension);
    }
    for (std::size_t i = 0; i < lastStop; ++i) {
        const QPointF a(M(stops[i], 0).x(), chainY);
        const QPointF b(M(stops[i + 1], 0).x(), chainY);
        pen.Line(a, b, 0.15, kDimension);
        pen.Arrow(a, a.x() - b.x(), 0, kDimension);
        pen.Arrow(b, b.x() - a.x(), 0, kDimension);
        pen.Text((a + b) / 2 - QPointF(0, i % 2 == 0 ? 0.8 : 4.6), chain[i], 2.5, Qt::AlignHCenter | Qt::AlignBottom);
    }

    // Box width below.
    const double widthY = bottomOuter + 10;
    pen.Line({M(0, 0).x(), M(0, 0).y() + 0.5}, {M(0, 0).x(), widthY + 1.5}, 0.12, kDimension);
    pen.Line({M(L, 0).x(), M(L, 0).y() + 0.5}, {M(L, 0).x(), widthY + 1.5}, 0.12, kDimension);
    Dimension(pen, {M(0, 0).x(), widthY}, {M(L, 0).x(), widthY}, text(design.boxWidth), false);

    // Heights: the quarter wave, rod 1 and the input tap on the left; the
    // last rod and the output tap on the right.
    const bool rodSet = o.rodLength.has_value();
    const QString rodText = rodSet ? Q(LengthWithUnit(g.rodLength, o)) : text(design.rodLength);
    const geometry::Rod& last = g.rods.back();
    auto vertical = [&](double x, long double y0, long double y1, const QString& label, double from) {
        for (const long double y : {y0, y1})
            pen.Line({from, M(0, y).y()}, {x + (x < from ? -1.5 : 1.5), M(0, y).y()}, 0.12, kDimension);
        Dimension(pen, {x, M(0, y0).y()}, {x, M(0, y1).y()}, label, true);
    };
    vertical(leftOuter - 30, 0, g.insideHeight, text(design.quarterWave), leftOuter - 1);
    vertical(leftOuter - 20, 0, g.rodLength, rodText, leftOuter - 1);
    vertical(leftOuter - 10, 0, g.taps[0].y, text(design.tapHeight), leftOuter - 6);
    vertical(rightOuter + 22, last.groundY, last.openY, rodText, rightOuter + 1);
    vertical(rightOuter + 12, last.groundY, g.taps[1].y, text(design.tapHeight), rightOuter + 6);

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
