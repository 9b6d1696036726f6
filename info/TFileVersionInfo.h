// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace farrowick {

// The ten texts of a file's version resource, each the value found under its
// key or empty. Single-byte (Windows-1252) text; the record owns it.
struct TFileVersionInfo {
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;
    std::string InternalName;
    std::string LegalCopyRight;
    std::string LegalTrademarks;
    std::string OriginalFileName;
    std::string ProductName;
    std::string ProductVersion;
    std::string Comments;

    bool operator==(const TFileVersionInfo&) const = default;
};

}  // namespace farrowick
