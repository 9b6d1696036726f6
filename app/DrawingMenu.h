#pragma once

namespace farrowick {

class TForm1;

// The right-click menu of the main window's drawing: one action per
// capability beyond the window's own. Nothing else of the window changes.
void InstallDrawingMenu(TForm1& form);

// The menu's "Predicted Response…": opens the non-modal window, or raises
// it, showing the form's design and following it from then on.
void OpenPredictedResponse(TForm1& form);

}  // namespace farrowick
