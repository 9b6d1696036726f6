// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

namespace farrowick::support {

struct FieldText {
    std::string_view field;  // the window's object name
    std::string_view text;   // UTF-8, decimal point
};

// What the eighteen fields show for the default design (435 MHz, 8 MHz, 19.05
// mm box, 9.52 mm rod), in publishing order. "\xC2\xB1 " is the plus-minus sign and a blank.
inline constexpr std::array<FieldText, 18> kDefaultDesignTexts = {{
    {"Panel2", "172.30 mm"},
    {"Panel13", "13.34 mm"},
    {"Panel14", "26.65 mm"},
    {"Panel15", "29.30 mm"},
    {"Panel16", "26.65 mm"},
    {"Panel17", "13.34 mm"},
    {"Panel18", "20.03 mm"},
    {"Panel19", "20.03 mm"},
    {"Panel20", "163.70 mm"},
    {"Panel21", "0.0368"},
    {"Label23", "\xC2\xB1 31.0 MHz"},
    {"Label22", "404.0 ... 466.0 MHz"},
    {"Panel23", "109.30 mm"},
    {"Panel32", "163.70 mm"},
    {"Panel26", "19.05 mm"},
    {"Panel35", "9.52 mm"},
    {"PBNumEdit1", "435.000"},
    {"Panel1", "\xC2\xB1 8.0MHz"},
}};

inline constexpr std::string_view kDefaultVerdict = "Design is VALID for these Parameters";

// The default design's text of one field; empty for a name that is not a field.
constexpr std::string_view DefaultDesignText(std::string_view field)
{
    for (const FieldText& row : kDefaultDesignTexts) {
        if (row.field == field)
            return row.text;
    }
    return {};
}

}  // namespace farrowick::support
