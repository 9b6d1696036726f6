// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/TopView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "poles/PoleText.h"

namespace farrowick::designer {
namespace {

const QColor kWallGrey(128, 128, 128);
const QColor kRodTeal(0, 128, 128);
const QColor kConnectorGrey(64, 64, 64);

// Fixed sizes of what the design does not give, px.
constexpr double kWall = 8;
constexpr double kScrewOut = 9;     // tuning screw's head beyond the wall
constexpr double kConnector = 6;    // connector body beyond the end wall
constexpr double kColumnGap = 16;   // between neighbouring vertical dimension lines
constexpr double kTick = 4;         // half-length of a dimension line's end mark
constexpr double kTextGap = 2;      // the least room between two texts

// Texts placed one after the other, each where it touches none before it.
class Placer {
public:
    Placer(TopViewPicture& picture, const QRectF& area) : picture_(picture), area_(area) {}

    bool Free(const QRectF& box) const
    {
        if (!area_.contains(box))
            return false;
        const QRectF clear = box.adjusted(-kTextGap, -kTextGap, kTextGap, kTextGap);
        return std::none_of(picture_.texts.begin(), picture_.texts.end(),
                            [&clear](const DrawnText& t) { return t.box.intersects(clear); });
    }

    // True where a horizontal line other than a tick of the text's own
    // dimension line at `ownX` reaches the box: an extension line running
    // into a text reads as part of it ("-17.89 mm"). A vertical line through
    // it is only broken by the text's ground.
    bool Crossed(const QRectF& box, double ownX) const
    {
        return std::any_of(picture_.lines.begin(), picture_.lines.end(), [&box, ownX](const QLineF& line) {
            if (line.y1() != line.y2() || std::fabs((line.x1() + line.x2()) / 2 - ownX) < 0.5)
                return false;
            const QRectF span = QRectF(line.p1(), line.p2()).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
            return span.intersects(box.adjusted(-kTextGap, -kTextGap, kTextGap, kTextGap));
        });
    }

