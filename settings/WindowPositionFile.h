// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace farrowick {

// What the position file needs of the main window: its outer bounds in
// screen pixels, read and set one value at a time (each setter moves or
// resizes the window at once).
class WindowBounds {
public:
    virtual ~WindowBounds() = default;
    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setLeft(int value) = 0;
    virtual void setTop(int value) = 0;
    virtual void setWidth(int value) = 0;
    virtual void setHeight(int value) = 0;
};

inline constexpr char kWindowPositionFileName[] = "Farset.ini";

// "Farset.ini" in the current directory as it is now.
std::string WindowPositionFilePath();

// Reads Left, Top, Width and Height from section "Position" and applies each
// before reading the next; a missing or unreadable value gives 10, 10, 500, 500.
void LoadWindowPosition(WindowBounds& window);

// Writes Left, Top, Width and Height, in that order, each as soon as it is
// read from the window. A failed write throws std::runtime_error
// "Unable to write to <full path>", and the keys after it are not written.
void SaveWindowPosition(const WindowBounds& window);

}  // namespace farrowick
