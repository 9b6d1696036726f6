#include "app/DrawingMenu.h"

#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>

#include "app/FieldSolverCheck.h"
#include "ui/TForm1.h"

namespace farrowick {

void CheckWithFieldSolver(TForm1& form)
{
    // One check at a time: a second request raises the running one's dialog.
    if (auto* running = form.findChild<FieldSolverCheck*>()) {
        if (QProgressDialog* dialog = running->progressDialog()) dialog->raise();
        return;
    }
    new FieldSolverCheck(&form, form.design(), FieldSolverCheck::DefaultCalculator(),
                         [&form](const FieldSolverResult& result) {
                             QMessageBox box(QMessageBox::Information, QObject::tr("Check with Field Solver"),
                                             QObject::tr("The field solver's answer for this design:"),
                                             QMessageBox::Ok, &form);
                             box.setInformativeText(result.summary);
                             box.exec();
                         });
}

void InstallDrawingMenu(TForm1& form)
{
    QWidget* drawing = form.clientArea();
    drawing->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(drawing, &QWidget::customContextMenuRequested, &form, [&form, drawing](const QPoint& at) {
        QMenu menu(drawing);
        QAction* check = menu.addAction(QObject::tr("Check with Field Solver…"));
        QObject::connect(check, &QAction::triggered, &form, [&form] { CheckWithFieldSolver(form); });
        menu.exec(drawing->mapToGlobal(at));
    });
}

}  // namespace farrowick
