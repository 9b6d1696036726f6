// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/ReadVersionInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "system/ProgramFile.h"
#include "system/VersionApi.h"

namespace farrowick {

namespace {

struct KeyField {
    const char* key;  // spelled as the lookup is asked for it; the match ignores case
    std::string TFileVersionInfo::*field;
};

constexpr KeyField kKeys[] = {
    {"CompanyName", &TFileVersionInfo::CompanyName},
    {"FileDescription", &TFileVersionInfo::FileDescription},
    {"FileVersion", &TFileVersionInfo::FileVersion},
    {"InternalName", &TFileVersionInfo::InternalName},
    {"LegalCopyRight", &TFileVersionInfo::LegalCopyRight},
    {"LegalTrademarks", &TFileVersionInfo::LegalTrademarks},
    {"OriginalFileName", &TFileVersionInfo::OriginalFileName},
    {"ProductName", &TFileVersionInfo::ProductName},
    {"ProductVersion", &TFileVersionInfo::ProductVersion},
    {"Comments", &TFileVersionInfo::Comments},
};

}  // namespace

void ReadVersionInfo(const std::string& fileName, TFileVersionInfo& info)
{
    const std::string name = fileName.empty() ? system::RunningExecutablePath() : fileName;

    std::uint32_t handle = 0;
    const std::uint32_t size = system::GetFileVersionInfoSize(name, &handle);
    std::vector<std::uint8_t> buffer(size, 0);  // released on every way out
    if (size == 0) {
        info = TFileVersionInfo{};
        return;
    }

    for (const KeyField& entry : kKeys) {
        std::string value;
        const void* translation = nullptr;
        std::uint32_t translationLength = 0;
        // The data is read afresh and the translation looked up again for every key.
        if (system::GetFileVersionInfo(name, handle, size, buffer.data()) &&
            system::VerQueryValue(buffer.data(), buffer.size(), "\\VarFileInfo\\Translation", &translation,
                                    &translationLength) &&
            translationLength >= 4) {
            const auto* bytes = static_cast<const std::uint8_t*>(translation);
            const unsigned language = bytes[0] | (bytes[1] << 8);
            const unsigned codePage = bytes[2] | (bytes[3] << 8);
            char path[64];
            std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\%s", language, codePage, entry.key);
            const void* text = nullptr;
            std::uint32_t textLength = 0;
            if (system::VerQueryValue(buffer.data(), buffer.size(), path, &text, &textLength))
                value = static_cast<const char*>(text);
        }
        info.*entry.field = std::move(value);
    }
}

}  // namespace farrowick
