// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/ProgramNotice.h"

namespace farrowick {

std::string VersionNotice(std::string_view program, std::string_view version)
{
    std::string notice(program);
    notice += ' ';
    notice += version;
    notice +=
        "\nLicense GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
    return notice;
}

}  // namespace farrowick
