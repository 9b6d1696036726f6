// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/ProbeFile.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace farrowick::fieldsolver {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One number at the front of text; false when there is none or it is not finite.
bool TakeNumber(std::string_view& text, double& value)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    // from_chars takes no leading '+'; the solver never writes one, but accept it.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

}  // namespace

ProbeSeries ParseProbe(std::string_view text, const std::string& name)
{
    if (text.size() > kMaxProbeBytes)
        throw ProbeFileError("probe file " + name + " is larger than " + std::to_string(kMaxProbeBytes >> 20) +
                             " MiB");
    ProbeSeries series;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.find('\0') != std::string_view::npos)
            throw ProbeFileError("probe file " + name + " line " + std::to_string(lineNumber) +
                                 " holds a NUL byte");
        std::string_view rest = line;
        while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
        if (rest.empty() || rest.front() == '%') continue;
        double t = 0, v = 0;
        if (!TakeNumber(rest, t) || !TakeNumber(rest, v))
            throw ProbeFileError("probe file " + name + " line " + std::to_string(lineNumber) +
                                 " is not a time and a finite value");
        while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
        if (!rest.empty())
            throw ProbeFileError("probe file " + name + " line " + std::to_string(lineNumber) +
                                 " has more than two columns");
        if (!series.time.empty() && !(t > series.time.back()))
            throw ProbeFileError("probe file " + name + " line " + std::to_string(lineNumber) +
                                 ": time does not increase");
        series.time.push_back(t);
        series.value.push_back(v);
    }
    if (series.time.size() < 2)
        throw ProbeFileError("probe file " + name + " holds fewer than two samples (the run ended too early?)");
    return series;
}

ProbeSeries ReadProbeFile(const std::string& path)
{
    // A folder opens as a stream on Linux and reports an enormous size.
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) throw ProbeFileError("probe file " + path + " is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ProbeFileError("probe file " + path + " is missing or unreadable");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throw ProbeFileError("probe file " + path + " cannot be read");
    if (static_cast<unsigned long long>(size) > kMaxProbeBytes)
        throw ProbeFileError("probe file " + path + " is larger than " + std::to_string(kMaxProbeBytes >> 20) +
                             " MiB");
    in.seekg(0, std::ios::beg);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), size)) throw ProbeFileError("probe file " + path + " cannot be read");
    return ParseProbe(text, path);
}

}  // namespace farrowick::fieldsolver
