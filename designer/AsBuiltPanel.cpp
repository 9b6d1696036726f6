// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/AsBuiltPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "numbers/FixedText.h"
#include "responseview/FigureChart.h"

namespace farrowick::designer {

// The panel's charts, drawn by the figure chart routine.
class FigureView : public QWidget {
public:
    explicit FigureView(QWidget* parent) : QWidget(parent) { setMinimumSize(160, 150); }
    void setContent(responseview::FigureChartContent content)
    {
        content_ = std::move(content);
        update();
    }
    // Only this panel of the content where the room is short; all where it is not.
    void setChosen(int panel)
    {
        chosen_ = panel;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        responseview::FigureChartContent shown = content_;
        if (chosen_ >= 0 && static_cast<std::size_t>(chosen_) < shown.panels.size())
            shown.panels = {shown.panels[static_cast<std::size_t>(chosen_)]};
        responseview::DrawFigureChart(painter, rect(), shown);
    }

private:
    responseview::FigureChartContent content_;
    int chosen_ = 0;
};

namespace {

QString Number(long double value, int decimals)
{
    return QString::fromStdString(FixedText(value, decimals));
}

builtfilter::Metal MetalNamed(const char* name)
{
    return *builtfilter::FindMetal(name);
}

}  // namespace

AsBuiltPanel::AsBuiltPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AsBuiltPanel"));
    setAccessibleName(tr("As built"));
    auto* heading = new QLabel(tr("<b>As built</b>"), this);
    heading->setAccessibleName(tr("As built"));
    text_ = new QLabel(this);
    text_->setAccessibleName(tr("What the built filter will do"));
    text_->setObjectName(QStringLiteral("AsBuiltFigures"));
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figures_ = new FigureView(this);
    figures_->setObjectName(QStringLiteral("AsBuiltCharts"));
    figures_->setAccessibleName(tr("As-built charts"));
    chart_ = new QComboBox(this);
    chart_->setObjectName(QStringLiteral("AsBuiltChart"));
    chart_->setAccessibleName(tr("As-built chart"));
    chart_->addItems({tr("Tolerance: centre as cut"), tr("Drift: centre against temperature"),
                      tr("Power: open-end voltage at 1 W")});
    // Its longest item must not widen the window.
    chart_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    chart_->setMinimumContentsLength(12);
    connect(chart_, &QComboBox::currentIndexChanged, this, [this] { showResults(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addWidget(text_);
    layout->addWidget(chart_);
    layout->addWidget(figures_, 1);
    delay_ = new QTimer(this);
    delay_->setSingleShot(true);
    delay_->setInterval(250);
    connect(delay_, &QTimer::timeout, this, &AsBuiltPanel::start);
    worker_.setMaxThreadCount(1);
    clearFilter(tr("no filter yet"));
}

AsBuiltPanel::~AsBuiltPanel()
{
    stop_->store(true);
    worker_.clear();
    worker_.waitForDone();
}

void AsBuiltPanel::setFilter(const poles::PoleDesign& design, const geometry::FilterGeometry& geometry)
{
    design_ = design;
    geometry_ = geometry;
    stop_->store(true);  // the run out now is of another filter
    ++generation_;
    results_ = {};
    running_ = true;
    text_->setText(tr("Working out the built filter\u2026"));
    figures_->setContent({});
    delay_->start();
}

void AsBuiltPanel::clearFilter(const QString& why)
{
    design_.reset();
    geometry_.reset();
    stop_->store(true);
    ++generation_;
    delay_->stop();
    running_ = false;
    results_ = {};
    text_->setText(tr("Nothing to build: %1.").arg(why));
    figures_->setContent({});
}

void AsBuiltPanel::start()
{
    if (!design_ || !geometry_)
        return;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    const int generation = generation_;
    worker_.start([this, generation, stop = stop_, design = *design_, geometry = *geometry_] {
        const auto post = [&](Results r, bool last) {
            QMetaObject::invokeMethod(
                this, [this, generation, r = std::move(r), last] { take(generation, r, last); }, Qt::QueuedConnection);
        };
        Results r;
        // Each figure for itself: a filter with no band at one temperature still has its power.
        const auto attempt = [&r](auto&& run) {
            try {
                run();
            } catch (const builtfilter::ToleranceStopped&) {
                throw;
            } catch (const std::exception& error) {
                r.problem += (r.problem.isEmpty() ? QString() : QStringLiteral("; ")) + QString::fromStdString(error.what());
            }
        };
        try {
            attempt([&] {
                builtfilter::PowerOptions power;
                power.box = MetalNamed("aluminium");
                power.rods = MetalNamed("copper");
                r.power = builtfilter::RunPower(design, geometry, power);
            });
            attempt([&] {
                builtfilter::DriftOptions drift;
                drift.box = MetalNamed("aluminium");
                drift.rods = MetalNamed("brass");
                drift.screws = drift.rods;
                drift.temperatures = 41;
                r.drift = builtfilter::RunDrift(design, geometry, drift);
            });
            post(r, false);
            attempt([&] {
                builtfilter::ToleranceOptions tolerance;
                tolerance.stop = stop.get();
                tolerance.requiredReturnLossDb = std::max(0.0L, builtfilter::PrototypeWorstReturnLossDb(design) - 2);
                r.requiredReturnLossDb = tolerance.requiredReturnLossDb;
                r.tolerance = builtfilter::RunTolerance(design, geometry, tolerance);
            });
        } catch (const builtfilter::ToleranceStopped&) {
            return;  // a newer filter is on its way
        }
        post(std::move(r), true);
    });
}

void AsBuiltPanel::take(int generation, Results results, bool last)
{
    if (generation != generation_)
        return;
    results_ = std::move(results);
    running_ = !last;
    showResults();
    if (last)
        emit finished();
}

QString AsBuiltPanel::figuresText() const
{
    return text_->text();
}

void AsBuiltPanel::showResults()
{
    QStringList lines;
    responseview::FigureChartContent content;
    content.panels.resize(3);  // in the chart choice's order; an empty one draws nothing
    if (const auto& t = results_.tolerance) {
        lines << tr("Cut to \u00b10.05 mm: %1 % reach %2 dB return loss after tuning, %3 % without; centre spread %4 MHz.")
                     .arg(Number(100 * t->yieldAfter, 1), Number(results_.requiredReturnLossDb, 1),
                          Number(100 * t->yieldBefore, 1), Number(t->centreSpreadMHz, 3));
        std::vector<double> centres;
        for (const builtfilter::ToleranceSample& s : t->all)
            if (s.laidOut && s.cut.centreMHz)
                centres.push_back(static_cast<double>(*s.cut.centreMHz));
        content.panels[0] = {tr("Centre of 1000 filters as cut (MHz)"), tr("filters"),
                             {{QString(), responseview::Histogram(centres, 30), responseview::SeriesStyle::Bars}},
                             {}};
    } else if (running_) {
        lines << tr("Cutting 1000 filters to \u00b10.05 mm\u2026");
    }
    if (const auto& d = results_.drift) {
        lines << tr("Aluminium box, brass rods: %1 ppm/K, %2 MHz from \u221230 to +70 \u00b0C.")
                     .arg(Number(d->ppmPerK, 1), Number(d->driftMHz, 3));
        responseview::FigureSeries centre{QString(), {}, responseview::SeriesStyle::Line};
        for (const builtfilter::DriftRow& row : d->rows)
            if (row.figures.centreMHz)
                centre.points.emplace_back(static_cast<double>(row.temperatureC), static_cast<double>(*row.figures.centreMHz));
        content.panels[1] = {tr("Temperature (\u00b0C)"), tr("centre MHz"), {centre}, {}};
    }
    if (const auto& p = results_.power) {
        const QString binds = p->continuousLimit == builtfilter::PowerLimit::Heating ? tr("the heat binds")
                                                                                     : tr("breakdown binds");
        lines << tr("Power: %1 W continuous (%2), %3 W peak envelope; breakdown worst at %4 MHz.")
                     .arg(Number(p->maxPowerW, 0), binds, Number(p->maxPeakPowerW, 0),
                          Number(p->worstFrequencyMHz, 3));
        responseview::FigurePanel volts{tr("Frequency (MHz)"), tr("V at 1 W"), {}, {}};
        for (std::size_t r = 0; r < p->rods.size(); ++r) {
            responseview::FigureSeries v{QString(), {}, responseview::SeriesStyle::Line};
            for (std::size_t k = 0; k < p->frequenciesMHz.size(); ++k)
                v.points.emplace_back(p->frequenciesMHz[k], p->voltagesV[k][r]);
            volts.series.push_back(std::move(v));
        }
        content.panels[2] = std::move(volts);
    }
    if (!results_.problem.isEmpty())
        lines << tr("The built filter cannot be worked out: %1.").arg(results_.problem);
    text_->setText(lines.join(QLatin1Char('\n')));
    figures_->setChosen(chart_->currentIndex());
    figures_->setContent(std::move(content));
}

}  // namespace farrowick::designer
