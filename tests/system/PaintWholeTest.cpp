// SPDX-License-Identifier: GPL-3.0-or-later
// A painter that writes the rest of its file when it ends, and ends in its
// destructor if it was not ended: as QPainter on a PDF writer does.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "system/PaintWhole.h"

namespace farrowick::system {
namespace {

struct Device {
    bool full = false;  // out of memory: ending the painter throws
};

class Painter {
public:
    static inline Painter* last = nullptr;
    Painter() { last = this; }
    ~Painter()
    {
        if (device_)
            end();  // a throw from here ends the program
    }
    bool begin(Device* device)
    {
        device_ = device;
        return true;
    }
    bool end()
    {
        if (device_->full)
            throw std::bad_alloc();
        device_ = nullptr;
        return true;
    }
    void Forget() { device_ = nullptr; }

private:
    Device* device_ = nullptr;
};

TEST(PaintWhole, EndsThePainterAfterThePainting)
{
    bool painted = false;
    EXPECT_TRUE(PaintWhole<Painter>(std::make_unique<Device>(), [&](Device&, Painter&) { painted = true; }));
    EXPECT_TRUE(painted);
}

TEST(PaintWhole, OutOfMemoryReachesTheCallerRatherThanAbort)
{
    Device* device = nullptr;
    EXPECT_THROW(PaintWhole<Painter>(std::make_unique<Device>(),
                                     [&](Device& d, Painter&) {
                                         device = &d;
                                         d.full = true;
                                         throw std::bad_alloc();
                                     }),
                 std::bad_alloc);
    // Let go by PaintWhole; freed here so that a leak check stays quiet.
    Painter::last->Forget();
    delete Painter::last;
    delete device;
}

TEST(PaintWhole, OtherErrorsEndThePainterAsUsual)
{
    EXPECT_THROW(PaintWhole<Painter>(std::make_unique<Device>(),
                                     [](Device&, Painter&) { throw std::runtime_error("a fault"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace farrowick::system
