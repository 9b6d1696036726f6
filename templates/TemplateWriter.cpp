// SPDX-License-Identifier: GPL-3.0-or-later
#include "templates/TemplateWriter.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "templates/SheetPainter.h"

namespace farrowick::templates {
namespace {

constexpr int kPdfResolution = 1200;
// 254 dots per inch makes one SVG pixel 0.1 mm, so sizes in mm come out exact.
constexpr int kSvgResolution = 254;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QPageLayout PageLayoutOf(const Sheet& sheet, Paper paper)
{
    const QPageSize size(paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4);
    const auto orientation = sheet.width > sheet.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0));
}

std::string Reason(const QFileDevice& file)
{
    return file.errorString().toStdString();
}

// Opens a save file beside the target, so the rename stays on one file system.
void Open(QSaveFile& file, const std::string& path)
{
    if (!file.open(QIODevice::WriteOnly))
        throw TemplateError("Cannot write " + path + ": " + Reason(file));
}

void Commit(QSaveFile& file, const std::string& path)
{
    if (!file.commit())
        throw TemplateError("Cannot write " + path + ": " + Reason(file));
}

}  // namespace

void WritePdf(const std::string& path, const SheetPlan& plan)
{
    QSaveFile file(Q(path));
    Open(file, path);
    {
        QPdfWriter writer(&file);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Farrowick %1").arg(Q(plan.options.version)));
        writer.setTitle(QStringLiteral("Drilling templates"));
        writer.setPageLayout(PageLayoutOf(plan.sheets.front(), plan.options.paper));
        QPainter painter;
        if (!painter.begin(&writer))
            throw TemplateError("Cannot write " + path + ": the PDF could not be started");
        const double scale = kPdfResolution / 25.4 / kUnitsPerMm;
        for (std::size_t i = 0; i < plan.sheets.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(PageLayoutOf(plan.sheets[i], plan.options.paper));
                writer.newPage();
            }
            painter.save();
            painter.scale(scale, scale);
            PaintSheet(painter, plan, i);
            painter.restore();
        }
        painter.end();
    }
    Commit(file, path);
}

void WriteSvg(const std::string& path, const SheetPlan& plan)
{
    QSaveFile file(Q(path));
    Open(file, path);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setResolution(kSvgResolution);
        generator.setSize(QSize(static_cast<int>(std::lround(plan.canvasWidth * 10)),
                                static_cast<int>(std::lround(plan.canvasHeight * 10))));
        generator.setViewBox(QRectF(0, 0, plan.canvasWidth * kUnitsPerMm, plan.canvasHeight * kUnitsPerMm));
        generator.setTitle(QStringLiteral("Drilling templates"));
        generator.setDescription(QStringLiteral("Farrowick %1").arg(Q(plan.options.version)));
        QPainter painter;
        if (!painter.begin(&generator))
            throw TemplateError("Cannot write " + path + ": the SVG could not be started");
        for (std::size_t i = 0; i < plan.sheets.size(); ++i) {
            painter.save();
            painter.translate(0, plan.sheetTops[i] * kUnitsPerMm);
            PaintSheet(painter, plan, i);
            painter.restore();
        }
        painter.end();
    }
    Commit(file, path);
}

namespace {

void WritePlan(const std::string& path, Format format, const SheetPlan& plan)
{
    switch (format) {
    case Format::Pdf: WritePdf(path, plan); break;
    case Format::Svg: WriteSvg(path, plan); break;
    case Format::Dxf: WriteDxf(path, plan); break;
    }
}

}  // namespace

void WriteTemplates(const std::string& path, Format format, const FilterDesign& design,
                    const TemplateOptions& options)
{
    WritePlan(path, format, PlanSheets(design, options, format == Format::Svg ? Layout::Canvas : Layout::Pages));
}

void WriteTemplates(const std::string& path, Format format, const poles::PoleDesign& design,
                    const TemplateOptions& options)
{
    WritePlan(path, format, PlanSheets(design, options, format == Format::Svg ? Layout::Canvas : Layout::Pages));
}

}  // namespace farrowick::templates
