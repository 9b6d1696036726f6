// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/ResultText.h"

#include "numbers/NumberText.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {
namespace {

constexpr std::string_view kPlusMinus = "\xC2\xB1 ";

// Builds one field's text in place; the longest is two numbers and units.
class TextBuilder {
public:
    explicit TextBuilder(char separator) : separator_(separator) {}
    TextBuilder& operator<<(std::string_view text)
    {
        text.copy(at_, text.size());
        at_ += text.size();
        return *this;
    }
    TextBuilder& Number(Extended value, int precision, int decimals)
    {
        at_ += FormatFixedInto(at_, value, precision, decimals, separator_);
        return *this;
    }
    std::string Text() const { return std::string(buffer_, static_cast<std::size_t>(at_ - buffer_)); }

private:
    char buffer_[2 * kFormatFixedMaxLength + 16];
    char* at_ = buffer_;
    char separator_;
};

std::string Millimetres(Extended value, char sep)
{
    return (TextBuilder(sep).Number(value, 4, 2) << " mm").Text();
}

}  // namespace

std::string_view FieldName(ResultField field) noexcept
{
    switch (field) {
    case ResultField::Panel2: return "Panel2";
    case ResultField::Panel13: return "Panel13";
    case ResultField::Panel14: return "Panel14";
    case ResultField::Panel15: return "Panel15";
    case ResultField::Panel16: return "Panel16";
    case ResultField::Panel17: return "Panel17";
    case ResultField::Panel18: return "Panel18";
    case ResultField::Panel19: return "Panel19";
    case ResultField::Panel20: return "Panel20";
    case ResultField::Panel21: return "Panel21";
    case ResultField::Label23: return "Label23";
    case ResultField::Label22: return "Label22";
    case ResultField::Panel23: return "Panel23";
    case ResultField::Panel32: return "Panel32";
    case ResultField::Panel26: return "Panel26";
    case ResultField::Panel35: return "Panel35";
    case ResultField::PBNumEdit1: return "PBNumEdit1";
    case ResultField::Panel1: return "Panel1";
    }
    return "";
}

std::string ResultText(const FilterDesign& fd, ResultField field, char sep)
{
    switch (field) {
    case ResultField::Panel2: return Millimetres(fd.QuarterWave, sep);
    case ResultField::Panel13:
    case ResultField::Panel17: return Millimetres(fd.EndClearance, sep);
    case ResultField::Panel14: return Millimetres(fd.Spacing12, sep);
    case ResultField::Panel15: return Millimetres(fd.Spacing23, sep);
    case ResultField::Panel16: return Millimetres(fd.Spacing34, sep);
    case ResultField::Panel18:
    case ResultField::Panel19: return Millimetres(fd.TapHeight, sep);
    case ResultField::Panel20:
    case ResultField::Panel32: return Millimetres(fd.RodLength, sep);
    case ResultField::Panel21: return FormatFixed(fd.FractionalBandwidth, 4, 4, sep);
    case ResultField::Label23: return ((TextBuilder(sep) << kPlusMinus).Number(fd.Bandwidth40dB, 4, 1) << " MHz").Text();
    case ResultField::Label22:
        // The band edges exist only here, computed in extended at publishing time.
        return ((TextBuilder(sep).Number(fd.CentreFrequency - fd.Bandwidth40dB, 4, 1) << " ... ")
                    .Number(fd.Bandwidth40dB + fd.CentreFrequency, 4, 1)
                << " MHz")
            .Text();
    case ResultField::Panel23: return Millimetres(fd.BoxWidth, sep);
    case ResultField::Panel26: return Millimetres(fd.BoxDepth, sep);
    case ResultField::Panel35: return Millimetres(fd.RodDiameter, sep);
    case ResultField::PBNumEdit1: return FormatFixed(fd.CentreFrequency, 8, 3, sep);
    case ResultField::Panel1: return ((TextBuilder(sep) << kPlusMinus).Number(fd.Bandwidth, 4, 1) << "MHz").Text();
    }
    return {};
}

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