    // The first free box of the candidates, else the first candidate. With
    // `ownX`, the first that no other line crosses is preferred.
    void Place(const QString& text, const QString& role, const std::vector<QRectF>& candidates,
               std::optional<double> ownX = std::nullopt)
    {
        auto free = candidates.end();
        if (ownX)
            free = std::find_if(candidates.begin(), candidates.end(),
                                [this, ownX](const QRectF& b) { return Free(b) && !Crossed(b, *ownX); });
        if (free == candidates.end())
            free = std::find_if(candidates.begin(), candidates.end(), [this](const QRectF& b) { return Free(b); });
        picture_.texts.push_back({text, free != candidates.end() ? *free : candidates.front(), role, {}});
    }

private:
    TopViewPicture& picture_;
    QRectF area_;
};

QRectF CentredBox(QPointF centre, QSizeF size)
{
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

// Boxes centred on a vertical line, from the middle of [top, bottom] outwards,
// then beyond both ends.
std::vector<QRectF> AlongVertical(double x, double top, double bottom, QSizeF size)
{
    std::vector<QRectF> boxes;
    const double middle = (top + bottom) / 2;
    const double step = size.height() / 2 + 1;
    const double reach = std::max(bottom - top, 4 * size.height());
    for (double offset = 0; offset <= reach; offset += step) {
        boxes.push_back(CentredBox({x, middle + offset}, size));
        if (offset > 0)
            boxes.push_back(CentredBox({x, middle - offset}, size));
    }
    return boxes;
}

struct Frame {
    QRectF inside;
    double scale = 1;
    double X(long double mm) const { return inside.left() + static_cast<double>(mm) * scale; }
    double Y(long double mm) const { return inside.bottom() - static_cast<double>(mm) * scale; }
};

void AddVerticalDimension(TopViewPicture& picture, Placer& placer, double x, double y0, double y1,
                          const QString& text, const QString& role, QSizeF size)
{
    picture.lines.emplace_back(x, y0, x, y1);
    picture.lines.emplace_back(x - kTick, y0, x + kTick, y0);
    picture.lines.emplace_back(x - kTick, y1, x + kTick, y1);
    placer.Place(text, role, AlongVertical(x, std::min(y0, y1), std::max(y0, y1), size), x);
}

void DrawBox(TopViewPicture& picture, const poles::PoleDesign& design, const Frame& f,
             const std::vector<long double>& screwDepths)
{
    const QRectF in = f.inside;
    picture.walls = {
        QRectF(in.left() - kWall, in.top() - kWall, in.width() + 2 * kWall, kWall),  // top
        QRectF(in.left() - kWall, in.bottom(), in.width() + 2 * kWall, kWall),       // bottom
        QRectF(in.left() - kWall, in.top(), kWall, in.height()),                     // left end
        QRectF(in.right(), in.top(), kWall, in.height()),                            // right end
    };
    const double d = static_cast<double>(design.rodDiameter) * f.scale;
    const double screw = std::max(3.0, 5.0 * f.scale);  // the 5 mm tapping of an M6 tuning screw
    for (const poles::RodDimensions& rod : design.rods) {
        const double x = f.X(rod.position);
        const bool fromBottom = rod.groundedIn == poles::Wall::Bottom;
        const double ground = fromBottom ? in.bottom() : in.top();
        const double open = fromBottom ? f.Y(rod.length) : f.Y(design.quarterWave - rod.length);
        picture.rods.push_back(QRectF(QPointF(x - d / 2, std::min(ground, open)), QPointF(x + d / 2, std::max(ground, open))));
        // The tuning screw faces the open end, at its depth (halfway into the
        // gap where none is given).
        const std::size_t i = static_cast<std::size_t>(rod.number - 1);
        const bool known = screwDepths.size() == 1 || i < screwDepths.size();
        const double depth = known ? static_cast<double>(screwDepths.size() == 1 ? screwDepths[0] : screwDepths[i]) * f.scale : 0;
        const double gapMiddle = known ? (fromBottom ? in.top() + depth : in.bottom() - depth)
                                       : (fromBottom ? (open + in.top()) / 2 : (open + in.bottom()) / 2);
        const double head = fromBottom ? in.top() - kWall - kScrewOut : in.bottom() + kWall + kScrewOut;
        const QRectF body(QPointF(x - screw / 2, std::min(head, gapMiddle)), QPointF(x + screw / 2, std::max(head, gapMiddle)));
        picture.screws.push_back(body);
        const double slotY = fromBottom ? body.top() + 1 : body.bottom() - 6;
        picture.screwSlots.push_back(QRectF(x - 1.5, slotY, 3, 5));
    }
}

void DrawTaps(TopViewPicture& picture, Placer& placer, const poles::PoleDesign& design, const Frame& f,
              const QFontMetricsF& metrics)
{
    const poles::RodDimensions& first = design.rods.front();
    const poles::RodDimensions& last = design.rods.back();
    const double r = static_cast<double>(design.rodDiameter) * f.scale / 2;
    const double yIn = f.Y(design.tapHeight);
    const double yOut = last.groundedIn == poles::Wall::Bottom ? f.Y(design.tapHeight)
                                                              : f.Y(design.quarterWave - design.tapHeight);
    picture.taps = {QLineF(f.inside.left(), yIn, f.X(first.position) - r, yIn),
                    QLineF(f.inside.right(), yOut, f.X(last.position) + r, yOut)};
    const double left = f.inside.left() - kWall - kConnector;
    const double right = f.inside.right() + kWall;
    picture.connectors = {QRectF(left, yIn - 4, kConnector, 8), QRectF(right, yOut - 4, kConnector, 8)};

    const QString input = QObject::tr("Input");
    const QString output = QObject::tr("Output");
    const QSizeF inSize = metrics.size(Qt::TextSingleLine, input) + QSizeF(4, 0);
    const QSizeF outSize = metrics.size(Qt::TextSingleLine, output) + QSizeF(4, 0);
    placer.Place(input, QStringLiteral("input connector"),
                 {QRectF(QPointF(left - inSize.width() - 2, yIn - inSize.height() - 2), inSize),
                  QRectF(QPointF(left - inSize.width() - 2, yIn + 2), inSize)});
    placer.Place(output, QStringLiteral("output connector"),
                 {QRectF(QPointF(right + kConnector + 2, yOut - outSize.height() - 2), outSize),
                  QRectF(QPointF(right + kConnector + 2, yOut + 2), outSize)});
}

struct ChainText {
    QString text;
    QString role;
    QString name;  // "end", "1-2": what it measures, where it leaves the line
};

std::vector<ChainText> ChainTexts(const poles::PoleDesign& design, const poles::DimensionTexts& texts)
{
    std::vector<ChainText> chain;
    const std::size_t gaps = design.rods.size() + 1;
    for (std::size_t i = 0; i < gaps; ++i) {
        const bool end = i == 0 || i + 1 == gaps;
        chain.push_back({QString::fromStdString(end ? texts.endClearance : texts.spacings[i - 1]),
                         end ? (i == 0 ? QStringLiteral("left end clearance") : QStringLiteral("right end clearance"))
                             : QStringLiteral("spacing %1-%2").arg(i).arg(i + 1),
                         end ? QObject::tr("end") : QStringLiteral("%1-%2").arg(i).arg(i + 1)});
    }
    return chain;
}

constexpr double kFlowGap = 12;  // between two named texts in a row

QSizeF NamedSize(const QFontMetricsF& metrics, const ChainText& t)
{
    return metrics.size(Qt::TextSingleLine, t.name + QStringLiteral("  ") + t.text) + QSizeF(4, 0);
}

// The rows the named texts take, flowed left to right over `width`.
int FlowRows(const std::vector<ChainText>& chain, const QFontMetricsF& metrics, double width)
{
    int rows = 1;
    double x = 0;
    for (const ChainText& t : chain) {
        const double w = NamedSize(metrics, t).width();
        if (x > 0 && x + w > width) {
            ++rows;
            x = 0;
        }
        x += w + kFlowGap;
    }
    return rows;
}

// Below the box: the chain of end clearances and spacings, each text on the
// line between its extension lines; those that do not fit there follow in
// reading order on rows below, each named by its gap, so that none needs a
// staircase of unlabelled rows to be told apart. Then the inside length.
void DimensionBelow(TopViewPicture& picture, const poles::PoleDesign& design, const Frame& f,
                    const poles::DimensionTexts& texts, const QFontMetricsF& metrics, double chainY,
                    const QRectF& area)
{
    std::vector<double> marks = {f.X(0)};
    for (const poles::RodDimensions& rod : design.rods)
        marks.push_back(f.X(rod.position));
    marks.push_back(f.X(design.boxWidth));
    const double outer = f.inside.bottom() + kWall;
    const double rowHeight = metrics.height() + 3;
    for (const double x : marks)
        picture.lines.emplace_back(x, outer + 2, x, chainY + kTick);
    picture.lines.emplace_back(marks.front(), chainY, marks.back(), chainY);
    std::vector<ChainText> named;
    const std::vector<ChainText> chain = ChainTexts(design, texts);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const QSizeF size = metrics.size(Qt::TextSingleLine, chain[i].text) + QSizeF(4, 0);
        if (size.width() + 4 < marks[i + 1] - marks[i])
            picture.texts.push_back(
                {chain[i].text, CentredBox({(marks[i] + marks[i + 1]) / 2, chainY}, size), chain[i].role, {}});
        else
            named.push_back(chain[i]);
    }
    const double left = area.left() + 2;
    double x = left;
    double y = chainY + rowHeight;
    for (const ChainText& t : named) {
        const QSizeF size = NamedSize(metrics, t);
        if (x > left && x + size.width() > area.right() - 2) {
            x = left;
            y += rowHeight;
        }
        picture.texts.push_back({t.text, QRectF(QPointF(x, y - size.height() / 2), size), t.role, t.name});
        x += size.width() + kFlowGap;
    }
    // The inside length one row below the lowest text of the chain.
    double lowest = chainY;
    for (const DrawnText& t : picture.texts)
        if (t.role.contains(QLatin1String("clearance")) || t.role.startsWith(QLatin1String("spacing")))
            lowest = std::max(lowest, t.box.center().y());
    const double widthY = lowest + rowHeight + 2;
    picture.lines.emplace_back(marks.front(), chainY + kTick, marks.front(), widthY + kTick);
    picture.lines.emplace_back(marks.back(), chainY + kTick, marks.back(), widthY + kTick);
    picture.lines.emplace_back(marks.front(), widthY, marks.back(), widthY);
    const QString width = QString::fromStdString(texts.boxWidth);
    picture.texts.push_back({width,
                             CentredBox({(marks.front() + marks.back()) / 2, widthY},
                                        metrics.size(Qt::TextSingleLine, width) + QSizeF(4, 0)),
                             QStringLiteral("box inside length"), {}});
}

}  // namespace

TopViewPicture LayOutTopView(const poles::PoleDesign& design, const QRectF& area, const QFont& font, char separator,
                             poles::Millimetres rule, const std::vector<long double>& screwDepths)
{
    TopViewPicture picture;
    if (!design.validity.HasDimensions()) {
        picture.problem = design.validity.reasons.empty()
                              ? QObject::tr("No design.")
                              : QObject::tr("No design: %1.").arg(QString::fromStdString(design.validity.reasons.front()));
        return picture;
    }
    const poles::DimensionTexts texts = poles::TextsOf(design, separator, rule);
    const QFontMetricsF metrics(font);
    const QSizeF widest = metrics.size(Qt::TextSingleLine, QStringLiteral("8888.88 mm")) + QSizeF(4, 0);
    const double half = widest.width() / 2;
    const double rowHeight = metrics.height() + 3;

    // Room around the inside box: walls, screws, three dimension lines on the
    // left (tap, rod, quarter wave), two on the right, the chain rows below.
    const double firstColumn = kWall + kConnector + half + 6;
    const double leftRoom = firstColumn + 2 * kColumnGap + half + 2;
    const double rightRoom = firstColumn + kColumnGap + half + 2;
    const double topRoom = kWall + kScrewOut + 4;
    const double chainOffset = kWall + kScrewOut + 4 + metrics.height() / 2;
    const long double L = design.boxWidth;
    const long double H = design.quarterWave;
    auto scaleFor = [&](int rows) {
        const double bottomRoom = chainOffset + rows * rowHeight + metrics.height() / 2 + 6;
        return std::min((area.width() - leftRoom - rightRoom) / static_cast<double>(L),
                        (area.height() - topRoom - bottomRoom) / static_cast<double>(H));
    };
    // Below the chain line, the named texts' rows (as though none fitted on
    // the line) and the inside length's.
    const int chainRows = 1 + FlowRows(ChainTexts(design, texts), metrics, area.width() - 4) + 1;
    const double bottomRoom = chainOffset + chainRows * rowHeight + metrics.height() / 2 + 6;
    const double scale = scaleFor(chainRows);
    if (!(scale > 0) || !std::isfinite(scale)) {
        picture.problem = QObject::tr("The window is too small for the drawing.");
        return picture;
    }
    Frame f;
    f.scale = scale;
    const double width = static_cast<double>(L) * scale;
    const double height = static_cast<double>(H) * scale;
    const double used = leftRoom + width + rightRoom;
    const double left = area.left() + leftRoom + (area.width() - used) / 2;
    const double top = area.top() + topRoom + (area.height() - topRoom - height - bottomRoom) / 2;
    f.inside = QRectF(left, top, width, height);
    picture.scale = scale;
    picture.inside = f.inside;

    DrawBox(picture, design, f, screwDepths);
    Placer placer(picture, area);
    // Rod numbers at the grounded ends, inside the rods where they fit.
    for (std::size_t i = 0; i < design.rods.size(); ++i) {
        const QString number = QString::number(design.rods[i].number);
        const QRectF& rod = picture.rods[i];
        const QSizeF size = metrics.size(Qt::TextSingleLine, number);
        if (size.width() + 2 > rod.width())
            continue;  // too thin to carry its number: the table has it
        const double y = design.rods[i].groundedIn == poles::Wall::Bottom ? rod.bottom() - size.height() / 2 - 3
                                                                          : rod.top() + size.height() / 2 + 3;
        placer.Place(number, QStringLiteral("rod %1").arg(i + 1), {CentredBox({rod.center().x(), y}, size)});
    }
    DrawTaps(picture, placer, design, f, metrics);
    DimensionBelow(picture, design, f, texts, metrics, f.inside.bottom() + chainOffset, area);

    // The vertical dimensions, each from its own extension lines.
    const double outerLeft = f.inside.left() - kWall;
    const double outerRight = f.inside.right() + kWall;
    const double tapX = f.inside.left() - firstColumn;
    const double rodX = tapX - kColumnGap;
    const double waveX = rodX - kColumnGap;
    const poles::RodDimensions& first = design.rods.front();
    const poles::RodDimensions& last = design.rods.back();
    picture.lines.emplace_back(outerLeft, f.inside.bottom(), waveX - kTick, f.inside.bottom());
    picture.lines.emplace_back(outerLeft - kConnector, f.Y(design.tapHeight), tapX - kTick, f.Y(design.tapHeight));
    picture.lines.emplace_back(picture.rods.front().left(), f.Y(first.length), rodX - kTick, f.Y(first.length));
    picture.lines.emplace_back(outerLeft, f.inside.top(), waveX - kTick, f.inside.top());
    AddVerticalDimension(picture, placer, tapX, f.inside.bottom(), f.Y(design.tapHeight),
                         QString::fromStdString(texts.tapHeight), QStringLiteral("input tap height"), widest);
    AddVerticalDimension(picture, placer, rodX, f.inside.bottom(), f.Y(first.length),
                         QString::fromStdString(texts.rodLength), QStringLiteral("rod length"), widest);
    AddVerticalDimension(picture, placer, waveX, f.inside.bottom(), f.inside.top(),
                         QString::fromStdString(texts.quarterWave), QStringLiteral("quarter wave"), widest);

    const bool lastFromBottom = last.groundedIn == poles::Wall::Bottom;
    const double ground = lastFromBottom ? f.inside.bottom() : f.inside.top();
    const double tapY = lastFromBottom ? f.Y(design.tapHeight) : f.Y(H - design.tapHeight);
    const double openY = lastFromBottom ? f.Y(last.length) : f.Y(H - last.length);
    const double outTapX = f.inside.right() + firstColumn;
    const double outRodX = outTapX + kColumnGap;
    picture.lines.emplace_back(outerRight, ground, outRodX + kTick, ground);
    picture.lines.emplace_back(outerRight + kConnector, tapY, outTapX + kTick, tapY);
    picture.lines.emplace_back(picture.rods.back().right(), openY, outRodX + kTick, openY);
    AddVerticalDimension(picture, placer, outTapX, ground, tapY, QString::fromStdString(texts.tapHeight),
                         QStringLiteral("output tap height"), widest);
    // Its own length: a correction may round the two end rods apart.
    AddVerticalDimension(picture, placer, outRodX, ground, openY,
                         QString::fromStdString(poles::MillimetreText(last.length, separator, rule)),
                         QStringLiteral("rod %1 length").arg(last.number), widest);
    // Texts sized to the widest number: shrink each box to its own text.
    for (DrawnText& t : picture.texts) {
        if (!t.name.isEmpty())
            continue;
        const QSizeF own = metrics.size(Qt::TextSingleLine, t.text) + QSizeF(4, 0);
        if (own.width() < t.box.width())
            t.box = CentredBox(t.box.center(), {own.width(), t.box.height()});
    }
    return picture;
}

void PaintTopView(QPainter& painter, const TopViewPicture& picture, const QFont& font, const QColor& ink)
{
    painter.save();
    painter.setFont(font);
    const QColor background = painter.background().color();
    if (!picture.problem.isEmpty()) {
        painter.setPen(ink);
        painter.drawText(painter.viewport(), Qt::AlignCenter | Qt::TextWordWrap, picture.problem);
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (const QRectF& wall : picture.walls)
        painter.fillRect(wall, kWallGrey);
    for (const QRectF& c : picture.connectors)
        painter.fillRect(c, kConnectorGrey);
    for (const QRectF& screw : picture.screws) {
        painter.fillRect(screw, kRodTeal);
        // A raised edge, as the window's screw panels have.
        painter.setPen(kRodTeal.lighter(150));
        painter.drawLine(screw.topLeft(), screw.bottomLeft());
        painter.setPen(kRodTeal.darker(150));
        painter.drawLine(screw.topRight(), screw.bottomRight());
        painter.setPen(Qt::NoPen);
    }
    for (const QRectF& slot : picture.screwSlots)
        painter.fillRect(slot, background);
    for (const QRectF& rod : picture.rods)
        painter.fillRect(rod, kRodTeal);
    painter.setPen(QPen(ink, 2));
    for (const QLineF& tap : picture.taps)
        painter.drawLine(tap);
    painter.setPen(QPen(ink, 0));
    for (const QLineF& line : picture.lines)
        painter.drawLine(line);
    for (const DrawnText& text : picture.texts) {
        const bool onRod = text.role.startsWith(QLatin1String("rod ")) && !text.role.endsWith(QLatin1String("length"));
        if (!onRod)
            painter.fillRect(text.box, background);
        painter.setPen(onRod ? QColor(Qt::white) : ink);
        if (text.name.isEmpty()) {
            painter.drawText(text.box, Qt::AlignCenter, text.text);
            continue;
        }
        // The gap's name in half the ink, the number after it.
        const QRectF inner = text.box.adjusted(2, 0, -2, 0);
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, text.text);
        QColor faint = ink;
        faint.setAlphaF(0.6f);
        painter.setPen(faint);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text.name);
    }
    painter.restore();
}

TopView::TopView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(380, 320);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(tr("Top view of the filter, to scale"));
}

void TopView::setDesign(const poles::PoleDesign& design, char separator, poles::Millimetres rule,
                        std::vector<long double> screwDepths)
{
    design_ = design;
    screwDepths_ = std::move(screwDepths);
    separator_ = separator;
    rule_ = rule;
    layOut();
    update();
}

void TopView::layOut()
{
    picture_ = LayOutTopView(design_, QRectF(rect()).adjusted(4, 4, -4, -4), font(), separator_, rule_, screwDepths_);
    QStringList described;
    for (const DrawnText& text : picture_.texts)
        if (!text.role.startsWith(QLatin1String("rod ")) || text.role.endsWith(QLatin1String("length")))
            described << text.role + QStringLiteral(" ") + text.text;
    setAccessibleDescription(picture_.problem.isEmpty() ? described.join(QStringLiteral("; ")) : picture_.problem);
}

void TopView::resizeEvent(QResizeEvent*)
{
    layOut();
}

void TopView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setBackground(palette().window());
    PaintTopView(painter, picture_, font(), palette().color(QPalette::WindowText));
}

}  // namespace farrowick::designer
