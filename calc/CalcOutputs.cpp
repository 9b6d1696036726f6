// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcOutputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace farrowick::calc {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Why nothing can be created in the folder, if nothing can.
std::optional<std::string> FolderNotWritable(const fs::path& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return "folder " + Quoted(folder.string()) + (fs::exists(folder, error) ? " is not a folder" : " does not exist");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "folder " + Quoted(folder.string()) + ": " + std::strerror(errno);
    return std::nullopt;
}

fs::path FolderOf(const fs::path& path)
{
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

}  // namespace

std::optional<std::string> OutputFileProblem(const std::string& option, const std::string& path)
{
    if (path.empty())
        return option + " needs a file name";
    const fs::path file(path);
    std::error_code error;
    if (!file.has_filename() || fs::is_directory(file, error))
        return option + " names a folder, not a file: " + Quoted(path);
    const fs::path folder = FolderOf(file);
    const long longest = ::pathconf(fs::is_directory(folder, error) ? folder.c_str() : ".", _PC_NAME_MAX);
    if (longest > 0 && file.filename().string().size() > static_cast<std::size_t>(longest))
        return option + " names a file whose name is longer than " + std::to_string(longest) + " bytes";
    if (const std::optional<std::string> problem = FolderNotWritable(folder))
        return "cannot write " + path + ": " + *problem;
    return std::nullopt;
}

std::optional<std::string> OutputFolderProblem(const std::string& option, const std::string& path)
{
    if (path.empty())
        return option + " needs a folder name";
    std::error_code error;
    fs::path folder(path);
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        return option + " names a file, not a folder: " + Quoted(path);
    // The nearest folder that exists must let the rest be made.
    while (!fs::exists(folder, error) && folder.has_relative_path() && folder.has_parent_path() &&
           folder.parent_path() != folder)
        folder = folder.parent_path();
    if (!fs::exists(folder, error))
        folder = ".";
    if (const std::optional<std::string> problem = FolderNotWritable(folder))
        return "cannot keep files in " + path + ": " + *problem;
    return std::nullopt;
}

}  // namespace farrowick::calc
