// SPDX-License-Identifier: GPL-3.0-or-later
#include "templates/TemplateWriter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "system/OutputFile.h"
#include "system/PaintWhole.h"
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

// Every format is made whole in memory and reaches the disk through the one
// writer, so a failed write leaves the old file as it was.
void Save(const std::string& path, std::string_view bytes)
{
    try {
        system::WriteOutputFile(path, bytes);
    } catch (const system::OutputFileError& error) {
        throw TemplateError(error.what());
    }
}

void Save(const std::string& path, const QByteArray& bytes)
{
    Save(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The drawing takes a while; a target that cannot be written is refused first.
void CheckTarget(const std::string& path)
{
    if (const std::optional<std::string> problem = system::OutputFileProblem(path))
        throw TemplateError(*problem);
}

}  // namespace

QByteArray PdfFile(const SheetPlan& plan)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto writer = std::make_unique<QPdfWriter>(&buffer);
    writer->setResolution(kPdfResolution);
    writer->setCreator(QStringLiteral("Farrowick %1").arg(Q(plan.options.version)));
    writer->setTitle(QStringLiteral("Drilling templates"));
    writer->setPageLayout(PageLayoutOf(plan.sheets.front(), plan.options.paper));
    const bool drawn = system::PaintWhole<QPainter>(std::move(writer), [&](QPdfWriter& pdf, QPainter& painter) {
        const double scale = kPdfResolution / 25.4 / kUnitsPerMm;
        for (std::size_t i = 0; i < plan.sheets.size(); ++i) {
            if (i > 0) {
                pdf.setPageLayout(PageLayoutOf(plan.sheets[i], plan.options.paper));
                pdf.newPage();
            }
            painter.save();
            painter.scale(scale, scale);
            PaintSheet(painter, plan, i);
            painter.restore();
        }
    });
    if (!drawn)
        throw TemplateError("the PDF could not be drawn");
    return bytes;
}

QByteArray SvgFile(const SheetPlan& plan)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto generator = std::make_unique<QSvgGenerator>();
    generator->setOutputDevice(&buffer);
    generator->setResolution(kSvgResolution);
    generator->setSize(QSize(static_cast<int>(std::lround(plan.canvasWidth * 10)),
                             static_cast<int>(std::lround(plan.canvasHeight * 10))));
    generator->setViewBox(QRectF(0, 0, plan.canvasWidth * kUnitsPerMm, plan.canvasHeight * kUnitsPerMm));
    generator->setTitle(QStringLiteral("Drilling templates"));
    generator->setDescription(QStringLiteral("Farrowick %1").arg(Q(plan.options.version)));
    const bool drawn = system::PaintWhole<QPainter>(std::move(generator), [&](QSvgGenerator&, QPainter& painter) {
        for (std::size_t i = 0; i < plan.sheets.size(); ++i) {
            painter.save();
            painter.translate(0, plan.sheetTops[i] * kUnitsPerMm);
            PaintSheet(painter, plan, i);
            painter.restore();
        }
    });
    if (!drawn)
        throw TemplateError("the SVG could not be drawn");
    return bytes;
}

void WritePdf(const std::string& path, const SheetPlan& plan)
{
    CheckTarget(path);
    Save(path, PdfFile(plan));
}

void WriteSvg(const std::string& path, const SheetPlan& plan)
{
    CheckTarget(path);
    Save(path, SvgFile(plan));
}

void WriteDxf(const std::string& path, const SheetPlan& plan)
{
    CheckTarget(path);
    Save(path, DxfFile(plan));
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

// Pages only for PDF: the SVG is one drawing as large as it needs, and a DXF has no paper.
void WriteTemplates(const std::string& path, Format format, const poles::PoleDesign& design,
                    const TemplateOptions& options)
{
    WritePlan(path, format, PlanSheets(design, options, format == Format::Pdf ? Layout::Pages : Layout::Canvas));
}

}  // namespace farrowick::templates
