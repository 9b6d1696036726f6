// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <optional>

#include "asdrawn/AsDrawnModel.h"
#include "platform/SaveFileDialog.h"
#include "poles/PoleDesign.h"
#include "response/ResponseFigures.h"
#include "response/ResponseWriters.h"
#include "response/UnloadedQ.h"
#include "responseview/ChartView.h"
#include "responseview/ResponseChart.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace farrowick::responseview {

// The non-modal "Predicted Response" window: the chart of a design, its
// figures, a choice of metal and the buttons that save chart, CSV and
// Touchstone file. Beside the coupling-matrix curve it draws the filter as
// drawn (the layout's coupled lines) with its own figures, unless that is
// switched off. It follows whatever design it is given.
class ResponseWindow : public QWidget {
    Q_OBJECT

public:
    explicit ResponseWindow(QWidget* parent = nullptr);

    // Recomputes the curve and figures; a design stopped at the frequency
    // guard shows why instead.
    void setDesign(const poles::PoleDesign& design);

    // The separator of the figures' numbers, as the main window shows them
    // ("." until set); the files keep ".".
    void setDecimalSeparator(char separator);

    // A simulated curve of `design` in `metal` (a name FindConductor knows),
    // drawn over the predicted one while the window shows a design with the
    // same inputs in the same metal; the window turns to that metal.
    void setSimulated(const poles::PoleDesign& design, response::SParameterCurve curve, const QString& metal);

    // The metal the window predicts in until the user chooses another.
    static QString DefaultMetal();

    // What is on show (tests).
    const std::optional<response::ResponseReport>& report() const { return report_; }
    QComboBox* metalChoice() const { return metal_; }
    QCheckBox* asDrawnChoice() const { return showAsDrawn_; }
    const std::optional<response::SParameterCurve>& asDrawnCurve() const { return asDrawnCurve_; }
    QString figureText(const QString& name) const;
    ChartView* chart() const { return chart_; }
    QString statusText() const;

    // Writers behind the save buttons; false after telling the user why.
    bool saveChart(const QString& path);
    bool saveCsv(const QString& path);
    bool saveTouchstone(const QString& path);

private:
    void recompute();
    void recomputeAsDrawn(const response::Conductor& conductor);
    void findAsDrawnBand(const asdrawn::AsDrawnModel& model, const poles::PoleDesign& drawn,
                         const response::FrequencyRange& span);
    void showFigures();
    void askAndSave(const QString& title, const QList<platform::SaveFileType>& types, const QString& stem,
                    bool (ResponseWindow::*save)(const QString&));

    poles::PoleDesign design_;
    bool haveDesign_ = false;
    char separator_ = '.';
    poles::PoleInputs simulatedInputs_;
    std::optional<response::SParameterCurve> simulated_;
    QString simulatedMetal_;
    std::optional<response::ResponseReport> report_;
    std::optional<response::SParameterCurve> asDrawnCurve_;
    std::optional<asdrawn::AsDrawnFigures> asDrawnFigures_;
    QString asDrawnProblem_;
    int asDrawnBandBeside_ = 0;  // its band below (-1) or above (1) the chart's span
    ChartView* chart_;
    QComboBox* metal_;
    QCheckBox* showAsDrawn_;
    QLabel* status_;
    std::vector<std::pair<QString, QLabel*>> figures_;
    QPushButton* saveChart_;
    QPushButton* saveCsv_;
    QPushButton* saveTouchstone_;
};

}  // namespace farrowick::responseview
