// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QMenu;

namespace farrowick {

class TForm1;
namespace designer {
class DesignerWindow;
}

// The filter drawing's area in the window's client, as laid out now: the box,
// its screws and every dimension around it.
QRect DrawingArea(TForm1& form);

// Adds a right-click menu to the window's drawing, one action per capability
// beyond the window's own. Left clicks, the menu bar and everything else of
// the window stay as they are. Returns the menu, owned by the window.
QMenu* InstallDrawingMenu(TForm1& form);

// Writes the drilling templates of the design on screen to `path` (format
// from its extension). Returns an empty text, or what went wrong; what the
// builder must know about a design written all the same (one that is NOT
// VALID) goes to `warnings`, one sentence each.
QString SaveDrillingTemplate(TForm1& form, const QString& path, QStringList* warnings = nullptr);

// The menu's "Predicted Response…": opens the non-modal window, or raises
// it, showing the form's design and following it from then on.
void OpenPredictedResponse(TForm1& form);

// The menu's "Check with Field Solver…": runs the check of the form's design
// in the background, then draws the simulated curve over the predicted one.
void CheckWithFieldSolver(TForm1& form);

// The menu's "Filter Designer…": opens the non-modal designer, or raises
// it; a designer opened or reopened starts from the form's four inputs.
void OpenFilterDesigner(TForm1& form);

// Runs the designer's "Check with Field Solver…" as the menu's check runs,
// with the design's number of poles and response, and draws the simulated
// curve over the designer's chart.
void ConnectFieldSolverCheck(designer::DesignerWindow& window);

}  // namespace farrowick
