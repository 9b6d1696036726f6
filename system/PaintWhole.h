// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <new>
#include <utility>

namespace farrowick::system {

// Paints a file-making device (a PDF writer, an SVG generator) through a new
// `Painter` and ends it, which writes the rest of the file; false when the
// painter could not begin or end. Out of memory, ending would need memory
// too, and from the painter's destructor, which cannot throw and so aborts
// the program: painter and device are let go unended instead (a leak of one
// drawing) and std::bad_alloc goes on to the caller.
template <typename Painter, typename Device, typename Painting>
bool PaintWhole(std::unique_ptr<Device> device, Painting&& painting)
{
    auto painter = std::make_unique<Painter>();
    try {
        if (!painter->begin(device.get()))
            return false;
        std::forward<Painting>(painting)(*device, *painter);
        return painter->end();
    } catch (const std::bad_alloc&) {
        (void)painter.release();
        (void)device.release();
        throw;
    }
}

}  // namespace farrowick::system
