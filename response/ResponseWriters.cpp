// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/ResponseWriters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "poles/PoleText.h"

namespace farrowick::response {
namespace {

using Json = nlohmann::ordered_json;

std::string Optional(const std::optional<long double>& value, int decimals, std::string_view unit,
                     std::string_view absent, char separator)
{
    if (!value)
        return std::string(absent);
    std::string text = FixedText(*value, decimals, separator);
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

std::string EdgesText(const std::optional<long double>& lower, const std::optional<long double>& upper,
                      char separator)
{
    return Optional(lower, 3, "", "below the range", separator) + " ... " +
           Optional(upper, 3, "MHz", "above the range", separator);
}

Json Number(const std::optional<long double>& value)
{
    if (!value || !std::isfinite(*value))
        return nullptr;
    return static_cast<double>(*value);
}

std::optional<ReportPrototype> ReportedPrototype(const ResponseReport& report, char separator)
{
    return report.design ? response::PrototypeOf(report.design->inputs, separator) : std::nullopt;
}

}  // namespace

std::optional<ReportPrototype> PrototypeOf(const poles::PoleInputs& inputs, char separator)
{
    if (poles::WindowsPrototype(inputs))
        return std::nullopt;
    return ReportPrototype{inputs.poles, poles::ResponseText(inputs, '.'), poles::BandwidthBandName(inputs, separator)};
}

std::vector<std::string> DescribeReport(const ResponseReport& report)
{
    std::vector<std::string> lines;
    if (report.design) {
        const poles::PoleInputs& in = report.design->inputs;
        const std::optional<ReportPrototype> prototype = PrototypeOf(in, '.');
        const std::string kind =
            prototype ? std::to_string(prototype->poles) + "-pole " + prototype->response : std::string("Four-pole");
        lines.push_back(kind + " interdigital band-pass filter: " + FixedText(in.centreFrequency, 3) + " MHz +-" +
                        FixedText(in.bandwidth, 3) + " MHz, box depth " + FixedText(in.boxDepth, 2) +
                        " mm, rod diameter " + FixedText(report.design->rodDiameter, 2) + " mm");
    }
    if (report.conductor)
        lines.push_back("Conductor " + *report.conductor + ", unloaded Q " + QText(report.figures.unloadedQ));
    return lines;
}

std::string TableText(const ResponseReport& report, char decimalSeparator)
{
    const ResponseFigures& f = report.figures;
    const char sep = decimalSeparator;
    auto number = [sep](long double value, int decimals) { return FixedText(value, decimals, sep); };
    LabelledRows rows;
    rows.reserve(16);  // also keeps GCC 12 at -O3 from a false array-bounds warning on the first insert
    const std::optional<ReportPrototype> prototype = ReportedPrototype(report, sep);
    if (report.design) {
        const poles::PoleInputs& in = report.design->inputs;
        rows.emplace_back("Centre frequency", number(in.centreFrequency, 3) + " MHz");
        const std::string band = prototype ? prototype->band : std::string("-3 dB");
        rows.emplace_back("Bandwidth (" + band + ")", "+-" + number(in.bandwidth, 3) + " MHz");
        rows.emplace_back("Box depth", number(in.boxDepth, 2) + " mm");
        rows.emplace_back("Rod diameter", number(report.design->rodDiameter, 2) + " mm");
    }
    if (prototype) {
        rows.emplace_back("Poles", std::to_string(prototype->poles));
        rows.emplace_back("Response", prototype->response);
    }
    if (report.conductor)
        rows.emplace_back("Conductor", *report.conductor);
    if (f.unloadedQ)
        rows.emplace_back("Unloaded Q", QText(f.unloadedQ));
    rows.emplace_back("Centre of -3 dB band", Optional(f.centreMHz, 3, "MHz", "-", sep));
    rows.emplace_back("-3 dB edges", EdgesText(f.lower3dBMHz, f.upper3dBMHz, sep));
    rows.emplace_back("-40 dB edges", EdgesText(f.lower40dBMHz, f.upper40dBMHz, sep));
    rows.emplace_back("Insertion loss", Optional(f.insertionLossDb, 3, "dB", "-", sep));
    rows.emplace_back("Worst return loss", Optional(f.worstReturnLossDb, 2, "dB", "-", sep) +
                                               (f.returnLossSpan ? std::string(", ") + ReturnLossSpanName(*f.returnLossSpan)
                                                                 : std::string()));
    if (f.returnLossSpan)
        rows.emplace_back("Return loss span", EdgesText(f.returnLossFromMHz, f.returnLossToMHz, sep));
    rows.emplace_back("Group delay", Optional(f.groupDelayNs, 2, "ns", "-", sep));

    std::string text = LabelledRowsText(rows);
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

std::string LabelledRowsText(const LabelledRows& rows)
{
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
        const poles::PoleDesign& d = *report.design;
        // k12 and k23 as the window names them; the second of two rods' one coupling is the first.
        const std::vector<long double>& k = d.couplings;
        const long double k12 = k.empty() ? 0 : k.front();
        json["design"] = {
            {"centreFrequencyMHz", static_cast<double>(d.inputs.centreFrequency)},
            {"bandwidthMHz", static_cast<double>(d.inputs.bandwidth)},
            {"boxDepthMm", static_cast<double>(d.inputs.boxDepth)},
            {"rodDiameterMm", static_cast<double>(d.rodDiameter)},
            {"fractionalBandwidth", static_cast<double>(d.fractionalBandwidth)},
            {"coupling12", static_cast<double>(k12)},
            {"coupling23", static_cast<double>(k.size() > 1 ? k[1] : k12)},
            {"externalQ", static_cast<double>(d.externalQ)},
        };
        if (const std::optional<ReportPrototype> prototype = ReportedPrototype(report, '.')) {
            Json couplings = Json::array();
            for (const long double coupling : k)
                couplings.push_back(static_cast<double>(coupling));
            json["design"]["poles"] = prototype->poles;
            json["design"]["response"] = prototype->response;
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
        {"returnLossSpan", !f.returnLossSpan                                      ? Json(nullptr)
                           : *f.returnLossSpan == ReturnLossSpan::ReflectionZeros ? Json("reflectionZeros")
                                                                                   : Json("centralBand")},
        {"returnLossFromMHz", Number(f.returnLossFromMHz)},
        {"returnLossToMHz", Number(f.returnLossToMHz)},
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

PassiveCurve MadePassive(const SParameterCurve& curve)
{
    PassiveCurve passive{curve, 0, 0};
    for (SParameterSample& s : passive.curve) {
        const long double sum = std::norm(s.s11) + std::norm(s.s21);
        passive.worstSum = std::max(passive.worstSum, sum);
        if (sum > kPassiveSum) {
            const long double scale = std::sqrt(kPassiveSum / sum);
            s.s11 *= scale;
            s.s21 *= scale;
            ++passive.scaled;
        }
    }
    return passive;
}

std::string PassiveTouchstoneText(const SParameterCurve& curve, std::vector<std::string> comments)
{
    const PassiveCurve passive = MadePassive(curve);
    if (passive.scaled == 0) {
        comments.push_back("Passive as solved: |S11|^2 + |S21|^2 <= " + FixedText(kPassiveSum, 6) + " everywhere");
    } else {
        comments.push_back("Made passive: " + std::to_string(passive.scaled) + " of " +
                           std::to_string(curve.size()) + " points scaled to |S11|^2 + |S21|^2 = " +
                           FixedText(kPassiveSum, 6) + " (as solved up to " + FixedText(passive.worstSum, 6) +
                           ", the solver's error)");
    }
    return TouchstoneText(passive.curve, comments);
}

}  // namespace farrowick::response
