// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcOutputs.h"

#include "calc/CalcDesignArguments.h"
#include "calc/CalcResponsePlot.h"
#include "response/ResponseFigures.h"
#include "response/ResponseWriters.h"
#include "system/OutputFile.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace farrowick::calc {
namespace {

namespace fs = std::filesystem;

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

}  // namespace

std::optional<std::string> OutputFileProblem(const std::string& option, const std::string& path)
{
    if (path.empty())
        return option + " needs a file name";
    if (const std::optional<std::string> problem = system::OutputFileProblem(path))
        return option + ": " + *problem;
    return std::nullopt;
}

std::optional<std::string> OutputAndPlotProblem(const std::optional<std::string>& output,
                                                const std::optional<std::string>& plot)
{
    // "-" is standard output to many programs; here it would be a file of that name.
    if (output && *output == "-")
        return "-o - names no file: leave -o out to write to standard output";
    if (plot && *plot == "-")
        return "--plot - names no file: a chart goes into a .png, .svg or .pdf file";
    if (!plot)
        return std::nullopt;
    if (std::optional<std::string> problem = PlotNameProblem(*plot))
        return problem;
    if (output && system::SameOutputFile(*output, *plot))
        return "-o and --plot name the same file";
    return std::nullopt;
}

std::optional<std::string> SameFileProblem(const std::vector<std::pair<std::string, std::string>>& outputs)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (system::SameOutputFile(outputs[i].second, outputs[j].second))
                return outputs[i].first + " and " + outputs[j].first + " name the same file";
        }
    }
    return std::nullopt;
}

std::string CurveFormatOfName(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.ends_with(".csv"))
        return "csv";
    if (lower.ends_with(".json"))
        return "json";
    if (lower.ends_with(".s2p"))
        return "touchstone";
    return "table";
}

std::optional<std::string> OutputFolderProblem(const std::string& option, const std::string& path)
{
    if (path.empty())
        return option + " needs a folder name";
    std::error_code error;
    fs::path folder(path);
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        return option + " names a file, not a folder: " + Quoted(path);
    // What is there already would be overwritten or mixed with the new files.
    if (fs::is_directory(folder, error) && !fs::is_empty(folder, error))
        return option + " names a folder that is not empty: " + Quoted(path) + "; give a new or an empty one";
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

std::string CurveFileText(const std::string& path, const response::SParameterCurve& curve,
                          const std::vector<std::string>& comments, bool passive)
{
    const std::string format = CurveFormatOfName(path);
    response::ResponseReport report;
    report.curve = curve;
    report.figures = response::FiguresOf(curve);
    if (format == "touchstone")
        return passive ? response::PassiveTouchstoneText(curve, comments) : response::TouchstoneText(curve, comments);
    if (format == "csv")
        return response::CsvText(curve);
    if (format == "json") {
        nlohmann::json json = nlohmann::json::parse(response::JsonText(report));
        json["comments"] = comments;
        return json.dump() + '\n';
    }
    return response::TableText(report);
}

}  // namespace farrowick::calc
