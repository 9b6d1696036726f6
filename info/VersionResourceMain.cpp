// SPDX-License-Identifier: GPL-3.0-or-later
// Build step: writes the C++ source that embeds the version resource.
// Usage: farrowick-version-resource OUTPUT.cpp VERSION [KEY=VALUE]...

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "info/VersionResourceWriter.h"
#include "system/OutputFile.h"
#include "system/VersionApi.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp VERSION [KEY=VALUE]...\n", argv[0]);
        return 2;
    }
    try {
        std::vector<std::pair<std::string, std::string>> strings;
        for (int i = 3; i < argc; ++i) {
            std::string pair = argv[i];
            std::size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0)
                throw std::invalid_argument("expected KEY=VALUE, got: " + pair);
            strings.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        }
        const std::string source = farrowick::VersionResourceSource(
            farrowick::BuildVersionResource(farrowick::StandardVersionResource(argv[2], std::move(strings))),
            farrowick::system::kVersionSectionName);

        // Leave an unchanged file alone, so nothing is rebuilt for nothing.
        std::ifstream existing(argv[1], std::ios::binary);
        if (existing) {
            std::string old((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
            if (old == source)
                return 0;
        }
        farrowick::system::WriteOutputFile(argv[1], source);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "farrowick-version-resource: %s\n", error.what());
        return 1;
    }
    return 0;
}
