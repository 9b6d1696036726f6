// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowFrame.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Built with xcb where CMake found it and Qt speaks X11.
#if defined(FARROWICK_HAVE_XCB) && !QT_CONFIG(xcb)
#undef FARROWICK_HAVE_XCB
#endif
#ifdef FARROWICK_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace farrowick::platform {

#ifdef FARROWICK_HAVE_XCB
namespace {

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};

xcb_atom_t FrameExtentsAtom(xcb_connection_t* connection)
{
    static constexpr char kName[] = "_NET_FRAME_EXTENTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace
#endif

std::optional<QMargins> WindowManagerFrame(const QWidget& window)
{
#ifdef FARROWICK_HAVE_XCB
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window.isWindow() || !window.windowHandle())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    // The application's one connection: the atom is asked for once, not at
    // every poll of a window that is being framed (and made if no window
    // manager has yet, so that the answer kept is never "none").
    static const xcb_atom_t atom = FrameExtentsAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.windowHandle()->winId());
    const std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Left, right, top, bottom, as 32-bit cardinals; anything else is no answer.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    std::uint32_t e[4];
    std::memcpy(e, xcb_get_property_value(reply.get()), sizeof e);
    for (const std::uint32_t v : e)
        if (v > 10000)
            return std::nullopt;
    return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[3]));
#else
    (void)window;
    return std::nullopt;
#endif
}

}  // namespace farrowick::platform
