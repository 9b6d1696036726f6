// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include <optional>

#include "correction/DimensionsFile.h"
#include "design/FilterDesign.h"
#include "app/RunEstimate.h"
#include "response/SParameterCurve.h"

class QElapsedTimer;
class QProcess;
class QProgressDialog;
class QWidget;

namespace farrowick {

// What a finished check hands over: the simulated curve (for the response
// window's overlay) and the calculator's summary text.
struct FieldSolverResult {
    response::SParameterCurve curve;
    QString summary;
    QString title;  // the run's: "Check with Field Solver" or "Confirm in Field Solver"
    // A confirmation's: the set the solver proved (or the last it tried),
    // with the model refitted to it.
    std::optional<correction::HandedDimensions> dimensions;
    // Over the summary; empty: "The field solver's answer for this design:".
    QString heading = {};
};

// Which run: the check of the dimensions as they are (`simulate`), or their
// correction confirmed in the solver (`correct --confirm`, whose solver
// curve is the one handed over).
enum class FieldSolverRun { Check, Confirm };

// "Check with Field Solver…": runs `farrowick-calc simulate` for the design
// as a child process, never blocking the window, with a progress dialog
// whose Cancel stops the solver cleanly (the calculator's own Ctrl-C path).
// Deletes itself when done; `done` runs only for a run that succeeded.
// Destroyed with its window during a run, it stops the calculator as Cancel
// does and waits for it, so no solver is left running and no scratch stays.
class FieldSolverCheck : public QObject {
    Q_OBJECT

public:
    FieldSolverCheck(QWidget* parent, const FilterDesign& design, QString calculator,
                     std::function<void(const FieldSolverResult&)> done);
    // The same with the calculator's options of the design ("--poles", "5",
    // ...), given to the subcommand before the four inputs.
    FieldSolverCheck(QWidget* parent, const FilterDesign& design, const QStringList& designOptions,
                     QString calculator, std::function<void(const FieldSolverResult&)> done,
                     FieldSolverRun run = FieldSolverRun::Check);

    ~FieldSolverCheck() override;

    // The calculator beside the running program, else the one on PATH.
    static QString DefaultCalculator();

    QProgressDialog* progressDialog() const { return progress_; }

private:
    void readProgress();
    void finished(int exitCode, int exitStatus);

    QWidget* parent_;
    QProcess* process_;
    QProgressDialog* progress_;
    QString touchstone_;  // the solver's curve, as the calculator writes it
    QString dimensions_;  // a confirmation's set, as the calculator hands it on
    QString title_;
    QString errorText_;
    bool cancelled_ = false;
    int overall_ = 0;  // percent of the whole run
    double fraction_ = 0;  // of the whole run, unrounded
    std::unique_ptr<QElapsedTimer> clock_;
    RunEstimate estimate_;
    std::function<void(const FieldSolverResult&)> done_;
};

// The calculator's summary of a finished run, in a dialog titled as the
// run: its columns lined up in a fixed-pitch font, as the calculator prints
// them, scrolling where a confirmation runs longer than the screen; Copy
// and, where the run's curve is there, Save.
void ShowFieldSolverSummary(QWidget* parent, const FieldSolverResult& result);

// The run kept whole: its solved curve as a Touchstone file (made passive
// as the calculator writes it) with the summary as the header's comments,
// through the one writer. An empty text, or what went wrong.
QString SaveFieldSolverRun(const QString& path, const FieldSolverResult& result);

}  // namespace farrowick
