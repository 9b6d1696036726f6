// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace farrowick {

// What the process needs before the application object exists: the layout
// scales itself to the screen's density, so the toolkit must not as well; and
// the heap keeps a few MiB at its top, since every full repaint of the
// window's many controls would otherwise hand memory back to the kernel
// and take it again.
void PrepareProcess();

// After the application object exists: its names and the font substitutes.
void SetUpApplication();

}  // namespace farrowick
