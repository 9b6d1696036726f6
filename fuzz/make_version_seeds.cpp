// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of fuzz_version_info into the folder given: small
// ELF files carrying a version block, of both widths and byte orders, and
// bare version blocks. Run once; its output is committed.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ElfFixture.h"
#include "VersionFixtures.h"

using namespace farrowick;
using namespace farrowick::testing;

namespace {

void Write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + name);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const std::string standard = AsString(StandardBlock());
    Write(folder, "elf64-standard", ElfWithVersionSection(standard));
    Write(folder, "elf32-big-endian", MakeElf({{system::kVersionSectionName, standard}}, false, true).bytes);
    Write(folder, "elf64-among-sections",
          MakeElf({{".text", std::string(40, '\x90')}, {system::kVersionSectionName, standard},
                   {".bss", std::string(16, '\0'), 8}})
              .bytes);

    VersionResourceContent two = StandardVersionResource("2026.0.1.1", StandardStrings());
    two.stringTables.push_back({0x0407, 0x04B0, {{"FileVersion", "2026,0,1,1"}, {"Comments", "\xC3\xA9\xE2\x82\xAC"}}});
    two.translations = {{0x0407, 0x04B0}, {0x0409, 0x04E4}};
    Write(folder, "elf64-two-translations", ElfWithVersionSection(AsString(BuildVersionResource(two))));

    VersionResourceContent bare = StandardVersionResource("1.2.3.4", {});
    bare.stringTables.clear();
    bare.translations.clear();
    Write(folder, "elf64-fixed-info-only", ElfWithVersionSection(AsString(BuildVersionResource(bare))));

    // Bare blocks: the buffer that GetFileVersionInfo fills, with room after it.
    Write(folder, "block-standard", standard + std::string(standard.size() / 2 + 4, '\0'));
    Write(folder, "block-two-translations",
          AsString(BuildVersionResource(two)) + std::string(BuildVersionResource(two).size() / 2 + 4, '\0'));
    Write(folder, "not-elf", "MZ\x90\0 not an executable of ours");
    return 0;
}
