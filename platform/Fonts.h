// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace farrowick::platform {

// Maps the design's font faces onto ones a Linux desktop has, so text keeps
// its design metrics as closely as the installed fonts allow. Call once,
// after the application object exists and before any window is built.
void InstallFontSubstitutes();

// The window font's stand-in is wider than the design's face: narrows it to
// the design's widths, so every text fits the field drawn for it. Fonts of
// faces whose stand-ins share their metrics keep their natural width. Call
// on a window once its fonts are set, before its layout is measured.
void MatchDesignWidths(QWidget* window);

}  // namespace farrowick::platform
