// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileSystemWatcher>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "asdrawn/AsDrawnModel.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"

class QLabel;
class QTableWidget;
class QTimer;

namespace farrowick::responseview {
class ChartView;
}  // namespace farrowick::responseview

namespace farrowick::designer {

class ScrewMarksView;

// "Tune from Measurement": a measurement of the design shown fitted with the
// filter as drawn, on one chart the model's prediction after the advice, the
// fitted model dash-dotted and the measurement dashed, and beside it the
// advice as a table (each screw's turns, each tap, the order) under the top
// view with each screw marked with its turns. The file is
// watched: when the analyser's software saves it again (written in place or
// replaced) the window fits and shows the new one, a fifth of a second after
// the last change.
class TuneWindow : public QWidget {
    Q_OBJECT

public:
    explicit TuneWindow(QWidget* parent = nullptr);
    ~TuneWindow() override;

    // The drawing the measurements are fitted to: the design, its layout
    // (its screws at their nominal depths) and metal. Fits the file on show
    // again.
    void setDrawing(const poles::PoleDesign& design, const geometry::FilterGeometry& layout, long double conductivity);

    // Reads, fits and shows the file and watches it; false, with the reason
    // on show, when it cannot be read or fitted (it is still watched).
    bool openMeasurement(const QString& path);

    // What is on show (tests).
    responseview::ChartView* chart() const { return chart_; }
    QTableWidget* adviceTable() const { return advice_; }
    // Each screw's mark on the top view, in the layout's order.
    QStringList screwMarks() const;
    QString statusText() const;
    int fitsShown() const { return fitsShown_; }

signals:
    // Each time a measurement was read and its fit (or why not) shown.
    void refreshed();

private:
    bool refit();
    void watch();
    void showProblem(const QString& text);

    poles::PoleDesign design_;
    std::optional<geometry::FilterGeometry> layout_;
    std::unique_ptr<asdrawn::AsDrawnModel> model_;
    QString path_;
    QFileSystemWatcher watcher_;
    QTimer* settle_ = nullptr;
    QLabel* status_ = nullptr;
    responseview::ChartView* chart_ = nullptr;
    QTableWidget* advice_ = nullptr;
    ScrewMarksView* marks_ = nullptr;
    int fitsShown_ = 0;
};

}  // namespace farrowick::designer
