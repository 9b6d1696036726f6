// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QColor>
#include <QWidget>

#include <vector>

#include "poles/PoleDesign.h"
#include "poles/PoleText.h"

class QPainter;

namespace farrowick::designer {

// The N-rod filter seen through the open cover, to scale, with its
// dimensions: box coordinates as geometry/FilterGeometry.h documents them
// (x to the right, y up the page). The walls' thickness is not designed, so
// they are drawn with a fixed width outside the inside box.
struct DrawnText {
    QString text;
    QRectF box;    // where it is drawn, background filled
    QString role;  // "spacing 1-2", "rod 3", "input tap height", ...
    QString name;  // drawn before the text where it is off its line: "1-2", "end"
};

struct TopViewPicture {
    double scale = 0;  // px per mm
    QRectF inside;     // the box's inside, px
    std::vector<QRectF> walls;
    std::vector<QRectF> rods;     // 1..N
    std::vector<QRectF> screws;   // the tuning screws, one per rod, through the wall facing its open end
    std::vector<QRectF> screwSlots;  // the slots in their heads
    std::vector<QRectF> connectors;
    std::vector<QLineF> taps;     // input, output
    std::vector<QLineF> lines;    // dimension and extension lines
    std::vector<DrawnText> texts;
    QString problem;              // shown instead when the design has no dimensions
};

// Lays the drawing out in `area` with texts in `font`: the largest scale at
// which the box and every dimension fit, each text placed clear of the others.
// Each tuning screw reaches its depth (screwDepths: one for all or one per
// rod, mm), or halfway into its gap where none is given.
TopViewPicture LayOutTopView(const poles::PoleDesign& design, const QRectF& area, const QFont& font,
                             char decimalSeparator, poles::Millimetres rule = poles::Millimetres::WindowRule,
                             const std::vector<long double>& screwDepths = {});

// The main window's colours: grey walls, teal rods and screws, black lines.
// Lines and texts in `ink` (the palette's window text on screen) over the
// painter's background; walls and rods keep their fixed colours.
void PaintTopView(QPainter& painter, const TopViewPicture& picture, const QFont& font,
                  const QColor& ink = Qt::black);

// The drawing as a widget, laid out again at each design and size.
class TopView : public QWidget {
    Q_OBJECT

public:
    explicit TopView(QWidget* parent = nullptr);

    void setDesign(const poles::PoleDesign& design, char decimalSeparator,
                   poles::Millimetres rule = poles::Millimetres::WindowRule,
                   std::vector<long double> screwDepths = {});
    const TopViewPicture& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    poles::PoleDesign design_;
    char separator_ = '.';
    poles::Millimetres rule_ = poles::Millimetres::WindowRule;
    std::vector<long double> screwDepths_;
    TopViewPicture picture_;
};

}  // namespace farrowick::designer
