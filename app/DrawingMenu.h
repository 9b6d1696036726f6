#pragma once

namespace farrowick {

class TForm1;

// The right-click menu of the main window's drawing: one action per
// capability beyond the window's own. Nothing else of the window changes.
void InstallDrawingMenu(TForm1& form);

// The menu's "Check with Field Solver…": runs the check of the form's design
// in the background and shows what the solver found.
void CheckWithFieldSolver(TForm1& form);

}  // namespace farrowick
