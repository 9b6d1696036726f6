// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/ResponseWriters.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace farrowick::response {
namespace {

using Json = nlohmann::ordered_json;

std::string Optional(const std::optional<long double>& value, int decimals, std::string_view unit,
                     std::string_view absent)
{
    if (!value)
        return std::string(absent);
    std::string text = FixedText(*value, decimals);
    if (!unit.empty()) {
        text += ' ';
        text += unit;
    }
    return text;
}

std::string QText(const std::optional<long double>& q)
{
    if (!q)
        return "-";
    if (std::isinf(*q))
        return "infinite (no loss)";
    return FixedText(*q, 0);
}

template <typename Local>
std::string EdgesText(const std::optional<long double>& lower, const std::optional<long double>& upper,
                      const Local& local)
{
    return local(Optional(lower, 3, "", "below the range")) + " ... " +
           local(Optional(upper, 3, "MHz", "above the range"));
}

Json Number(const std::optional<long double>& value)
{
    if (!value || !std::isfinite(*value))
        return nullptr;
    return static_cast<double>(*value);
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

std::string FixedText(long double value, int decimals)
{
    char buffer[128];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    std::string text(buffer, end);
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::vector<std::string> DescribeReport(const ResponseReport& report)
{
    std::vector<std::string> lines;
    if (report.design) {
        const FilterDesign& d = *report.design;
        const std::string kind = report.prototype ? std::to_string(report.prototype->poles) + "-pole " +
                                                        report.prototype->response
                                                  : std::string("Four-pole");
        lines.push_back(kind + " interdigital band-pass filter: " + FixedText(d.CentreFrequency, 3) + " MHz +-" +
                        FixedText(d.Bandwidth, 3) + " MHz, box depth " + FixedText(d.BoxDepth, 2) +
                        " mm, rod diameter " + FixedText(d.RodDiameter, 2) + " mm");
    }
    if (report.conductor)
        lines.push_back("Conductor " + *report.conductor + ", unloaded Q " + QText(report.figures.unloadedQ));
    return lines;
}

std::string TableText(const ResponseReport& report, char decimalSeparator)
{
    const ResponseFigures& f = report.figures;
    // Numbers only: labels and the "..." between edges keep their points.
    auto local = [decimalSeparator](std::string text) {
        if (const std::size_t point = text.find('.'); point != std::string::npos && point + 1 < text.size() &&
                                                      text[point + 1] >= '0' && text[point + 1] <= '9')
            text[point] = decimalSeparator;
        return text;
    };
    auto number = [&local](long double value, int decimals) { return local(FixedText(value, decimals)); };
    std::vector<std::pair<std::string, std::string>> rows;
    if (report.design) {
        const FilterDesign& d = *report.design;
        rows.emplace_back("Centre frequency", number(d.CentreFrequency, 3) + " MHz");
        rows.emplace_back("Bandwidth (-3 dB)", "+-" + number(d.Bandwidth, 3) + " MHz");
        rows.emplace_back("Box depth", number(d.BoxDepth, 2) + " mm");
        rows.emplace_back("Rod diameter", number(d.RodDiameter, 2) + " mm");
    }
    if (report.prototype) {
        rows.emplace_back("Poles", std::to_string(report.prototype->poles));
        rows.emplace_back("Response", report.prototype->response);
    }
    if (report.conductor)
        rows.emplace_back("Conductor", *report.conductor);
    if (f.unloadedQ)
        rows.emplace_back("Unloaded Q", local(QText(f.unloadedQ)));
    rows.emplace_back("Centre of -3 dB band", local(Optional(f.centreMHz, 3, "MHz", "-")));
    rows.emplace_back("-3 dB edges", EdgesText(f.lower3dBMHz, f.upper3dBMHz, local));
    rows.emplace_back("-40 dB edges", EdgesText(f.lower40dBMHz, f.upper40dBMHz, local));
    rows.emplace_back("Insertion loss", local(Optional(f.insertionLossDb, 3, "dB", "-")));
    rows.emplace_back("Worst return loss", local(Optional(f.worstReturnLossDb, 2, "dB", "-")));
    rows.emplace_back("Group delay", local(Optional(f.groupDelayNs, 2, "ns", "-")));

    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    std::string text;
    for (const auto& [label, value] : rows) {
        text += label;
        text.append(width + 2 - label.size(), ' ');
        text += value;
        text += '\n';
    }

    text += '\n';
    const char* headers[] = {"Frequency (MHz)", "S21 (dB)", "S21 (deg)", "S11 (dB)", "S11 (deg)"};
    std::vector<std::array<std::string, 5>> cells;
    cells.push_back({headers[0], headers[1], headers[2], headers[3], headers[4]});
    for (const SParameterSample& s : report.curve) {
        cells.push_back({number(s.frequencyMHz, 4), number(MagnitudeDb(s.s21), 3),
                         number(AngleDegrees(s.s21), 2), number(MagnitudeDb(s.s11), 3),
                         number(AngleDegrees(s.s11), 2)});
    }
    std::array<std::size_t, 5> widths{};
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += "  ";
            line.append(widths[c] - row[c].size(), ' ');  // numbers right-aligned
            line += row[c];
        }
        text += line;
        text += '\n';
    }
    return text;
}

std::string CsvText(const SParameterCurve& curve)
{
    std::string text = "frequency_mhz,s11_db,s11_deg,s21_db,s21_deg\n";
    for (const SParameterSample& s : curve) {
        text += FixedText(s.frequencyMHz, 6) + ',' + FixedText(MagnitudeDb(s.s11), 6) + ',' +
                FixedText(AngleDegrees(s.s11), 4) + ',' + FixedText(MagnitudeDb(s.s21), 6) + ',' +
                FixedText(AngleDegrees(s.s21), 4) + '\n';
    }
    return text;
}

std::string JsonText(const ResponseReport& report)
{
    Json json;
    if (report.design) {
        const FilterDesign& d = *report.design;
        json["design"] = {
            {"centreFrequencyMHz", static_cast<double>(d.CentreFrequency)},
            {"bandwidthMHz", static_cast<double>(d.Bandwidth)},
            {"boxDepthMm", static_cast<double>(d.BoxDepth)},
            {"rodDiameterMm", static_cast<double>(d.RodDiameter)},
            {"fractionalBandwidth", static_cast<double>(d.FractionalBandwidth)},
            {"coupling12", static_cast<double>(d.Coupling12)},
            {"coupling23", static_cast<double>(d.Coupling23)},
            {"externalQ", static_cast<double>(d.ExternalQ)},
        };
        if (report.prototype) {
            Json couplings = Json::array();
            for (const long double k : report.prototype->couplings)
                couplings.push_back(static_cast<double>(k));
            json["design"]["poles"] = report.prototype->poles;
            json["design"]["response"] = report.prototype->response;
            json["design"]["couplings"] = std::move(couplings);
        }
    } else {
        json["design"] = nullptr;
    }
    json["conductor"] = report.conductor ? Json(*report.conductor) : Json(nullptr);
    const ResponseFigures& f = report.figures;
    json["figures"] = {
        {"centreMHz", Number(f.centreMHz)},
        {"lower3dBMHz", Number(f.lower3dBMHz)},
        {"upper3dBMHz", Number(f.upper3dBMHz)},
        {"lower40dBMHz", Number(f.lower40dBMHz)},
        {"upper40dBMHz", Number(f.upper40dBMHz)},
        {"insertionLossDb", Number(f.insertionLossDb)},
        {"worstReturnLossDb", Number(f.worstReturnLossDb)},
        {"groupDelayNs", Number(f.groupDelayNs)},
        {"unloadedQ", Number(f.unloadedQ)},
    };
    Json points = Json::array();
    for (const SParameterSample& s : report.curve) {
        points.push_back({
            {"frequencyMHz", static_cast<double>(s.frequencyMHz)},
            {"s11Db", static_cast<double>(MagnitudeDb(s.s11))},
            {"s11Deg", static_cast<double>(AngleDegrees(s.s11))},
            {"s21Db", static_cast<double>(MagnitudeDb(s.s21))},
            {"s21Deg", static_cast<double>(AngleDegrees(s.s21))},
        });
    }
    json["points"] = std::move(points);
    return json.dump() + '\n';
}

std::string TouchstoneText(const SParameterCurve& curve, const std::vector<std::string>& comments)
{
    std::string text;
    for (const std::string& comment : comments) {
        text += "! ";
        text += comment;
        text += '\n';
    }
    text += "! Reciprocal and symmetric: S12 = S21, S22 = S11\n";
    text += "# MHZ S DB R 50\n";
    for (const SParameterSample& s : curve) {
        const std::string s11 = FixedText(MagnitudeDb(s.s11), 6) + ' ' + FixedText(AngleDegrees(s.s11), 4);
        const std::string s21 = FixedText(MagnitudeDb(s.s21), 6) + ' ' + FixedText(AngleDegrees(s.s21), 4);
        text += FixedText(s.frequencyMHz, 6) + ' ' + s11 + ' ' + s21 + ' ' + s21 + ' ' + s11 + '\n';
    }
    return text;
}

void WriteWholeFile(const std::string& path, std::string_view contents)
{
    static std::atomic<unsigned> counter{0};
    auto fail = [&path](int error) {
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
    };
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        fail(errno);
    int error = 0;
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        fail(error);
    }
}

}  // namespace farrowick::response
