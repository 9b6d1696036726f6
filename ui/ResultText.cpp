/*
 * Turns a calculated filter design into the texts of the window's result fields. ResultText picks
 * the value that belongs to a field and formats it with a fixed number of decimals, its unit and
 * the caller's decimal separator, while FieldName gives the name under which the window looks up
 * the control for that field. Neither keeps any state, so calls may come in any order. A value
 * outside the enumeration gives an empty text and not an error.
 */
#include "ui/ResultText.h"

#include "ui/NumberText.h"

namespace farrowick {
namespace {

constexpr std::string_view kPlusMinus = "\xC2\xB1 ";

std::string Millimetres(long double value, char sep)
{
    // The third argument is the number of decimals, so a quarter wave at 435 MHz reads "172.30
    // mm".
    std::string text = FormatFixed(value, 4, 2, sep);
    text += " mm";
    return text;
}

}  // namespace

// Each name must match the control's object name, or the lookup finds nothing and the field is
// silently never updated. The names must also stay zero-terminated literals, because the window
// passes on data() without the length.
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
    case ResultField::Label23: {
        std::string text(kPlusMinus);
        text += FormatFixed(fd.Bandwidth40dB, 4, 1, sep);
        text += " MHz";
        return text;
    }
    // With a centre of 435 MHz and a 40 dB value of 31, this gives "404.0 ... 466.0 MHz".
    case ResultField::Label22: {
        // The band edges exist only here, computed in extended at publishing time.
        std::string text = FormatFixed(fd.CentreFrequency - fd.Bandwidth40dB, 4, 1, sep);
        text += " ... ";
        text += FormatFixed(fd.Bandwidth40dB + fd.CentreFrequency, 4, 1, sep);
        text += " MHz";
        return text;
    }
    case ResultField::Panel23: return Millimetres(fd.BoxWidth, sep);
    case ResultField::Panel26: return Millimetres(fd.BoxDepth, sep);
    case ResultField::Panel35: return Millimetres(fd.RodDiameter, sep);
    // This text goes into the entry, which is also an input: what is rounded away here is lost
    // once the entry is read back.
    case ResultField::PBNumEdit1: return FormatFixed(fd.CentreFrequency, 8, 3, sep);
    // No space before the unit, unlike Label23: the default reads "8.0MHz" after the sign.
    case ResultField::Panel1: {
        std::string text(kPlusMinus);
        text += FormatFixed(fd.Bandwidth, 4, 1, sep);
        text += "MHz";
        return text;
    }
    }
    return {};
}

}  // namespace farrowick
