// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WindowPositionFile.h"

#include <filesystem>
#include <system_error>

#include "system/PrivateProfile.h"
#include "system/ProfileInt.h"

namespace farrowick {

namespace {

constexpr char kSection[] = "Position";

struct PositionKey {
    const char* name;
    int defaultValue;
    int (WindowBounds::*get)() const;
    void (WindowBounds::*set)(int);
};

// In the order they are read, applied and written.
constexpr PositionKey kKeys[] = {
    {"Left", 10, &WindowBounds::left, &WindowBounds::setLeft},
    {"Top", 10, &WindowBounds::top, &WindowBounds::setTop},
    {"Width", 500, &WindowBounds::width, &WindowBounds::setWidth},
    {"Height", 500, &WindowBounds::height, &WindowBounds::setHeight},
};

}  // namespace

std::string WindowPositionFilePath()
{
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    // Without a current directory the bare name is all there is; writing it will fail and say so.
    return error ? std::string(kWindowPositionFileName) : (directory / kWindowPositionFileName).string();
}

void LoadWindowPosition(WindowBounds& window)
{
    const std::string path = WindowPositionFilePath();
    for (const PositionKey& key : kKeys) {
        const std::string text = system::GetPrivateProfileString(kSection, key.name, "", path);
        (window.*key.set)(system::ProfileTextToInt(text, key.defaultValue));
    }
}

void SaveWindowPosition(const WindowBounds& window)
{
    const std::string path = WindowPositionFilePath();
    for (const PositionKey& key : kKeys)
        system::WritePrivateProfileString(kSection, key.name, std::to_string((window.*key.get)()), path);
}

}  // namespace farrowick
