// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "design/FilterDesign.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

// The eighteen display fields, in the order the results are published.
enum class ResultField {
    Panel2,      // QuarterWave
    Panel13,     // EndClearance, left
    Panel14,     // Spacing12
    Panel15,     // Spacing23
    Panel16,     // Spacing34
    Panel17,     // EndClearance, right
    Panel18,     // TapHeight, input
    Panel19,     // TapHeight, output
    Panel20,     // RodLength, left
    Panel21,     // FractionalBandwidth
    Label23,     // +- Bandwidth40dB
    Label22,     // edges of the -40 dB band
    Panel23,     // BoxWidth
    Panel32,     // RodLength, right
    Panel26,     // BoxDepth
    Panel35,     // RodDiameter
    PBNumEdit1,  // CentreFrequency written back into its entry
    Panel1,      // +- Bandwidth
};

inline constexpr std::array<ResultField, 18> kPublishOrder = {
    ResultField::Panel2,  ResultField::Panel13, ResultField::Panel14, ResultField::Panel15,
    ResultField::Panel16, ResultField::Panel17, ResultField::Panel18, ResultField::Panel19,
    ResultField::Panel20, ResultField::Panel21, ResultField::Label23, ResultField::Label22,
    ResultField::Panel23, ResultField::Panel32, ResultField::Panel26, ResultField::Panel35,
    ResultField::PBNumEdit1, ResultField::Panel1,
};

// The window's object name of the field ("Panel2", "PBNumEdit1", ...).
std::string_view FieldName(ResultField field) noexcept;

// The text the field shows for the design, read from the record at the moment
// of the call. Numbers go through FormatFixed with the field's precision and
// decimals; "± " is the plus-minus sign (UTF-8) and a blank.
std::string ResultText(const FilterDesign& design, ResultField field, char decimalSeparator);

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
