// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <initializer_list>
#include <optional>
#include <utility>

#include "responseview/ResponseChart.h"

class QMenu;

namespace farrowick::responseview {

// One chart content at the widget's size, drawn by the shared routine, that
// the user reads and moves about: the wheel zooms the frequencies about the
// cursor (Ctrl+wheel the levels), a drag pans, a double-click, Home or the
// menu's "Reset Zoom" return to the design's band, End shows every curve whole; the readout follows the
// cursor with the frequency and each curve's level; a click in the legend
// switches its curve off and on; a click in the plot sets a marker (at most
// four, the oldest going). Every window's response chart is this one.
class ChartView : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t kMaxMarkers = 4;

    explicit ChartView(QWidget* parent = nullptr);

    // The curves of a design, named by `design`: the span and the markers
    // chosen on a design come back with it, a design new to the chart opens
    // on its band. The curves switched off stay off for every design.
    void setContent(ChartContent content, const QString& design = {});
    // A design's name for setContent from the numbers that make it that
    // design, each to the last digit of a double.
    static QString DesignName(std::initializer_list<long double> values);
    // As on show, the user's view included (what a saved chart draws).
    const ChartContent& content() const { return content_; }

    // Zooms the frequencies (or the levels) by `factor` (above 1 closer)
    // about the point, the plot's centre unless given.
    void zoom(double factor, std::optional<QPointF> about = std::nullopt, bool levels = false);
    // Moves the span by a share of its width (positive: higher frequencies).
    void pan(double share);
    void resetView();
    // Out to every curve's ends (End, the menu's "Show All Curves").
    void showAll();
    void toggleTrace(Trace trace);
    void addMarker(long double frequencyMHz);
    void clearMarkers();

    // The readout's lines at the cursor; empty with the cursor off the plot.
    QStringList readout() const;
    ChartLayout layout() const;

signals:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Kept {
        QString design;
        std::optional<FrequencySpan> frequency;
        std::optional<LevelSpan> level;
        std::vector<long double> markersMHz;
    };

    void keep();
    void restore(const QString& design);
    void setSpan(FrequencySpan span);
    void setLevels(LevelSpan levels);
    void changed();
    void paintReadout(QPainter& painter, const ChartLayout& layout) const;
    QMenu* menu();

    ChartContent content_;
    QString design_;
    std::deque<Kept> kept_;  // the designs seen last, the newest first
    std::optional<QPointF> cursor_;
    std::optional<QPointF> pressedAt_;
    ChartViewState pressedView_;
    bool dragged_ = false;
};

}  // namespace farrowick::responseview
