#pragma once

namespace farrowick::platform {

// Maps the design's font faces onto ones a Linux desktop has, so text keeps
// its design metrics as closely as the installed fonts allow. Call once,
// after the application object exists and before any window is built.
void InstallFontSubstitutes();

}  // namespace farrowick::platform
