// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcPoleDisplay.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "numbers/NumberText.h"
#include "poles/PoleText.h"
#include "response/ResponseWriters.h"

namespace farrowick::calc {
namespace {

using Json = nlohmann::ordered_json;
using Rows = response::LabelledRows;

std::string Length(long double mm, TableUnits units, char sep)
{
    return poles::LengthWithUnit(mm, units, sep);
}

std::string Megahertz(long double value, int decimals, char sep)
{
    return FormatFixed(value, 18, decimals, sep);
}

std::string EdgesText(const poles::BandEdge& edge, char sep)
{
    return Megahertz(edge.lowMHz, 1, sep) + " ... " + Megahertz(edge.highMHz, 1, sep) + " MHz";
}

std::string RodText(const poles::RodDimensions& rod, TableUnits units, char sep)
{
    return Length(rod.position, units, sep) + " from the left wall, grounded in the " +
           poles::WallName(rod.groundedIn) + " wall";
}

std::string VerdictText(const poles::Validity& validity)
{
    std::string text = poles::StandingName(validity.standing);
    for (std::size_t i = 0; i < validity.reasons.size(); ++i)
        text += (i == 0 ? ": " : "; ") + validity.reasons[i];
    return text;
}

Rows InputRows(const poles::PoleDesign& pd, TableUnits units, char sep)
{
    const poles::PoleInputs& in = pd.inputs;
    return {
        {"Centre frequency (MHz)", Megahertz(in.centreFrequency, 3, sep)},
        {"Bandwidth", "\xC2\xB1 " + Megahertz(in.bandwidth, 3, sep) + " MHz"},
        {"Poles", std::to_string(in.poles)},
        {"Response", poles::ResponseText(in, sep)},
        {"Box depth", Length(in.boxDepth, units, sep)},
        {"Rod diameter", Length(pd.validity.HasDimensions() ? pd.rodDiameter : in.rodDiameter, units, sep)},
    };
}

Rows DimensionRows(const poles::PoleDesign& pd, TableUnits units, char sep)
{
    Rows rows = {
        {"Quarter wave", Length(pd.quarterWave, units, sep)},
        {"Rod length", Length(pd.rodLength, units, sep)},
        {"End clearance", Length(pd.endClearance, units, sep)},
    };
    for (const poles::RodDimensions& rod : pd.rods)
        rows.emplace_back("Rod " + std::to_string(rod.number), RodText(rod, units, sep));
    for (std::size_t i = 0; i < pd.spacings.size(); ++i)
        rows.emplace_back("Spacing " + std::to_string(i + 1) + "-" + std::to_string(i + 2),
                          Length(pd.spacings[i], units, sep));
    rows.emplace_back("Tap height", Length(pd.tapHeight, units, sep));
    rows.emplace_back("Inside box width", Length(pd.boxWidth, units, sep));
    rows.emplace_back("Fractional bandwidth", FormatFixed(pd.fractionalBandwidth, 4, 4, sep));
    for (const poles::BandEdge& edge : pd.band.edges) {
        // Appended, not "-" + ..., which GCC 12 at -O3 warns of wrongly (-Wrestrict).
        std::string name = "-";
        name += std::to_string(static_cast<int>(edge.attenuationDb));
        name += " dB band";
        rows.emplace_back(std::move(name), EdgesText(edge, sep));
    }
    return rows;
}

}  // namespace

std::string RenderPoleTable(const poles::PoleDesign& pd, TableUnits units, char sep)
{
    Rows rows = InputRows(pd, units, sep);
    if (pd.validity.HasDimensions()) {
        Rows dimensions = DimensionRows(pd, units, sep);
        rows.insert(rows.end(), dimensions.begin(), dimensions.end());
    }
    rows.emplace_back("Verdict", VerdictText(pd.validity));
    return response::LabelledRowsText(rows);
}

std::string RenderPoleJson(const poles::PoleDesign& pd, char sep)
{
    const poles::PoleInputs& in = pd.inputs;
    const bool shown = pd.validity.HasDimensions();
    auto text = [shown](std::string value) { return shown ? Json(std::move(value)) : Json(nullptr); };
    Json json = Json::object();
    json["frequency"] = Megahertz(in.centreFrequency, 3, sep);
    json["bandwidth"] = Megahertz(in.bandwidth, 3, sep);
    json["poles"] = in.poles;
    json["response"] = poles::ResponseName(in.response);
    json["rippleDb"] = in.response == poles::Response::Chebyshev ? Json(poles::RippleText(in.rippleDb, sep))
                                                                  : Json(nullptr);
    json["boxDepth"] = poles::MillimetreText(in.boxDepth, sep);
    json["rodDiameter"] = poles::MillimetreText(shown ? pd.rodDiameter : in.rodDiameter, sep);
    json["quarterWave"] = text(poles::MillimetreText(pd.quarterWave, sep));
    json["rodLength"] = text(poles::MillimetreText(pd.rodLength, sep));
    json["endClearance"] = text(poles::MillimetreText(pd.endClearance, sep));
    Json rods = Json::array();
    for (const poles::RodDimensions& rod : pd.rods) {
        rods.push_back({{"number", rod.number},
                        {"position", poles::MillimetreText(rod.position, sep)},
                        {"length", poles::MillimetreText(rod.length, sep)},
                        {"groundedIn", poles::WallName(rod.groundedIn)}});
    }
    json["rods"] = std::move(rods);
    Json spacings = Json::array();
    for (const long double s : pd.spacings)
        spacings.push_back(poles::MillimetreText(s, sep));
    json["spacings"] = shown ? std::move(spacings) : Json::array();
    json["tapHeight"] = text(poles::MillimetreText(pd.tapHeight, sep));
    json["boxWidth"] = text(poles::MillimetreText(pd.boxWidth, sep));
    json["fractionalBandwidth"] = text(FormatFixed(pd.fractionalBandwidth, 4, 4, sep));
    Json bands = Json::array();
    if (shown) {
        for (const poles::BandEdge& edge : pd.band.edges)
            bands.push_back({{"attenuationDb", static_cast<int>(edge.attenuationDb)},
                             {"low", Megahertz(edge.lowMHz, 1, sep)},
                             {"high", Megahertz(edge.highMHz, 1, sep)}});
    }
    json["bands"] = std::move(bands);
    json["verdict"] = poles::StandingName(pd.validity.standing);
    json["reasons"] = pd.validity.reasons;
    json["error"] = pd.fault ? Json(*pd.fault) : Json(nullptr);
    return json.dump() + '\n';
}

}  // namespace farrowick::calc
