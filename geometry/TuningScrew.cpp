// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/TuningScrew.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace farrowick::geometry {
namespace {

constexpr long double kInch = 25.4L;

constexpr std::array kThreads{
    ScrewThread{"M3", 3, 0.5L},
    ScrewThread{"M4", 4, 0.7L},
    ScrewThread{"M5", 5, 0.8L},
    ScrewThread{"M6", 6, 1},
    ScrewThread{"M8", 8, 1.25L},
    // Unified: number sizes are 0.060 + 0.013 n inches across.
    ScrewThread{"4-40", 0.112L * kInch, kInch / 40},
    ScrewThread{"6-32", 0.138L * kInch, kInch / 32},
    ScrewThread{"8-32", 0.164L * kInch, kInch / 32},
    ScrewThread{"10-24", 0.190L * kInch, kInch / 24},
    ScrewThread{"10-32", 0.190L * kInch, kInch / 32},
    ScrewThread{"1/4-20", 0.25L * kInch, kInch / 20},
};

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::span<const ScrewThread> ScrewThreads()
{
    return kThreads;
}

std::optional<ScrewThread> FindScrewThread(std::string_view name)
{
    for (const ScrewThread& thread : kThreads) {
        if (SameName(thread.name, name))
            return thread;
    }
    return std::nullopt;
}

}  // namespace farrowick::geometry
