#include "app/DrawingMenu.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "responseview/ResponseWindow.h"
#include "ui/TForm1.h"

namespace farrowick {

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
                if (window->isVisible())
                    window->setDesign(form.design());
            });
        });
    }
    window->setDesign(form.design());
    window->show();
    window->raise();
    window->activateWindow();
}

void InstallDrawingMenu(TForm1& form)
{
    QWidget* drawing = form.clientArea();
    drawing->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(drawing, &QWidget::customContextMenuRequested, &form, [&form, drawing](const QPoint& at) {
        QMenu menu(drawing);
        QAction* response = menu.addAction(QObject::tr("Predicted Response…"));
        QObject::connect(response, &QAction::triggered, &form, [&form] { OpenPredictedResponse(form); });
        menu.exec(drawing->mapToGlobal(at));
    });
}

}  // namespace farrowick
