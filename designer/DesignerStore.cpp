// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/DesignerStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "numbers/NumberText.h"
#include "response/UnloadedQ.h"

namespace farrowick::designer {
namespace {

QString Exact(long double value)
{
    return QString::fromStdString(ShortestText(value));
}

std::optional<long double> ExactNumber(const std::string& text)
{
    long double value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Any finite number: the window shows the verdict on what it makes of it.
constexpr long double kAny = std::numeric_limits<long double>::max();
constexpr long double kLeastSize = std::numeric_limits<long double>::denorm_min();

// Reads the entries one by one: an absent one is left at its default, one
// that does not read is dropped with its reason.
class EntryReader {
public:
    EntryReader(const QSettings& settings, LoadedState& loaded) : settings_(settings), loaded_(loaded) {}

    bool AnyRead() const { return anyRead_; }

    std::optional<QString> Text(const QString& key)
    {
        if (!settings_.contains(key))
            return std::nullopt;
        const QVariant value = settings_.value(key);
        // A value with a comma in it reads as a list.
        return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
    }

    void Number(const QString& key, long double& field, long double least, long double most, const std::string& range)
    {
        const std::optional<QString> text = Text(key);
        if (!text)
            return;
        const std::optional<long double> value = ExactNumber(text->toStdString());
        if (!value)
            return Drop(key, *text, "not a number");
        if (*value < least || *value > most)
            return Drop(key, *text, range);
        field = *value;
        anyRead_ = true;
    }

    void Poles(const QString& key, int& field)
    {
        const std::optional<QString> text = Text(key);
        if (!text)
            return;
        bool read = false;
        const int value = text->toInt(&read);
        if (!read || value < poles::kMinPoles || value > poles::kMaxPoles)
            return Drop(key, *text,
                        "a whole number from " + std::to_string(poles::kMinPoles) + " to " + std::to_string(poles::kMaxPoles));
        field = value;
        anyRead_ = true;
    }

    void Response(const QString& key, poles::Response& field)
    {
        const std::optional<QString> text = Text(key);
        if (!text)
            return;
        const std::optional<poles::Response> value = poles::ParseResponse(text->toStdString());
        if (!value)
            return Drop(key, *text, "butterworth or chebyshev");
        field = *value;
        anyRead_ = true;
    }

    void Flag(const QString& key, bool& field)
    {
        const std::optional<QString> text = Text(key);
        if (!text)
            return;
        if (*text != QLatin1String("true") && *text != QLatin1String("false"))
            return Drop(key, *text, "true or false");
        field = *text == QLatin1String("true");
        anyRead_ = true;
    }

    void Metal(const QString& key, QString& field)
    {
        const std::optional<QString> text = Text(key);
        if (!text)
            return;
        for (const response::Conductor& metal : response::NamedConductors()) {
            if (*text == QString::fromStdString(metal.name)) {
                field = *text;
                anyRead_ = true;
                return;
            }
        }
        Drop(key, *text, "a metal of the chart's list");
    }

    void Paper(const QString& key, OutputChoices::Paper& field)
    {
        const std::optional<QString> text = Text(key);
        if (!text)
            return;
        if (*text != QLatin1String("a4") && *text != QLatin1String("letter"))
            return Drop(key, *text, "a4 or letter");
        field = *text == QLatin1String("a4") ? OutputChoices::Paper::A4 : OutputChoices::Paper::Letter;
        anyRead_ = true;
    }

    // A size the user chose, above 0 (the templates refuse one too large).
    void Size(const QString& key, std::optional<long double>& field, bool zeroToo)
    {
        long double value = -1;
        Number(key, value, zeroToo ? 0 : kLeastSize, kAny, zeroToo ? "0 or more" : "more than 0");
        if (value >= 0)
            field = value;
    }

    void Units(const QString& key, poles::LengthUnit& field)
    {
        const std::optional<QString> text = Text(key);
        if (!text)
            return;
        const std::optional<poles::LengthUnit> unit = poles::ParseLengthUnit(text->toStdString());
        if (!unit)
            return Drop(key, *text, "mm or in");
        field = *unit;
        anyRead_ = true;
    }

    // The set a confirmation proved, of as many rods as the design has poles.
    void Confirmed(const QString& key, std::optional<correction::HandedDimensions>& field, int poles)
    {
        const std::optional<QString> text = Text(key);
        if (!text)
            return;
        std::optional<correction::HandedDimensions> set = correction::ParseDimensionsFile(text->toStdString());
        if (!set || set->dimensions.rodLengths.size() != static_cast<std::size_t>(poles))
            return Drop(key, text->section(QLatin1Char('\n'), 0, 0).left(40), "a whole set of the design's rods");
        field = std::move(set);
        anyRead_ = true;
    }

    void Files(const QString& key, QStringList& field)
    {
        if (!settings_.contains(key))
            return;
        const QVariant value = settings_.value(key);
        for (const QString& path : value.toStringList())
            if (!path.isEmpty() && !field.contains(path) && field.size() < kRecentDesigns)
                field << path;
        anyRead_ = true;
    }

    void Bytes(const QString& key, QByteArray& field)
    {
        if (!settings_.contains(key))
            return;
        field = settings_.value(key).toByteArray();
        anyRead_ = true;
    }

private:
    void Drop(const QString& key, const QString& text, const std::string& reason)
    {
        loaded_.dropped.push_back(key.section(QLatin1Char('/'), -1) + QLatin1Char('=') + text + QStringLiteral(" (") +
                                  QString::fromStdString(reason) + QLatin1Char(')'));
    }

    const QSettings& settings_;
    LoadedState& loaded_;
    bool anyRead_ = false;
};


// What the file at `path` holds, entry by entry.
LoadedState LoadFile(const QString& path)
{
    LoadedState loaded;
    if (!QFileInfo::exists(path))
        return loaded;
    loaded.file = LoadedState::File::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.problem = file.errorString();
        return loaded;
    }
    const bool blank = file.readAll().trimmed().isEmpty();
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    // QSettings parses the whole file on the first listing of its keys and
    // says only then whether it could.
    if (settings.allKeys(), settings.status() != QSettings::NoError) {
        loaded.problem = QStringLiteral("it is not a settings file");
        return loaded;
    }
    DesignerState& s = loaded.state;
    EntryReader read(settings, loaded);
    read.Number(QStringLiteral("Design/CentreFrequency"), s.inputs.centreFrequency, -kAny, kAny, "");
    read.Number(QStringLiteral("Design/Bandwidth"), s.inputs.bandwidth, -kAny, kAny, "");
    read.Number(QStringLiteral("Design/BoxDepth"), s.inputs.boxDepth, -kAny, kAny, "");
    read.Number(QStringLiteral("Design/RodDiameter"), s.inputs.rodDiameter, -kAny, kAny, "");
    read.Poles(QStringLiteral("Design/Poles"), s.inputs.poles);
    read.Response(QStringLiteral("Design/Response"), s.inputs.response);
    read.Number(QStringLiteral("Design/RippleDb"), s.inputs.rippleDb, poles::kMinRippleDb, poles::kMaxRippleDb,
                "from " + ShortestText(poles::kMinRippleDb) + " to " + ShortestText(poles::kMaxRippleDb) + " dB");
    read.Flag(QStringLiteral("Design/UseCorrected"), s.useCorrected);
    read.Metal(QStringLiteral("Chart/Metal"), s.metal);
    read.Confirmed(QStringLiteral("Design/Confirmed"), s.confirmed, s.inputs.poles);
    read.Paper(QStringLiteral("Output/Paper"), s.output.paper);
    read.Units(QStringLiteral("Output/Units"), s.output.units);
    read.Size(QStringLiteral("Output/MountingDrill"), s.output.mountingDrill, false);
    read.Size(QStringLiteral("Output/TuningDrill"), s.output.tuningDrill, false);
    read.Size(QStringLiteral("Output/ConnectorDrill"), s.output.connectorDrill, false);
    read.Size(QStringLiteral("Output/WallThickness"), s.output.wallThickness, true);
    read.Files(QStringLiteral("Designs/Recent"), s.recentDesigns);
    read.Bytes(QStringLiteral("Window/Geometry"), s.windowGeometry);
    if (!read.AnyRead() && !blank) {
        loaded.problem = QStringLiteral("nothing in it reads");
        return loaded;
    }
    loaded.file = LoadedState::File::Read;
    return loaded;
}

}  // namespace

DesignerStore::DesignerStore(QString path) : path_(std::move(path)) {}

QString DesignerStore::DefaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("designer.ini"));
}

