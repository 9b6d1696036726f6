// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ElfFixture.h"
#include "info/VersionResourceWriter.h"
#include "support/TempDirectory.h"
#include "system/VersionApi.h"

namespace farrowick::testing {

using Strings = std::vector<std::pair<std::string, std::string>>;

// The ten values under the keys a resource usually spells them with.
inline Strings StandardStrings()
{
    return {{"CompanyName", "Maker"},          {"FileDescription", "Designer"},
            {"FileVersion", "2012.0.1.72"},    {"InternalName", "Farrowick"},
            {"LegalCopyright", "(C) 2012"},    {"LegalTrademarks", "None"},
            {"OriginalFilename", "Farrowick.exe"}, {"ProductName", "Farrowick"},
            {"ProductVersion", "2012.0.1.72"}, {"Comments", "Note"}};
}

inline std::vector<std::uint8_t> StandardBlock(Strings strings = StandardStrings())
{
    return BuildVersionResource(StandardVersionResource("2012.0.1.72", std::move(strings)));
}

// An ELF file whose only section is the version section holding `bytes`.
inline std::string ElfWithVersionSection(const std::string& bytes)
{
    return MakeElf({{system::kVersionSectionName, bytes}}).bytes;
}

}  // namespace farrowick::testing
