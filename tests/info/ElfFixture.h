// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace farrowick::testing {

// A minimal ELF file with the given sections, for files the linker would
// never write. Layout: header, section contents, name table, section headers
// (entry 0 empty, then the sections in order, then the name table).
struct ElfSection {
    std::string name;
    std::string bytes;
    std::uint32_t type = 1;  // PROGBITS; 8 is NOBITS
};

struct ElfImage {
    std::string bytes;
    bool is64 = true;
    bool bigEndian = false;
    std::uint64_t sectionTable = 0;
    std::uint64_t entrySize = 0;
    std::uint64_t namesOffset = 0;  // the name table's place in the file
    std::uint64_t namesSize = 0;

    // Overwrites a field of `width` bytes in the file's byte order.
    void Put(std::uint64_t offset, int width, std::uint64_t value)
    {
        for (int i = 0; i < width; ++i) {
            int shift = 8 * (bigEndian ? width - 1 - i : i);
            bytes[offset + i] = static_cast<char>(value >> shift);
        }
    }
    std::uint64_t Header(std::uint32_t index) const { return sectionTable + index * entrySize; }

    // Header fields by meaning, so rows need not know the two layouts.
    void SetSectionTableOffset(std::uint64_t v) { Put(is64 ? 0x28 : 0x20, is64 ? 8 : 4, v); }
    void SetEntrySize(std::uint64_t v) { Put(is64 ? 0x3A : 0x2E, 2, v); }
    void SetSectionCount(std::uint64_t v) { Put(is64 ? 0x3C : 0x30, 2, v); }
    void SetNamesIndex(std::uint64_t v) { Put(is64 ? 0x3E : 0x32, 2, v); }
    void SetName(std::uint32_t i, std::uint64_t v) { Put(Header(i), 4, v); }
    void SetType(std::uint32_t i, std::uint64_t v) { Put(Header(i) + 4, 4, v); }
    void SetOffset(std::uint32_t i, std::uint64_t v) { Put(Header(i) + (is64 ? 0x18 : 0x10), is64 ? 8 : 4, v); }
    void SetSize(std::uint32_t i, std::uint64_t v) { Put(Header(i) + (is64 ? 0x20 : 0x14), is64 ? 8 : 4, v); }
    void SetLink(std::uint32_t i, std::uint64_t v) { Put(Header(i) + (is64 ? 0x28 : 0x18), 4, v); }
};

inline ElfImage MakeElf(const std::vector<ElfSection>& sections, bool is64 = true, bool bigEndian = false)
{
    ElfImage image;
    image.is64 = is64;
    image.bigEndian = bigEndian;
    image.entrySize = is64 ? 64 : 40;
    image.bytes.assign(is64 ? 64 : 52, '\0');
    auto align = [&] { image.bytes.resize((image.bytes.size() + 7) & ~std::size_t{7}, '\0'); };

    std::vector<std::uint64_t> offsets;
    for (const ElfSection& section : sections) {
        align();
        offsets.push_back(image.bytes.size());
        if (section.type != 8)
            image.bytes += section.bytes;
    }
    // The table's own name first, so the last section's name ends the table.
    std::string names(1, '\0');
    names += ".shstrtab";
    names += '\0';
    std::vector<std::uint64_t> nameOffsets;
    for (const ElfSection& section : sections) {
        nameOffsets.push_back(names.size());
        names += section.name;
        names += '\0';
    }
    align();
    image.namesOffset = image.bytes.size();
    image.namesSize = names.size();
    image.bytes += names;
    align();
    image.sectionTable = image.bytes.size();
    const std::uint32_t count = static_cast<std::uint32_t>(sections.size()) + 2;
    image.bytes.append(count * image.entrySize, '\0');

    image.bytes.replace(0, 7, std::string("\x7F" "ELF", 4) + char(is64 ? 2 : 1) + char(bigEndian ? 2 : 1) + '\1');
    image.Put(0x10, 2, 2);     // executable
    image.Put(0x12, 2, 0x3E);  // x86-64
    image.Put(0x14, 4, 1);
    image.SetSectionTableOffset(image.sectionTable);
    image.Put(is64 ? 0x34 : 0x28, 2, is64 ? 64 : 52);
    image.SetEntrySize(image.entrySize);
    image.SetSectionCount(count);
    image.SetNamesIndex(count - 1);
    for (std::uint32_t i = 0; i < sections.size(); ++i) {
        image.SetName(i + 1, nameOffsets[i]);
        image.SetType(i + 1, sections[i].type);
        image.SetOffset(i + 1, offsets[i]);
        image.SetSize(i + 1, sections[i].bytes.size());
    }
    image.SetName(count - 1, 1);
    image.SetType(count - 1, 3);  // STRTAB
    image.SetOffset(count - 1, image.namesOffset);
    image.SetSize(count - 1, names.size());
    return image;
}

inline std::string AsString(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace farrowick::testing
