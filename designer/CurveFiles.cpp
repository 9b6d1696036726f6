// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/CurveFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

#include "platform/SaveFileDialog.h"
#include "response/ResponseWriters.h"
#include "system/OutputFile.h"

namespace farrowick::designer {

std::vector<ShownCurve> ShownCurves(const responseview::ChartContent& content)
{
    std::vector<ShownCurve> curves;
    if (content.curve.empty())
        return curves;
    curves.push_back({content.curveName, QStringLiteral("predicted"), &content.curve, false});
    if (content.asDrawn)
        curves.push_back({content.asDrawnName, QStringLiteral("as-drawn"), &*content.asDrawn, false});
    if (content.overlay)
        curves.push_back({content.overlayName, QStringLiteral("simulated"), &*content.overlay, true});
    if (content.reference)
        curves.push_back({content.referenceName, QStringLiteral("reference"), &*content.reference, false});
    return curves;
}

QStringList CurveFilePaths(const QString& path, const std::vector<ShownCurve>& curves)
{
    const QFileInfo file(path);
    const QString base = file.completeBaseName();
    QStringList paths;
    for (const ShownCurve& c : curves)
        paths << file.dir().filePath(base + QLatin1Char('-') + c.tag + QLatin1Char('.') + file.suffix());
    return paths;
}

QString WriteCurveFiles(const QString& path, const std::vector<ShownCurve>& curves, const QString& design)
{
    const bool csv = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    if (!csv && QFileInfo(path).suffix().compare(QLatin1String("s2p"), Qt::CaseInsensitive) != 0)
        return QObject::tr("%1 does not end in .csv or .s2p.").arg(QDir::toNativeSeparators(path));
    const QStringList paths = CurveFilePaths(path, curves);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const ShownCurve& c = curves[i];
        const std::vector<std::string> comments{design.toStdString(), "Curve: " + c.name.toStdString()};
        try {
            const std::string text = csv        ? response::CsvText(*c.curve)
                                     : c.solved ? response::PassiveTouchstoneText(*c.curve, comments)
                                                : response::TouchstoneText(*c.curve, comments);
            system::WriteOutputFile(paths[static_cast<int>(i)].toStdString(), text);
        } catch (const system::OutputFileError& error) {
            return platform::SaveErrorText(error.what());  // names the file already
        } catch (const std::exception& error) {
            return QObject::tr("%1 was not written: %2.")
                .arg(QDir::toNativeSeparators(paths[static_cast<int>(i)]), QString::fromStdString(error.what()));
        }
    }
    return {};
}

}  // namespace farrowick::designer