LoadedState DesignerStore::Load() const
{
    const LoadedState loaded = LoadFile(path_);
    loaded_ = true;
    unreadable_ = loaded.file == LoadedState::File::Unreadable;
    return loaded;
}

bool DesignerStore::Save(const DesignerState& state) const
{
    // A file that could not be read may be the user's only copy of a design.
    if (!loaded_)
        Load();
    if (unreadable_ && QFileInfo::exists(path_))
        return false;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Design/CentreFrequency"), Exact(state.inputs.centreFrequency));
    settings.setValue(QStringLiteral("Design/Bandwidth"), Exact(state.inputs.bandwidth));
    settings.setValue(QStringLiteral("Design/BoxDepth"), Exact(state.inputs.boxDepth));
    settings.setValue(QStringLiteral("Design/RodDiameter"), Exact(state.inputs.rodDiameter));
    settings.setValue(QStringLiteral("Design/Poles"), state.inputs.poles);
    settings.setValue(QStringLiteral("Design/Response"), QString::fromStdString(poles::ResponseName(state.inputs.response)));
    settings.setValue(QStringLiteral("Design/RippleDb"), Exact(state.inputs.rippleDb));
    settings.setValue(QStringLiteral("Design/UseCorrected"), state.useCorrected);
    settings.setValue(QStringLiteral("Chart/Metal"), state.metal);
    if (state.confirmed)
        settings.setValue(QStringLiteral("Design/Confirmed"),
                          QString::fromStdString(correction::DimensionsFileText(*state.confirmed)));
    else
        settings.remove(QStringLiteral("Design/Confirmed"));
    const OutputChoices& o = state.output;
    if (o.paper == OutputChoices::Paper::Locale)
        settings.remove(QStringLiteral("Output/Paper"));
    else
        settings.setValue(QStringLiteral("Output/Paper"), o.paper == OutputChoices::Paper::A4 ? QStringLiteral("a4")
                                                                                            : QStringLiteral("letter"));
    settings.setValue(QStringLiteral("Output/Units"),
                      o.units == poles::LengthUnit::Inches ? QStringLiteral("in") : QStringLiteral("mm"));
    const std::pair<const char*, std::optional<long double>> sizes[] = {
        {"Output/MountingDrill", o.mountingDrill},
        {"Output/TuningDrill", o.tuningDrill},
        {"Output/ConnectorDrill", o.connectorDrill},
        {"Output/WallThickness", o.wallThickness},
    };
    for (const auto& [key, size] : sizes) {
        if (size)
            settings.setValue(QLatin1String(key), Exact(*size));
        else
            settings.remove(QLatin1String(key));
    }
    settings.setValue(QStringLiteral("Designs/Recent"), state.recentDesigns.mid(0, kRecentDesigns));
    settings.setValue(QStringLiteral("Window/Geometry"), state.windowGeometry);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace farrowick::designer
