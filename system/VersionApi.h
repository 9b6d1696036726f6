// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace farrowick::system {

// The ELF section that carries an executable's version resource: one
// VS_VERSIONINFO block, as the build writes it.
inline constexpr char kVersionSectionName[] = ".farrowick.version";

// Stand-in for GetFileVersionInfoSizeA. The size of the buffer that
// GetFileVersionInfo fills for the file: the version block plus room for the
// single-byte copies of its texts. 0 when the file cannot be found (see
// FindProgramFile) or read, is not an ELF file, or has no well-formed
// version block. *handle, when given, is set to 0.
std::uint32_t GetFileVersionInfoSize(const std::string& fileName, std::uint32_t* handle);

// Stand-in for GetFileVersionInfoA: copies the file's version block into
// data, at most size bytes. The handle is not used. False when the block
// cannot be read.
bool GetFileVersionInfo(const std::string& fileName, std::uint32_t handle, std::uint32_t size,
                        void* data);

// Stand-in for VerQueryValueA, over a buffer filled by GetFileVersionInfo.
// The path's components, separated by "\", name child blocks by key without
// regard to ASCII case; "\" alone is the root, whose value is the fixed file
// information. A text value is converted to single-byte text (Windows-1252,
// "?" for what it lacks) inside the buffer, zero-terminated; *value points at
// it and *length counts its characters with the terminator. A binary value
// is returned in place with its length in bytes. False when the path is not
// found or the block is malformed. Reads and writes stay within
// [data, data + dataSize) whatever the buffer holds.
bool VerQueryValue(void* data, std::size_t dataSize, std::string_view subBlock, const void** value,
                   std::uint32_t* length);

}  // namespace farrowick::system

// Their former home, until every caller names system::.
namespace farrowick::platform {
using system::kVersionSectionName;
using system::GetFileVersionInfoSize;
using system::GetFileVersionInfo;
using system::VerQueryValue;
}  // namespace farrowick::platform
