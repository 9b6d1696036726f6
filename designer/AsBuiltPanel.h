// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "builtfilter/Drift.h"
#include "builtfilter/Power.h"
#include "builtfilter/Tolerance.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"

class QComboBox;
class QLabel;
class QTimer;

namespace farrowick::designer {

// "As built": what the filter on show will do once cut, as a panel of
// figures beside the response: the yield of 1000 filters cut to +-0.05 mm
// with and without tuning, the drift of an aluminium box with brass rods,
// and the power before the air breaks down. All three run on a worker,
// debounced; a change stops the run on the worker and starts it again.
class AsBuiltPanel : public QWidget {
    Q_OBJECT

public:
    explicit AsBuiltPanel(QWidget* parent = nullptr);
    ~AsBuiltPanel() override;

    // The filter to show, or none (the panel says why not).
    void setFilter(const poles::PoleDesign& design, const geometry::FilterGeometry& geometry);
    void clearFilter(const QString& why);

    // What is on show (tests): the figures' text, and whether a run is out.
    QString figuresText() const;
    bool running() const { return running_; }

signals:
    // A run has given all its figures.
    void finished();

private:
    struct Results {
        std::optional<builtfilter::PowerResult> power;
        std::optional<builtfilter::DriftResult> drift;
        std::optional<builtfilter::ToleranceResult> tolerance;
        long double requiredReturnLossDb = 0;
        QString problem;
    };
    void start();
    void take(int generation, Results results, bool last);
    void showResults();

    QLabel* text_ = nullptr;
    QComboBox* chart_ = nullptr;  // which of the three charts is drawn
    class FigureView* figures_ = nullptr;
    QTimer* delay_ = nullptr;
    QThreadPool worker_;
    std::optional<poles::PoleDesign> design_;
    std::optional<geometry::FilterGeometry> geometry_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    int generation_ = 0;
    bool running_ = false;
    Results results_;
};

}  // namespace farrowick::designer
