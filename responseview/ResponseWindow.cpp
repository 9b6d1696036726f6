// SPDX-License-Identifier: GPL-3.0-or-later
#include "responseview/ResponseWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "design/DesignComputation.h"
#include "poles/PoleDesign.h"
#include "response/DesignResponse.h"
#include "response/ResponseModel.h"
#include "system/OutputFile.h"

namespace farrowick::responseview {
namespace {

using namespace farrowick::response;

struct MetalEntry {
    const char* label;
    const char* name;  // as FindConductor knows it
};

constexpr MetalEntry kMetals[] = {
    {"Copper", "copper"},
    {"Brass", "brass"},
    {"Aluminium", "aluminium"},
    {"Silver-plated", "silver"},
    {"Perfect conductor (no loss)", "pec"},
};

const char* const kFigureNames[] = {
    "Unloaded Q", "Centre of -3 dB band", "-3 dB edges", "-40 dB edges",
    "Insertion loss", "Worst return loss", "Return loss span", "Group delay",
    "As drawn: centre", "As drawn: -3 dB edges", "As drawn: insertion loss",
    "As drawn: worst return loss (central 80 %)", "As drawn: reflection zeros",
};

QString Fixed(long double value, int decimals, char separator)
{
    return QString::fromStdString(FixedText(value, decimals, separator));
}

QString Number(const std::optional<long double>& value, int decimals, const QString& unit, char separator)
{
    if (!value)
        return QStringLiteral("-");
    return Fixed(*value, decimals, separator) + QLatin1Char(' ') + unit;
}

QString Edges(const std::optional<long double>& lower, const std::optional<long double>& upper, char separator)
{
    const QString low = lower ? Fixed(*lower, 3, separator) : QStringLiteral("below the range");
    const QString high = upper ? Fixed(*upper, 3, separator) : QStringLiteral("above the range");
    return low + QStringLiteral(" ... ") + high + QStringLiteral(" MHz");
}

QString ZerosText(const std::vector<asdrawn::AsDrawnFigures::Zero>& zeros, char separator)
{
    QStringList texts;
    for (const asdrawn::AsDrawnFigures::Zero& zero : zeros)
        texts << QString::fromStdString(FixedText(zero.frequencyMHz, 2, separator));
    return texts.isEmpty() ? QObject::tr("none") : texts.join(QStringLiteral(", ")) + QStringLiteral(" MHz");
}

// The figures' column: room for the widest name beside the widest value
// any design gives.
int SideWidth(const QFormLayout& form, const QFontMetrics& metrics)
{
    int names = 0;
    for (const char* name : kFigureNames)
        names = std::max(names, metrics.horizontalAdvance(QObject::tr(name) + QLatin1Char(':')));
    int values = 0;
    for (const QString& widest :
         {QStringLiteral("below the range ... 99999.999 MHz"), QStringLiteral("99999.999 ... 99999.999 MHz"),
          QStringLiteral("99.99 dB, ") + QString::fromLatin1(ReturnLossSpanName(ReturnLossSpan::ReflectionZeros)),
          QStringLiteral("99.99 dB, ") + QString::fromLatin1(ReturnLossSpanName(ReturnLossSpan::CentralBand))})
        values = std::max(values, metrics.horizontalAdvance(widest));
    const int spacing = form.horizontalSpacing() >= 0 ? form.horizontalSpacing() : metrics.averageCharWidth();
    return names + spacing + values + 2 * metrics.averageCharWidth();
}

// The chart keeps its span and markers per design by this name.
QString ChartDesignName(const poles::PoleDesign& design)
{
    const poles::PoleInputs& in = design.inputs;
    return ChartView::DesignName({in.centreFrequency, in.bandwidth, in.boxDepth, design.rodDiameter});
}

}  // namespace

ResponseWindow::ResponseWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Predicted Response - Farrowick"));
    chart_ = new ChartView(this);
    metal_ = new QComboBox(this);
    for (const MetalEntry& metal : kMetals)
        metal_->addItem(tr(metal.label), QString::fromLatin1(metal.name));
    showAsDrawn_ = new QCheckBox(tr("Show the filter as drawn"), this);
    showAsDrawn_->setChecked(true);
    status_ = new QLabel(this);
    status_->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Metal:"), metal_);
    form->addRow(QString(), showAsDrawn_);
    for (const char* name : kFigureNames) {
        auto* value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);  // a long list of zeros wraps rather than widen the window
        form->addRow(tr(name) + QLatin1Char(':'), value);
        figures_.emplace_back(QString::fromLatin1(name), value);
    }
    auto* note = new QLabel(
        tr("Coupled-resonator model of the design's couplings and external Q. Unloaded Q of a round rod "
           "between the covers by Wheeler's incremental-inductance rule (Proc. IRE 30, 1942, pp. 412-424) "
           "for smooth metal and covers of unlimited width, with the loss of the wall it is shorted to; side "
           "and end walls and neighbouring rods are left out, so a real box reaches less. Band edges: half "
           "power and 40 dB below the highest |\u2060S21|. "
           "As drawn: the layout's rods as coupled lines (cross-section by the method of moments), open ends "
           "with their fringing capacitance, the tap wires into 50 ohm."),
        this);
    note->setWordWrap(true);
    // No maximum width: the box layout reckons a wrapped label's height at
    // the column's width, and a narrower note took the figures' room.

    saveChart_ = new QPushButton(tr("Save Chart…"), this);
    saveCsv_ = new QPushButton(tr("Save CSV…"), this);
    saveTouchstone_ = new QPushButton(tr("Save Touchstone…"), this);
    auto* close = new QPushButton(tr("Close"), this);

    auto* sidePanel = new QWidget(this);
    auto* side = new QVBoxLayout(sidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addLayout(form);
    side->addWidget(status_);
    side->addWidget(note);
    side->addStretch(1);
    // As wide as its widest figure can be, whatever is on show: a width
    // that followed the texts moved the chart at every change of design.
    sidePanel->setFixedWidth(SideWidth(*form, fontMetrics()));
    auto* top = new QHBoxLayout;
    top->addWidget(chart_, 1);
    top->addWidget(sidePanel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveChart_);
    buttons->addWidget(saveCsv_);
    buttons->addWidget(saveTouchstone_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(metal_, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
    connect(showAsDrawn_, &QCheckBox::toggled, this, [this] { recompute(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    connect(saveChart_, &QPushButton::clicked, this, [this] {
        askAndSave(tr("Save Chart"),
                   {{tr("PNG image (*.png)"), QStringLiteral("png")},
                    {tr("SVG drawing (*.svg)"), QStringLiteral("svg")},
                    {tr("PDF document (*.pdf)"), QStringLiteral("pdf")}},
                   QStringLiteral("response-chart"), &ResponseWindow::saveChart);
    });
    connect(saveCsv_, &QPushButton::clicked, this, [this] {
        askAndSave(tr("Save CSV"), {{tr("CSV file (*.csv)"), QStringLiteral("csv")}}, QStringLiteral("response"),
                   &ResponseWindow::saveCsv);
    });
    connect(saveTouchstone_, &QPushButton::clicked, this, [this] {
        askAndSave(tr("Save Touchstone"), {{tr("Touchstone two-port (*.s2p)"), QStringLiteral("s2p")}},
                   QStringLiteral("response"), &ResponseWindow::saveTouchstone);
    });
    showFigures();
}

void ResponseWindow::setDesign(const poles::PoleDesign& design)
{
    design_ = design;
    haveDesign_ = true;
    recompute();
}

void ResponseWindow::setDecimalSeparator(char separator)
{
    if (separator == separator_)
        return;
    separator_ = separator;
    recompute();
}

void ResponseWindow::setSimulated(const poles::PoleDesign& design, response::SParameterCurve curve, const QString& metal)
{
    simulatedInputs_ = design.inputs;
    simulated_ = std::move(curve);
    simulatedMetal_ = metal;
    const int index = metal_->findData(metal);
    if (index >= 0 && index != metal_->currentIndex())
        metal_->setCurrentIndex(index);  // recomputes
    else
        recompute();
}

QString ResponseWindow::statusText() const
{
    return status_->isVisibleTo(this) ? status_->text() : QString();
}

QString ResponseWindow::DefaultMetal()
{
    return QString::fromLatin1(kMetals[0].name);
}

void ResponseWindow::recomputeAsDrawn(const Conductor& conductor)
{
    asDrawnCurve_.reset();
    asDrawnFigures_.reset();
    asDrawnProblem_.clear();
    asDrawnBandBeside_ = 0;
    if (!showAsDrawn_->isChecked() || !report_)
        return;
    try {
        const asdrawn::AsDrawnModel model(geometry::BuildGeometry(design_), conductor.conductivity);
        const FrequencyRange span = DefaultRange(design_);
        asDrawnCurve_ = asdrawn::SampleCurve(model, span);
        asDrawnFigures_ = asdrawn::FiguresOf(model, design_, *asDrawnCurve_);
        if (!asDrawnFigures_->figures.centreMHz)
            findAsDrawnBand(model, design_, span);
    } catch (const std::exception& error) {
        asDrawnCurve_.reset();
        asDrawnProblem_ = tr("Not drawable: %1.").arg(QString::fromStdString(error.what()));
    }
}

// Rods far from their quarter wave put the band off the design's span: the
// sweep reaches it too, at the same density, and its figures are read there,
// so that they say where it is and the chart can be moved onto it.
void ResponseWindow::findAsDrawnBand(const asdrawn::AsDrawnModel& model, const poles::PoleDesign& drawn,
                                     const FrequencyRange& span)
{
    std::optional<asdrawn::BandOffSpan> band = asdrawn::SweepToBand(model, drawn, span);
    if (!band)
        return;
    asDrawnCurve_ = std::move(band->curve);
    asDrawnFigures_ = std::move(band->figures);
    asDrawnBandBeside_ = band->beside;
}

void ResponseWindow::recompute()
{
    report_.reset();
    QString problem;
    if (!haveDesign_) {
        problem = tr("No design yet.");
    } else if (!(design_.inputs.centreFrequency > kLowestFrequency)) {
        problem = tr("No design: the frequency is too small.");
    } else if (!design_.validity.HasDimensions()) {
        const std::vector<std::string>& why = design_.validity.reasons;
        problem = tr("No response: %1.").arg(QString::fromStdString(why.empty() ? std::string() : why.front()));
    } else {
        const std::optional<Conductor> conductor = FindConductor(metal_->currentData().toString().toStdString());
        try {
            const ResponseModel model = ModelOf(design_, *conductor);
            ResponseReport report;
            report.design = design_;
            report.conductor = conductor->name;
            report.curve = SampleCurve(model, DefaultRange(design_));
            report.figures = FiguresOf(model, report.curve);
            report_ = std::move(report);
        } catch (const std::exception& error) {
            problem = tr("No response: %1.").arg(QString::fromStdString(error.what()));
        }
        recomputeAsDrawn(*conductor);
    }

    ChartContent content;
    if (report_) {
        content.curve = report_->curve;
        content.asDrawn = asDrawnCurve_;
        content.title = tr("%1 MHz ±%2 MHz, %3")
                            .arg(Fixed(design_.inputs.centreFrequency, 3, separator_),
                                 Fixed(design_.inputs.bandwidth, 3, separator_), metal_->currentText());
        const poles::BandEdge band = poles::HalfPowerBand(design_);
        content.lower3dBMHz = band.lowMHz;
        content.upper3dBMHz = band.highMHz;
        content.lower40dBMHz = report_->figures.lower40dBMHz;
        content.upper40dBMHz = report_->figures.upper40dBMHz;
        if (simulated_ && simulatedInputs_ == design_.inputs) {
            if (metal_->currentData().toString() == simulatedMetal_) {
                content.overlay = simulated_;
            } else {
                const int index = metal_->findData(simulatedMetal_);
                problem = tr("The field solver's curve is for %1: choose that metal to see it beside the prediction.")
                              .arg(index >= 0 ? metal_->itemText(index) : simulatedMetal_);
            }
        }
    }
    if (asDrawnBandBeside_ != 0 && asDrawnFigures_ && asDrawnFigures_->figures.centreMHz) {
        const QString where = Number(asDrawnFigures_->figures.centreMHz, 3, tr("MHz"), separator_);
        problem += (problem.isEmpty() ? QString() : QStringLiteral(" ")) +
                   (asDrawnBandBeside_ < 0 ? tr("The filter as drawn passes at %1, below the chart's span: "
                                                "End shows it, or zoom out or drag.")
                                           : tr("The filter as drawn passes at %1, above the chart's span: "
                                                "End shows it, or zoom out or drag."))
                       .arg(where);
    }
    chart_->setContent(std::move(content), haveDesign_ ? ChartDesignName(design_) : QString());
    status_->setText(problem);
    status_->setVisible(!problem.isEmpty());
    showFigures();
}

void ResponseWindow::showFigures()
{
    const bool have = report_.has_value();
    const ResponseFigures figures = have ? report_->figures : ResponseFigures{};
    const ResponseFigures drawn = asDrawnFigures_ ? asDrawnFigures_->figures : ResponseFigures{};
    for (auto& [name, label] : figures_) {
        QString text = QStringLiteral("-");
        if (have) {
            if (name == QLatin1String("Unloaded Q"))
                text = figures.unloadedQ && std::isinf(*figures.unloadedQ)
                           ? tr("infinite")
                           : Number(figures.unloadedQ, 0, QString(), separator_).trimmed();
            else if (name == QLatin1String("Centre of -3 dB band"))
                text = Number(figures.centreMHz, 3, QStringLiteral("MHz"), separator_);
            else if (name == QLatin1String("-3 dB edges"))
                text = Edges(figures.lower3dBMHz, figures.upper3dBMHz, separator_);
            else if (name == QLatin1String("-40 dB edges"))
                text = Edges(figures.lower40dBMHz, figures.upper40dBMHz, separator_);
            else if (name == QLatin1String("Insertion loss"))
                text = Number(figures.insertionLossDb, 3, QStringLiteral("dB"), separator_);
            // The span on a row of its own, as the calculator prints it: on
            // one line the two made the window too wide for its chart.
            else if (name == QLatin1String("Worst return loss"))
                text = Number(figures.worstReturnLossDb, 2, QStringLiteral("dB"), separator_) +
                       (figures.returnLossSpan ? QStringLiteral(", ") +
                                                     QString::fromLatin1(ReturnLossSpanName(*figures.returnLossSpan))
                                               : QString());
            else if (name == QLatin1String("Return loss span"))
                text = figures.returnLossSpan ? Edges(figures.returnLossFromMHz, figures.returnLossToMHz, separator_)
                                              : QStringLiteral("-");
            else if (name == QLatin1String("Group delay"))
                text = Number(figures.groupDelayNs, 2, QStringLiteral("ns"), separator_);
            else if (!asDrawnFigures_)
                text = name.startsWith(QLatin1String("As drawn: centre")) && !asDrawnProblem_.isEmpty()
                           ? asDrawnProblem_
                           : QStringLiteral("-");
            else if (name == QLatin1String("As drawn: centre"))
                text = Number(drawn.centreMHz, 3, QStringLiteral("MHz"), separator_);
            else if (name == QLatin1String("As drawn: -3 dB edges"))
                text = Edges(drawn.lower3dBMHz, drawn.upper3dBMHz, separator_);
            else if (name == QLatin1String("As drawn: insertion loss"))
                text = Number(drawn.insertionLossDb, 3, QStringLiteral("dB"), separator_);
            else if (name == QLatin1String("As drawn: worst return loss (central 80 %)"))
                text = Number(asDrawnFigures_->worstReturnLossCentralDb, 2, QStringLiteral("dB"), separator_);
            else if (name == QLatin1String("As drawn: reflection zeros"))
                text = ZerosText(asDrawnFigures_->reflectionZeros, separator_);
        }
        label->setText(text);
    }
    saveChart_->setEnabled(have);
    saveCsv_->setEnabled(have);
    saveTouchstone_->setEnabled(have);
}

QString ResponseWindow::figureText(const QString& name) const
{
    for (const auto& [figure, label] : figures_) {
        if (figure == name)
            return label->text();
    }
    return {};
}

bool ResponseWindow::saveChart(const QString& path)
{
    try {
        SaveResponseChart(path, chart_->content());
    } catch (const std::runtime_error& error) {
        QMessageBox::warning(this, windowTitle(), platform::SaveErrorText(error.what()));
        return false;
    }
    return true;
}

bool ResponseWindow::saveCsv(const QString& path)
{
    if (!report_)
        return false;
    try {
        system::WriteOutputFile(QFile::encodeName(path).toStdString(), CsvText(report_->curve));
    } catch (const std::runtime_error& error) {
        QMessageBox::warning(this, windowTitle(), platform::SaveErrorText(error.what()));
        return false;
    }
    return true;
}

bool ResponseWindow::saveTouchstone(const QString& path)
{
    if (!report_)
        return false;
    try {
        system::WriteOutputFile(QFile::encodeName(path).toStdString(), TouchstoneText(report_->curve, DescribeReport(*report_)));
    } catch (const std::runtime_error& error) {
        QMessageBox::warning(this, windowTitle(), platform::SaveErrorText(error.what()));
        return false;
    }
    return true;
}

void ResponseWindow::askAndSave(const QString& title, const QList<platform::SaveFileType>& types,
                                const QString& stem, bool (ResponseWindow::*save)(const QString&))
{
    const QString name = QStringLiteral("%1-%2MHz.%3")
                             .arg(stem)
                             .arg(static_cast<double>(design_.inputs.centreFrequency), 0, 'f', 3)
                             .arg(types.constFirst().suffix);
    const QString path = platform::AskSavePath(this, title, name, types);
    if (!path.isEmpty())
        (this->*save)(path);
}

}  // namespace farrowick::responseview
