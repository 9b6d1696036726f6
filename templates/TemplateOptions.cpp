// SPDX-License-Identifier: GPL-3.0-or-later
#include "templates/TemplateOptions.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

namespace farrowick::templates {

std::optional<Format> FormatFromPath(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string extension(path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "pdf")
        return Format::Pdf;
    if (extension == "svg")
        return Format::Svg;
    if (extension == "dxf")
        return Format::Dxf;
    return std::nullopt;
}

TemplateOptions SaveOptions(std::string version, char decimalSeparator, std::optional<long double> rodDiameterGiven)
{
    TemplateOptions options;
    options.paper = DefaultPaper();
    options.version = std::move(version);
    options.decimalSeparator = decimalSeparator;
    options.rodDiameterGiven = rodDiameterGiven;
    return options;
}

std::string SuggestedFileName(long double centreMHz, int poles)
{
    char megahertz[64];
    std::snprintf(megahertz, sizeof megahertz, "%.3f", static_cast<double>(centreMHz));
    return "drilling-template-" + std::string(megahertz) + "MHz-" + std::to_string(poles) + "-pole.pdf";
}

Paper DefaultPaper()
{
    // A locale object of its own, so the program's global locale stays as it is.
    locale_t paper = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (paper == static_cast<locale_t>(nullptr))
        return Paper::A4;
    // glibc answers the width in mm as the pointer's value, in its low 32 bits
    // only: the rest of the word is not part of the answer.
    const auto word = reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, paper));
    const auto width = static_cast<std::uint32_t>(word & 0xFFFFFFFFu);
    freelocale(paper);
    return width == 216 ? Paper::Letter : Paper::A4;
}

PaperSize SizeOf(Paper paper)
{
    return paper == Paper::Letter ? PaperSize{215.9, 279.4} : PaperSize{210, 297};
}

}  // namespace farrowick::templates
