// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/ProgramFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <system_error>
#include <vector>
#include <filesystem>

namespace farrowick::system {

namespace {

bool EndsWithExeSuffix(std::string_view name)
{
    if (name.size() <= 4)
        return false;
    std::string_view tail = name.substr(name.size() - 4);
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return tail[0] == '.' && lower(tail[1]) == 'e' && lower(tail[2]) == 'x' && lower(tail[3]) == 'e';
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string JoinPath(const std::string& directory, const std::string& name)
{
    if (directory.empty() || directory.back() == '/')
        return directory + name;
    return directory + '/' + name;
}

std::string CurrentDirectory()
{
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

}  // namespace

std::string RunningExecutablePath()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

std::string FindProgramFile(const std::string& name, const std::string& programDirectory,
                            const std::string& currentDirectory)
{
    if (name.empty())
        return {};
    std::vector<std::string> names{name};
    if (EndsWithExeSuffix(name))
        names.push_back(name.substr(0, name.size() - 4));

    std::vector<std::string> candidates;
    if (name.find('/') != std::string::npos) {
        candidates = names;
    } else {
        for (const std::string* directory : {&programDirectory, &currentDirectory}) {
            if (directory->empty())
                continue;
            for (const std::string& each : names)
                candidates.push_back(JoinPath(*directory, each));
        }
    }
    for (const std::string& candidate : candidates) {
        if (IsRegularFile(candidate))
            return candidate;
    }
    return {};
}

std::string FindProgramFile(const std::string& name)
{
    const std::string self = RunningExecutablePath();
    const std::string programDirectory =
        self.empty() ? std::string() : std::filesystem::path(self).parent_path().string();
    return FindProgramFile(name, programDirectory, CurrentDirectory());
}

}  // namespace farrowick::system
