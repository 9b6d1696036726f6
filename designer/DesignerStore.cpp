// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/DesignerStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <charconv>
#include <cmath>
#include <string>

#include "numbers/NumberText.h"

namespace farrowick::designer {
namespace {

QString Exact(long double value)
{
    return QString::fromStdString(ShortestText(value));
}

std::optional<long double> ReadExact(const QSettings& settings, const QString& key)
{
    const std::string text = settings.value(key).toString().toStdString();
    long double value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

DesignerStore::DesignerStore(QString path) : path_(std::move(path)) {}

QString DesignerStore::DefaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("designer.ini"));
}

std::optional<DesignerState> DesignerStore::Load() const
{
    if (!QFileInfo::exists(path_))
        return std::nullopt;
    const QSettings settings(path_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    DesignerState state;
    const auto frequency = ReadExact(settings, QStringLiteral("Design/CentreFrequency"));
    const auto bandwidth = ReadExact(settings, QStringLiteral("Design/Bandwidth"));
    const auto depth = ReadExact(settings, QStringLiteral("Design/BoxDepth"));
    const auto rod = ReadExact(settings, QStringLiteral("Design/RodDiameter"));
    const auto ripple = ReadExact(settings, QStringLiteral("Design/RippleDb"));
    const auto response = poles::ParseResponse(settings.value(QStringLiteral("Design/Response")).toString().toStdString());
    bool polesRead = false;
    const int poles = settings.value(QStringLiteral("Design/Poles")).toInt(&polesRead);
    if (!frequency || !bandwidth || !depth || !rod || !ripple || !response || !polesRead ||
        poles < poles::kMinPoles || poles > poles::kMaxPoles || *ripple < poles::kMinRippleDb ||
        *ripple > poles::kMaxRippleDb)
        return std::nullopt;
    state.inputs = {*frequency, *bandwidth, *depth, *rod, poles, *response, *ripple};
    state.useCorrected = settings.value(QStringLiteral("Design/UseCorrected"), false).toBool();
    state.metal = settings.value(QStringLiteral("Chart/Metal"), state.metal).toString();
    state.windowGeometry = settings.value(QStringLiteral("Window/Geometry")).toByteArray();
    return state;
}

bool DesignerStore::Save(const DesignerState& state) const
{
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
    settings.setValue(QStringLiteral("Window/Geometry"), state.windowGeometry);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace farrowick::designer
