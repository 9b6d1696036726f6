// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DrawingMenu.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QShortcut>
#include <QMessageBox>
#include <QObject>
#include <QProgressDialog>
#include <QTimer>
#include <memory>

#include "app/FieldSolverCheck.h"
#include "design/DesignComputation.h"
#include "designer/DesignerWindow.h"
#include "designer/TemplateFileDialog.h"
#include "numbers/FloatingPointError.h"
#include "numbers/NumberText.h"
#include "poles/PoleDesign.h"
#include "responseview/ResponseWindow.h"
#include "templates/TemplateWriter.h"
#include "ui/Form1Controls.h"
#include "ui/TForm1.h"

#ifndef FARROWICK_VERSION
#error "FARROWICK_VERSION must be defined by the build"
#endif

namespace farrowick {
namespace {

// Opens the menu for right-clicks that reach the client inside the drawing.
class DrawingMenuFilter final : public QObject {
public:
    // The menu is the parent, so the filter goes with it, and Qt drops a destroyed filter from the
    // object it watches.
    DrawingMenuFilter(TForm1& form, QMenu& menu) : QObject(&menu), form_(form), menu_(menu) {}

protected:
    // Returns true only when the menu was opened, which consumes the event; false passes it on to
    // the client area.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu || watched != form_.clientArea())
            return false;
        const auto* request = static_cast<QContextMenuEvent*>(event);
        if (!DrawingArea(form_).contains(request->pos()))
            return false;
        // popup returns at once, unlike exec, so no nested event loop runs inside the filter. It
        // wants screen coordinates, whereas the test above used the client's.
        menu_.popup(request->globalPos());
        return true;
    }

private:
    TForm1& form_;
    QMenu& menu_;
};

void AskAndSave(TForm1& form)
{
    const auto& d = form.design();
    const QString name = QString::fromStdString(templates::SuggestedFileName(static_cast<long double>(d.CentreFrequency), 4));
    const QString path = designer::AskTemplatePath(&form, name);
    if (path.isEmpty())
        return;
    QStringList warnings;
    const QString error = SaveDrillingTemplate(form, path, &warnings);
    if (!error.isEmpty())
        QMessageBox::warning(&form, QObject::tr("Save Drilling Template"), error);
    else if (!warnings.isEmpty())
        QMessageBox::warning(&form, QObject::tr("Save Drilling Template"),
                             QObject::tr("The templates were written to %1, and every sheet says this too:\n\n%2")
                                 .arg(path, warnings.join(QStringLiteral("\n"))));
}

}  // namespace

QRect DrawingArea(TForm1& form)
{
    Ui::TForm1& c = form.controls();
    // Starts as a null rectangle, which united ignores, so the first panel sets the area.
    // geometry() is relative to a widget's parent, so a panel added here must be a direct child of
    // the client area for DrawingMenuFilter's test to hold.
    QRect area;
    // The walls, the screws beyond them and the dimension fields at both sides and below.
    for (const QWidget* part : {static_cast<QWidget*>(c.Panel3), static_cast<QWidget*>(c.Panel4),
                                static_cast<QWidget*>(c.Panel38), static_cast<QWidget*>(c.Panel42),
                                static_cast<QWidget*>(c.Panel2), static_cast<QWidget*>(c.Panel32),
                                static_cast<QWidget*>(c.Panel44)})
        area = area.united(part->geometry());
    return area;
}

