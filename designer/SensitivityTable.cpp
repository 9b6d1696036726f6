// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/SensitivityTable.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "numbers/NumberText.h"

namespace farrowick::designer {
namespace {

// Works out, off the GUI thread, how small cutting errors move a filter's response, and shows the
// figures in a table. setFilter stores a copy of the filter and restarts a delay; when that runs
// out, start hands the copy to a one-thread pool, and the outcome returns through a queued call to
// take, which fills the table or shows the failure. A generation number, raised whenever the
// filter changes or is cleared, ties this together: the worker tests it through a shared atomic
// before calculating, and take tests it again before showing anything.
QString Fixed(long double value, int decimals, char sep)
{
    return QString::fromStdString(FormatFixed(value, 18, decimals, sep));
}

// "+0.412", "-0.398", "0.000".
QString Signed(long double value, int decimals, char sep)
{
    // The sign is chosen after formatting, so a value that shows as zero gets none: -0.0004 at
    // three decimals gives "0.000", not "-0.000".
    const QString text = Fixed(std::abs(value), decimals, sep);
    return text == Fixed(0, decimals, sep) ? text : (value > 0 ? QStringLiteral("+") : QStringLiteral("-")) + text;
}

}  // namespace

SensitivityTable::SensitivityTable(char decimalSeparator, QWidget* parent)
    : QWidget(parent), separator_(decimalSeparator)
{
    setObjectName(QStringLiteral("Sensitivity"));
    setAccessibleName(tr("Sensitivity"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("SensitivityState"));
    state_->setWordWrap(true);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The same constant goes to the calculation in start, so the headings name the step that was
    // really used.
    const QString step = Fixed(correction::kToleranceMm, 1, separator_);
    table_ = new QTableWidget(0, 5, this);
    table_->setObjectName(QStringLiteral("SensitivityTable"));
    table_->setAccessibleName(tr("Sensitivity to the builder's tolerance"));
    table_->setHorizontalHeaderLabels({tr("Dimension"), tr("Centre MHz\n+%1 mm").arg(step),
                                       tr("Centre MHz\n-%1 mm").arg(step), tr("Worst RL dB\n+%1 mm").arg(step),
                                       tr("Worst RL dB\n-%1 mm").arg(step)});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);
    table_->setAlternatingRowColors(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the call for the whole header, which would otherwise set column 0 back to
    // Stretch.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(state_);
    layout->addWidget(table_, 1);
    delay_ = new QTimer(this);
    delay_->setSingleShot(true);
    delay_->setInterval(300);
    connect(delay_, &QTimer::timeout, this, &SensitivityTable::start);
    worker_.setMaxThreadCount(1);
    // Comes last because it uses the label, the table and the timer made above.
    clearFilter(tr("no filter yet"));
}

SensitivityTable::~SensitivityTable()
{
    // Generations only grow from 0, so -1 matches no job and one that has yet to make its check
    // returns at once. The wait is needed because a running job still uses `this` to post its
    // result.
    latest_->store(-1);
    worker_.clear();
    worker_.waitForDone();
}

void SensitivityTable::setFilter(const poles::PoleDesign& design, const correction::Dimensions& dimensions,
                                 const asdrawn::Calibration& calibration)
{
    // Returning here leaves the delay and the generation alone, so repeated calls with one filter
    // don't postpone its result. A failure message also stays until the filter changes or is
    // cleared.
    if (filter_ && filter_->dimensions == dimensions && filter_->calibration == calibration &&
        filter_->design.inputs == design.inputs)
        return;  // the same filter: its result stands or is on its way
    filter_ = Filter{design, dimensions, calibration};
    latest_->store(++generation_);
    result_.reset();
    state_->setText(tr("Working out the sensitivity\u2026"));
    table_->setRowCount(0);
    // Starting a running timer begins its 300 ms afresh, so a quick run of changes ends in one
    // calculation.
    delay_->start();
}

void SensitivityTable::clearFilter(const QString& why)
{
    // With no stored filter, setting the same one again later counts as new and is calculated.
    filter_.reset();
    latest_->store(++generation_);
    result_.reset();
    delay_->stop();
    state_->setText(tr("No sensitivity: %1.").arg(why));
    table_->setRowCount(0);
}

void SensitivityTable::start()
{
    if (!filter_)
        return;
    const int generation = generation_;
    // The job gets copies of the filter and of the shared pointer, so it never reads members that
    // the GUI thread may be changing.
    worker_.start([this, generation, latest = latest_, filter = *filter_] {
        if (latest->load() != generation)
            return;  // another filter since
        std::optional<correction::SensitivityTable> result;
        QString problem;
        try {
            result = correction::SensitivityOf(filter.design, filter.dimensions, correction::kToleranceMm,
                                               filter.calibration);
        } catch (const std::exception& error) {
            problem = QString::fromStdString(error.what());
        }
        // Widgets may only be touched on their own thread, so the result goes through this
        // widget's event queue.
        QMetaObject::invokeMethod(
            this, [this, generation, result = std::move(result), problem] { take(generation, result, problem); },
            Qt::QueuedConnection);
    });
}

void SensitivityTable::take(int generation, std::optional<correction::SensitivityTable> result,
                            const QString& problem)
{
    // The filter may have changed while the job ran or its call waited in the queue. A dropped
    // result emits no finished().
    if (generation != generation_)
        return;
    result_ = std::move(result);
    if (!result_)
        state_->setText(tr("No sensitivity: %1.").arg(problem));
    else
        showResult();
    emit finished();
}

void SensitivityTable::showResult()
{
    const correction::SensitivityTable& s = *result_;
    state_->setText(tr("Each dimension alone cut %1 mm long or short (centre %2 MHz, worst return loss %3 dB "
                       "in F \u00b1 0.8 B).")
                        .arg(Fixed(s.stepMm, 1, separator_), Fixed(s.centreMHz, 3, separator_),
                             Fixed(s.worstReturnLossDb, 2, separator_)));
    table_->setRowCount(static_cast<int>(s.rows.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const correction::Sensitivity& r = s.rows[static_cast<std::size_t>(row)];
        const QString cells[] = {QString::fromStdString(r.dimension), Signed(r.centreShiftPlusMHz, 3, separator_),
                                 Signed(r.centreShiftMinusMHz, 3, separator_),
                                 Fixed(r.worstReturnLossPlusDb, 1, separator_),
                                 Fixed(r.worstReturnLossMinusDb, 1, separator_)};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setTextAlignment(Qt::AlignVCenter | (column == 0 ? Qt::AlignLeft : Qt::AlignRight));
            // The table takes ownership of the item.
            table_->setItem(row, column, item);
        }
    }
}

QString SensitivityTable::stateText() const
{
    return state_->text();
}

}  // namespace farrowick::designer
