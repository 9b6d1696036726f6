// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "correction/Correction.h"
#include "correction/DesignFile.h"
#include "correction/DimensionsFile.h"
#include "designer/DesignerSheet.h"
#include "designer/DesignerStore.h"
#include "poles/PoleDesign.h"
#include "response/SParameterCurve.h"
#include "response/UnloadedQ.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QPagedPaintDevice;
class QTimer;

namespace farrowick::responseview {
class ChartView;
}

namespace farrowick::designer {

class AsBuiltPanel;
class DesignMenu;
class NumberEntry;
class SensitivityTable;
class TopView;
class TuneWindow;

// The non-modal Filter Designer: any number of poles, Butterworth or
// Chebyshev, with every dimension in a table and on a drawing to scale, the
// predicted response beside it, and the outputs. Every value follows each
// change of an input at once. Its last design is kept in its store.
class DesignerWindow : public QWidget {
    Q_OBJECT

public:
    explicit DesignerWindow(DesignerStore store, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    // The main window's four inputs (poles::InputsOf its record), to the
    // last bit; the number of poles, the response and the metal stay as they are.
    void startFrom(const poles::PoleInputs& four);
    void setInputs(const poles::PoleInputs& inputs);

    const poles::PoleDesign& design() const { return design_; }
    // The inputs as the controls read now; nothing while an entry holds no number.
    std::optional<poles::PoleInputs> inputs() const;

    // A simulated curve of a design with these inputs in `metal` (a name
    // FindConductor knows), drawn over the predicted one while the window
    // shows that design in that metal; the window turns to that metal.
    // `corrected`: the run solved the corrected dimensions, and the legend
    // says so.
    void setSimulated(const poles::PoleInputs& inputs, response::SParameterCurve curve, const QString& metal,
                      bool corrected = false);

    // A finished field-solver run of a design with these inputs: its
    // summary stays to be shown again (Solver Summary…), and while another
    // design is on show the window says whose it is.
    struct LastRun {
        poles::PoleInputs inputs;
        QString title;
        QString summary;
        response::SParameterCurve curve;  // the solver's, saved with the summary
    };
    void setRunResult(const poles::PoleInputs& inputs, const QString& title, const QString& summary,
                      response::SParameterCurve curve = {});
    const std::optional<LastRun>& lastRun() const { return lastRun_; }
    // "435.000 MHz ±8.00 MHz, 4 poles Butterworth".
    static QString DesignText(const poles::PoleInputs& inputs, char separator);
    // The name every save of a design's own file offers: "filter-435.000MHz-4-pole.s2p".
    static QString SuggestedFileName(const poles::PoleInputs& inputs, const QString& suffix);

    // A confirmation's result for a design with these inputs: while the
    // window shows that design, its set is the corrected dimensions on show
    // and in every output, its as-drawn model the one refitted to the run.
    // Turns "Use corrected dimensions" on.
    void setConfirmed(const poles::PoleInputs& inputs, const correction::HandedDimensions& handed);
    const correction::HandedDimensions* confirmation() const;
    // The corrected dimensions the outputs cut now, or nothing.
    const correction::Dimensions* correctedSet() const;

    // The writers behind the buttons: an empty text, or what went wrong.
    // With "Use corrected dimensions" checked they write the corrected
    // filter (the correction computed first where it is not yet), or refuse
    // with the shortfall where it misses its targets.
    QString saveDrillingTemplate(const QString& path);
    QString saveTouchstone(const QString& path);

    // The size it opens at on a screen with this much room, where its
    // contents would take `wanted` (more at large fonts).
    static QSize StartSize(const QSize& available, const QSize& wanted);
    // StartSize for the contents as they are laid out now.
    QSize fittedSize(const QSize& available) const;

    // "Tune from Measurement…" on this file: the tuning window, fitted to the
    // drawing on show (the corrected one where it is in use) in its metal.
    TuneWindow* openTuning(const QString& path);

    // The design on show as its file keeps it (the confirmed set where one
    // is of these inputs), and a file's design shown.
    correction::DesignFile designFile() const;
    void openDesign(const correction::DesignFile& file);
    // Undo and redo bring back inputs and metal; the confirmed set stays kept.
    void showInputs(const poles::PoleInputs& inputs, const QString& metal);
    // Another design drawn dotted on the chart beside this one, in its own
    // metal, whatever this one becomes: an empty text, or why it cannot be
    // drawn (its own verdict). `name` is the legend's.
    QString setReference(const correction::DesignFile& file, const QString& name);
    void clearReference();
    const std::optional<response::SParameterCurve>& referenceCurve() const { return reference_; }
    // The decimal separator of every number shown.
    char separator() const { return separator_; }
    // The printed designer sheet of what is on show, and that sheet on a
    // printer or its PDF file (false where it cannot be painted).
    SheetContent sheetContent() const;
    bool printSheet(QPagedPaintDevice& device) const;
    // "copper", as FindConductor knows it.
    QString metalName() const;
    // The "Design" menu: files, undo, comparison, options, print, help.
    DesignMenu* designMenu() const { return designMenu_; }

    // Writes the state to the store (also on closing and at the end).
    bool saveState() const;

    // What is on show (tests).
    NumberEntry* entry(const QString& objectName) const;
    QSpinBox* polesChoice() const { return poles_; }
    QComboBox* responseChoice() const { return response_; }
    QComboBox* metalChoice() const { return metal_; }
    // The check's mesh level, as the calculator's --mesh takes it.
    QComboBox* meshChoice() const { return mesh_; }
    QTableWidget* rodTable() const { return rods_; }
    QTableWidget* boxTable() const { return box_; }
    QCheckBox* correctedChoice() const { return useCorrected_; }
    QString correctionText() const;
    // The correction of the design on show, once computed.
    const std::optional<correction::Correction>& correction() const { return correction_; }
    TopView* topView() const { return topView_; }
    // "As built": the tolerance, drift and power of the filter on show.
    AsBuiltPanel* asBuiltPanel() const { return asBuilt_; }
    // The sensitivity of the dimensions in use to the builder's 0.1 mm.
    SensitivityTable* sensitivityTable() const { return sensitivity_; }
    responseview::ChartView* chart() const { return chart_; }
    QString verdictText() const;
    const std::optional<response::SParameterCurve>& curve() const { return curve_; }
    // Whether the filter as drawn beside it is of the corrected dimensions
    // (asked for, and meeting their targets) rather than of those as computed.
    bool asDrawnIsCorrected() const { return asDrawnCorrected_; }

signals:
    // "Check with Field Solver…": the design's inputs, and whether on the
    // corrected dimensions (the owner runs the check).
    void fieldSolverCheckRequested(const poles::PoleInputs& inputs, bool corrected);
    // "Confirm in Field Solver…": correct the design's dimensions and prove
    // them in the solver (the owner runs it).
    void fieldSolverConfirmRequested(const poles::PoleInputs& inputs);
    // "Solver Summary…": the owner shows lastRun()'s summary.
    void summaryRequested();
    // After every recomputation.
    void designChanged();
    // The worker's correction of the design on show has come in.
    void correctionFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    QWidget* buildInputs();
    QWidget* buildResponseChoice();
    void connectControls();
    void step(NumberEntry* entry, int direction, bool coarse);
    void recompute();
    poles::Validity buildVerdict() const;
    void showVerdict();
    void showOutputs();
    void showTables();
    response::Conductor chosenMetal() const;
    bool correctedInUse() const;
    asdrawn::AsDrawnModel correctedModel(long double conductivity) const;
    void recomputeAsDrawn();
    void reachAsDrawnBand(const asdrawn::AsDrawnModel& model);
    void showDimensions();
    void showTopView();
    // What the drawing shows: the corrected rods where they are in use, and
    // the screws' depths.
    std::pair<poles::PoleDesign, std::vector<long double>> drawnDesign() const;
    void showChart();
    void askAndSaveTemplate();
    void askAndSaveTouchstone();
    QWidget* buildCorrectionRow();
    void scheduleCorrection();
    void startCorrection();
    void finishCorrection(int generation, const poles::PoleInputs& inputs,
                          std::optional<correction::Correction> result, const QString& problem);
    // The correction of the design on show, computed here and now where the
    // worker has not given it yet; a text saying why the corrected filter
    // cannot be had, or nothing.
    QString correctedOrWhyNot();
    bool awaitCorrection();
    QString templateRefusal() const;
    bool runAnyway(const QString& title);
    void showRunNote();
    void showCorrection();

    DesignerStore store_;
    char separator_ = '.';
    poles::PoleDesign design_;
    std::optional<response::SParameterCurve> curve_;
    std::optional<response::SParameterCurve> asDrawn_;  // over the chart's span, as the verdict reads it
    // Where its band lies off the span: the curve reaching it, for the chart
    // to be moved onto, and the band's -3 dB edges.
    std::optional<response::SParameterCurve> asDrawnReach_;
    std::optional<std::pair<long double, long double>> asDrawnBandOff_;
    int asDrawnBeside_ = 0;
    bool asDrawnCorrected_ = false;
    QString asDrawnProblem_;  // why the layout could not be modelled
    poles::Standing standing_ = poles::Standing::Refused;  // the verdict on show
    std::optional<poles::PoleInputs> simulatedInputs_;
    std::optional<response::SParameterCurve> simulated_;
    QString simulatedMetal_;
    bool simulatedCorrected_ = false;

    NumberEntry* frequency_ = nullptr;
    NumberEntry* bandwidth_ = nullptr;
    NumberEntry* depth_ = nullptr;
    NumberEntry* rod_ = nullptr;
    NumberEntry* ripple_ = nullptr;
    QSpinBox* poles_ = nullptr;
    QComboBox* response_ = nullptr;
    QComboBox* metal_ = nullptr;
    QComboBox* mesh_ = nullptr;
    QLabel* verdict_ = nullptr;
    std::vector<std::pair<QString, QLabel*>> figures_;
    QTableWidget* rods_ = nullptr;
    QTableWidget* box_ = nullptr;
    TopView* topView_ = nullptr;
    responseview::ChartView* chart_ = nullptr;
    AsBuiltPanel* asBuilt_ = nullptr;
    SensitivityTable* sensitivity_ = nullptr;
    QPushButton* saveTemplate_ = nullptr;
    QPushButton* saveTouchstone_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* summary_ = nullptr;
    QPushButton* tune_ = nullptr;
    TuneWindow* tuneWindow_ = nullptr;
    DesignMenu* designMenu_ = nullptr;
    std::optional<response::SParameterCurve> reference_;
    QString referenceName_;
    QLabel* runNote_ = nullptr;
    std::optional<LastRun> lastRun_;
    bool updating_ = false;  // controls being set from a design: no recomputation per control

    // The correction runs on one worker, debounced, and only while asked for;
    // a result for inputs no longer shown is dropped by its generation.
    QCheckBox* useCorrected_ = nullptr;
    QLabel* correctionState_ = nullptr;
    QTimer* correctionDelay_ = nullptr;
    QThreadPool correctionWorker_;
    std::shared_ptr<std::atomic<int>> latestCorrection_ = std::make_shared<std::atomic<int>>(0);
    int correctionGeneration_ = 0;
    std::optional<poles::PoleInputs> correctingInputs_;  // on the worker now
    std::optional<poles::PoleInputs> correctionInputs_;  // of what correction_ or correctionProblem_ holds
    std::optional<correction::Correction> correction_;
    QString correctionProblem_;  // the correction itself failed for the design on show
    std::optional<std::pair<poles::PoleInputs, correction::HandedDimensions>> confirmed_;
};

}  // namespace farrowick::designer