// One window for the run, following the design: a burst of recalculations
// (a held spin button, the nested write-back) redraws it once.
void OpenPredictedResponse(TForm1& form)
{
    auto* window = form.findChild<responseview::ResponseWindow*>();
    if (window == nullptr) {
        window = new responseview::ResponseWindow(&form);
        auto pending = std::make_shared<bool>(false);
        QObject::connect(&form, &TForm1::designRecalculated, window, [&form, window, pending] {
            if (*pending)
                return;
            *pending = true;
            QTimer::singleShot(0, window, [&form, window, pending] {
                *pending = false;
                if (!window->isVisible())
                    return;
                window->setDecimalSeparator(form.decimalSeparator());
                window->setDesign(poles::FromRecord(form.design()));
            });
        });
    }
    window->setDecimalSeparator(form.decimalSeparator());
    window->setDesign(poles::FromRecord(form.design()));
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {

// The calculator's options for a design beyond four Butterworth poles.
QStringList DesignOptions(const poles::PoleInputs& inputs)
{
    if (poles::WindowsPrototype(inputs))
        return {};
    QStringList options{QStringLiteral("--poles"), QString::number(inputs.poles), QStringLiteral("--response"),
                        QString::fromStdString(poles::ResponseName(inputs.response))};
    if (inputs.response == poles::Response::Chebyshev)
        options << QStringLiteral("--ripple") << QString::fromStdString(ShortestText(inputs.rippleDb));
    return options;
}

}  // namespace

namespace {

// One solver run at a time per window: a second press raises the first's dialog.
bool RaiseRunning(designer::DesignerWindow& window)
{
    auto* running = window.findChild<FieldSolverCheck*>();
    if (running == nullptr)
        return false;
    // The run can outlast its dialog, which FieldSolverCheck::finished drops before it delivers
    // the result. With no dialog to raise, the new request is still turned away.
    if (QProgressDialog* dialog = running->progressDialog())
        dialog->raise();
    return true;
}

// `metal`: the metal the run's walls and rods are of, as the calculator takes
// it; `corrected`: a check of the corrected dimensions (a confirmation always
// solves them).
void StartRun(designer::DesignerWindow& window, const poles::PoleInputs& inputs, const QString& metal,
              QStringList options, FieldSolverRun run, bool corrected = false)
{
    if (run == FieldSolverRun::Confirm)
        corrected = true;
    else if (corrected)
        options << QStringLiteral("--corrected");
    if (RaiseRunning(window))
        return;
    FilterDesign record;
    record.CentreFrequency = inputs.centreFrequency;
    record.Bandwidth = inputs.bandwidth;
    record.BoxDepth = inputs.boxDepth;
    record.RodDiameter = inputs.rodDiameter;
    new FieldSolverCheck(
        &window, record, DesignOptions(inputs) + options, FieldSolverCheck::DefaultCalculator(),
        [&window, inputs, metal, corrected](const FieldSolverResult& result) {
            window.setSimulated(inputs, result.curve, metal, corrected);
            if (result.dimensions)
                window.setConfirmed(inputs, *result.dimensions);
            window.setRunResult(inputs, result.title, result.summary, result.curve);
            ShowFieldSolverSummary(&window, result);
        },
        run);
}

}  // namespace

void ConnectFieldSolverCheck(designer::DesignerWindow& window)
{
    QObject::connect(&window, &designer::DesignerWindow::fieldSolverCheckRequested, &window,
                     [&window](const poles::PoleInputs& inputs, bool corrected) {
                         // The solver's walls and rods of the window's metal, as its predicted curve.
                         const QString metal = window.metalChoice()->currentData().toString();
                         const QStringList options{QStringLiteral("--metal"), metal, QStringLiteral("--mesh"),
                                                   window.meshChoice()->currentData().toString()};
                         StartRun(window, inputs, metal, options, FieldSolverRun::Check, corrected);
                     });
    QObject::connect(&window, &designer::DesignerWindow::summaryRequested, &window, [&window] {
        const auto& run = window.lastRun();
        if (!run)
            return;
        FieldSolverResult shown{run->curve, run->summary, run->title, {}};
        if (!(run->inputs == window.design().inputs))
            shown.heading = QObject::tr("The field solver's answer for %1, the design the run was started for "
                                        "(not the one on show now):")
                                .arg(designer::DesignerWindow::DesignText(run->inputs, '.'));
        ShowFieldSolverSummary(&window, shown);
    });
    QObject::connect(&window, &designer::DesignerWindow::fieldSolverConfirmRequested, &window,
                     [&window](const poles::PoleInputs& inputs) {
                         // The confirmation solves the corrected filter in perfect metal.
                         StartRun(window, inputs, QStringLiteral("pec"), {}, FieldSolverRun::Confirm);
                     });
}

void OpenFilterDesigner(TForm1& form)
{
    auto* window = form.findChild<designer::DesignerWindow*>();
    if (window == nullptr) {
        window = new designer::DesignerWindow(designer::DesignerStore(designer::DesignerStore::DefaultPath()), &form);
        ConnectFieldSolverCheck(*window);
        window->startFrom(poles::InputsOf(form.design()));
    } else if (!window->isVisible()) {
        window->startFrom(poles::InputsOf(form.design()));
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void CheckWithFieldSolver(TForm1& form)
{
    // One check at a time: a second request raises the running one's dialog.
    if (auto* running = form.findChild<FieldSolverCheck*>()) {
        if (QProgressDialog* dialog = running->progressDialog())
            dialog->raise();
        return;
    }
    const FilterDesign design = form.design();
    // In the metal the Predicted Response shows, so that its overlay compares like with like.
    const auto* shown = form.findChild<responseview::ResponseWindow*>();
    const QString metal = shown ? shown->metalChoice()->currentData().toString()
                                : responseview::ResponseWindow::DefaultMetal();
    new FieldSolverCheck(&form, design, QStringList{QStringLiteral("--metal"), metal},
                         FieldSolverCheck::DefaultCalculator(),
                         [&form, design, metal](const FieldSolverResult& result) {
                             OpenPredictedResponse(form);
                             if (auto* window = form.findChild<responseview::ResponseWindow*>())
                                 window->setSimulated(poles::FromRecord(design), result.curve, metal);
                             ShowFieldSolverSummary(&form, result);
                         });
}

QMenu* InstallDrawingMenu(TForm1& form)
{
    auto* menu = new QMenu(&form);
    menu->setObjectName(QStringLiteral("DrawingMenu"));
    QAction* save = menu->addAction(QObject::tr("Save Drilling Template\u2026"));
    save->setObjectName(QStringLiteral("SaveDrillingTemplate"));
    QObject::connect(save, &QAction::triggered, &form, [&form] { AskAndSave(form); });
    QAction* response = menu->addAction(QObject::tr("Predicted Response\u2026"));
    response->setObjectName(QStringLiteral("PredictedResponse"));
    QObject::connect(response, &QAction::triggered, &form, [&form] { OpenPredictedResponse(form); });
    QAction* check = menu->addAction(QObject::tr("Check with Field Solver\u2026"));
    check->setObjectName(QStringLiteral("CheckWithFieldSolver"));
    QObject::connect(check, &QAction::triggered, &form, [&form] { CheckWithFieldSolver(form); });
    QAction* designer = menu->addAction(QObject::tr("Filter Designer\u2026"));
    designer->setObjectName(QStringLiteral("FilterDesigner"));
    QObject::connect(designer, &QAction::triggered, &form, [&form] { OpenFilterDesigner(form); });
    form.clientArea()->installEventFilter(new DrawingMenuFilter(form, *menu));
    // The drawing takes no focus, so its menu's keys belong to the window:
    // the menu opens over the middle of the drawing.
    for (const QKeySequence& key : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* shortcut = new QShortcut(key, &form);
        shortcut->setObjectName(QStringLiteral("DrawingMenuKey"));
        QObject::connect(shortcut, &QShortcut::activated, menu, [&form, menu] {
            menu->popup(form.clientArea()->mapToGlobal(DrawingArea(form).center()));
        });
    }
    return menu;
}

QString SaveDrillingTemplate(TForm1& form, const QString& path, QStringList* warnings)
{
    const std::optional<templates::Format> format = templates::FormatFromPath(path.toStdString());
    if (!format)
        return QObject::tr("%1 does not end in .pdf, .svg or .dxf.").arg(path);
    // The record's inputs, computed afresh: after a fault or at the guard the
    // derived fields need not belong to them.
    FilterDesign design = form.design();
    if (!PassesFrequencyGuard(design))
        return QObject::tr("The frequency is too small for a design, so there is nothing to drill.");
    try {
        ComputeDesign(design);
    } catch (const FloatingPointError& error) {
        return QObject::tr("The design cannot be computed: %1.").arg(QString::fromUtf8(error.what()));
    }
    const templates::TemplateOptions options =
        templates::SaveOptions(FARROWICK_VERSION, form.decimalSeparator(), form.rodDiameterAsked());
    // The record's own fields, to the last bit, as the design every output takes.
    const poles::PoleDesign drawn = poles::FromRecord(design);
    try {
        templates::WriteTemplates(QFile::encodeName(path).toStdString(), *format, drawn, options);
    } catch (const templates::TemplateError& error) {
        return QString::fromStdString(error.what()) + QStringLiteral(".");
    }
    if (warnings) {
        for (const std::string& warning : templates::DesignWarnings(drawn, options)) {
            QString sentence = QString::fromStdString(warning) + QStringLiteral(".");
            sentence[0] = sentence[0].toUpper();
            warnings->append(sentence);
        }
    }
    return {};
}

}  // namespace farrowick
