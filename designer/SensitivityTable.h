// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "correction/Sensitivity.h"

class QLabel;
class QTableWidget;
class QTimer;

namespace farrowick::designer {

// How far a builder's 0.1 mm on each dimension moves the filter on show:
// the centre and the worst return loss with each dimension alone cut long
// and short, as the calculator's correction prints them. Worked out on a
// worker, debounced; a result for a filter no longer on show is dropped.
class SensitivityTable : public QWidget {
    Q_OBJECT

public:
    explicit SensitivityTable(char decimalSeparator, QWidget* parent = nullptr);
    ~SensitivityTable() override;

    void setFilter(const poles::PoleDesign& design, const correction::Dimensions& dimensions,
                   const asdrawn::Calibration& calibration);
    void clearFilter(const QString& why);

    // What is on show (tests).
    QTableWidget* table() const { return table_; }
    QString stateText() const;
    const std::optional<correction::SensitivityTable>& result() const { return result_; }

signals:
    void finished();

private:
    void start();
    void take(int generation, std::optional<correction::SensitivityTable> result, const QString& problem);
    void showResult();

    char separator_;
    QLabel* state_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTimer* delay_ = nullptr;
    QThreadPool worker_;
    struct Filter {
        poles::PoleDesign design;
        correction::Dimensions dimensions;
        asdrawn::Calibration calibration;
    };
    std::optional<Filter> filter_;
    std::shared_ptr<std::atomic<int>> latest_ = std::make_shared<std::atomic<int>>(0);
    int generation_ = 0;
    std::optional<correction::SensitivityTable> result_;
};

}  // namespace farrowick::designer
