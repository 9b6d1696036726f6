// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <optional>

class QWidget;

namespace farrowick::platform {

// The frame the window manager has put around a top-level window, as the
// window manager itself announces it (_NET_FRAME_EXTENTS on X11). Qt's own
// frame geometry is read once after a configure event and kept, so a frame
// caught while the window manager was still sizing it stays wrong; this is
// read afresh each time. nullopt before the window is framed, or where the
// platform does not say (then Qt's frame geometry is all there is).
std::optional<QMargins> WindowManagerFrame(const QWidget& window);

}  // namespace farrowick::platform
