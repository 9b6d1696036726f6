// SPDX-License-Identifier: GPL-3.0-or-later
// The version-resource reader on arbitrary file contents: mutated executables
// (the seeds are ELF files carrying a version block) and bare version blocks.
//
// - ReadVersionInfo on the file never crashes, reads nothing out of bounds
//   (AddressSanitizer) and ends (libFuzzer's -timeout), and fills the ten
//   fields as the documented look-up gives them: all empty when the file has
//   no readable block, else each from the first translation's string table.
// - A size the size query reports can always be filled.
// - VerQueryValue over the input itself, as a buffer of exactly its size,
//   stays within that buffer and hands back values that lie within it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "info/ReadVersionInfo.h"
#include "system/VersionApi.h"

namespace {

using namespace farrowick;
using fuzz::Fail;

constexpr const char* kKeys[] = {"CompanyName",      "FileDescription", "FileVersion", "InternalName",
                                 "LegalCopyRight",   "LegalTrademarks", "OriginalFileName",
                                 "ProductName",      "ProductVersion",  "Comments"};

// One look-up, its answer checked to lie within the buffer.
bool Query(std::uint8_t* buffer, std::size_t size, std::string_view path, const void** value,
           std::uint32_t* length)
{
    *value = nullptr;
    *length = 0;
    if (!system::VerQueryValue(buffer, size, path, value, length))
        return false;
    const auto* at = static_cast<const std::uint8_t*>(*value);
    if (at == nullptr || at < buffer || at > buffer + size || *length > static_cast<std::size_t>(buffer + size - at))
        Fail("VerQueryValue(\"%s\") answered outside the buffer of %zu bytes", std::string(path).c_str(), size);
    return true;
}

// The ten texts by the documented algorithm: first translation, eight hex
// digits, the value read up to its terminator. A value of a block that is
// not marked as text comes back as it is, so in a buffer that GetFileVersionInfo
// filled there must still be a terminator before the buffer's end.
TFileVersionInfo Expected(std::uint8_t* buffer, std::size_t size, bool filled)
{
    std::vector<std::string> values(std::size(kKeys));
    const void* translation = nullptr;
    std::uint32_t length = 0;
    if (Query(buffer, size, "\\VarFileInfo\\Translation", &translation, &length) && length >= 4) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, translation, 4);
        for (std::size_t i = 0; i < std::size(kKeys); ++i) {
            char path[80];
            std::snprintf(path, sizeof path, "\\StringFileInfo\\%02X%02X%02X%02X\\%s", bytes[1], bytes[0], bytes[3],
                          bytes[2], kKeys[i]);
            const void* text = nullptr;
            std::uint32_t textLength = 0;
            if (Query(buffer, size, path, &text, &textLength)) {
                const auto* chars = static_cast<const char*>(text);
                const auto room = static_cast<std::size_t>(reinterpret_cast<const char*>(buffer) + size - chars);
                const std::size_t n = strnlen(chars, room);
                if (n == room && filled)
                    Fail("the value of \"%s\" is not terminated within the buffer", path);
                values[i] = std::string(chars, n);
            }
        }
    }
    return {values[0], values[1], values[2], values[3], values[4],
            values[5], values[6], values[7], values[8], values[9]};
}

void QueryEverything(std::uint8_t* buffer, std::size_t size)
{
    const void* value = nullptr;
    std::uint32_t length = 0;
    for (const char* path : {"\\", "", "\\StringFileInfo", "\\VarFileInfo", "\\\\VarFileInfo\\\\Translation\\",
                             "\\StringFileInfo\\040904E4\\FileVersion", "\\StringFileInfo\\040904b0\\comments"})
        Query(buffer, size, path, &value, &length);
    Expected(buffer, size, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = (fuzz::TempDirectory::Path() / "Farrowick.exe").string();
    fuzz::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    TFileVersionInfo info;
    info.FileVersion = "left from before";
    ReadVersionInfo(path, info);

    std::uint32_t handle = 1;
    const std::uint32_t bufferSize = system::GetFileVersionInfoSize(path, &handle);
    if (handle != 0)
        Fail("the size query left handle %u", handle);
    if (bufferSize == 0) {
        if (!(info == TFileVersionInfo{}))
            Fail("a file without a version block gave FileVersion \"%s\"", info.FileVersion.c_str());
    } else {
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bufferSize]());
        if (!system::GetFileVersionInfo(path, handle, bufferSize, buffer.get()))
            Fail("GetFileVersionInfo failed for the size it reported (%u)", bufferSize);
        const TFileVersionInfo expected = Expected(buffer.get(), bufferSize, true);
        if (!(info == expected))
            Fail("ReadVersionInfo gave FileVersion \"%s\", the look-up gives \"%s\"", info.FileVersion.c_str(),
                 expected.FileVersion.c_str());
    }

    // The input as a filled buffer; an exact-size copy, so AddressSanitizer sees any overrun.
    if (size > 0) {
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
        std::memcpy(copy.get(), data, size);
        QueryEverything(copy.get(), size);
    }
    return 0;
}
