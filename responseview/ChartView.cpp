// SPDX-License-Identifier: GPL-3.0-or-later
#include "responseview/ChartView.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace farrowick::responseview {
namespace {

// How far in the span may go: a two-thousandth of the design's band and
// skirts is a few kHz at 435 MHz, below any sample spacing worth reading.
constexpr long double kDeepestZoom = 2000;
constexpr double kHighestDb = 20;
constexpr double kLowestDb = -200;
constexpr double kNarrowestLevels = 0.05;  // dB, a Chebyshev ripple's tenth
constexpr double kWheelStep = 1.25;        // one notch of the wheel
constexpr double kKeyPan = 0.1;            // of the span, an arrow key
constexpr double kDragStart = 4;           // px before a press becomes a drag
constexpr std::size_t kKeptDesigns = 32;

bool Same(const FrequencySpan& a, const FrequencySpan& b)
{
    const long double tolerance = (b.toMHz - b.fromMHz) * 1e-9L;
    return std::fabs(a.fromMHz - b.fromMHz) <= tolerance && std::fabs(a.toMHz - b.toMHz) <= tolerance;
}

// The span moved or cut back to lie within `bounds`, and no narrower than
// `narrowest`.
FrequencySpan Bounded(FrequencySpan span, const FrequencySpan& bounds, long double narrowest)
{
    const long double width = std::max(span.toMHz - span.fromMHz, narrowest);
    if (width >= bounds.toMHz - bounds.fromMHz)
        return bounds;
    // Against an end, that end exactly.
    if (span.fromMHz <= bounds.fromMHz)
        return {bounds.fromMHz, bounds.fromMHz + width};
    if (span.fromMHz + width >= bounds.toMHz)
        return {bounds.toMHz - width, bounds.toMHz};
    return {span.fromMHz, span.fromMHz + width};
}

LevelSpan Bounded(LevelSpan levels)
{
    const double height = std::clamp(levels.topDb - levels.bottomDb, kNarrowestLevels, kHighestDb - kLowestDb);
    const double middle = (levels.topDb + levels.bottomDb) / 2;
    levels.bottomDb = std::clamp(middle - height / 2, kLowestDb, kHighestDb - height);
    levels.topDb = levels.bottomDb + height;
    return levels;
}

}  // namespace

QString ChartView::DesignName(std::initializer_list<long double> values)
{
    QStringList parts;
    for (const long double value : values)
        parts << QString::number(static_cast<double>(value), 'g', 17);
    return parts.join(QLatin1Char(' '));
}

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(560, 340);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(tr("Wheel: zoom (Ctrl: the levels); drag: move; double-click or Home: the design's band; "
                  "click: a marker; click a legend entry: its curve off or on; right-click: more"));
}

void ChartView::setContent(ChartContent content, const QString& design)
{
    content.view.hidden = content_.view.hidden;
    content.view.frequency = content_.view.frequency;
    content.view.level = content_.view.level;
    content.view.markersMHz = content_.view.markersMHz;
    content_ = std::move(content);
    if (design != design_) {
        keep();
        design_ = design;
        restore(design);
    }
    if (content_.view.frequency)
        setSpan(*content_.view.frequency);
    update();
}

ChartLayout ChartView::layout() const
{
    return LayoutChart(QRectF(rect()), content_);
}

void ChartView::keep()
{
    std::erase_if(kept_, [this](const Kept& kept) { return kept.design == design_; });
    kept_.push_front({design_, content_.view.frequency, content_.view.level, content_.view.markersMHz});
    if (kept_.size() > kKeptDesigns)
        kept_.pop_back();
}

void ChartView::restore(const QString& design)
{
    const auto kept = std::find_if(kept_.begin(), kept_.end(), [&design](const Kept& k) { return k.design == design; });
    content_.view.frequency = kept != kept_.end() ? kept->frequency : std::nullopt;
    content_.view.level = kept != kept_.end() ? kept->level : std::nullopt;
    content_.view.markersMHz = kept != kept_.end() ? kept->markersMHz : std::vector<long double>{};
}

void ChartView::setSpan(FrequencySpan span)
{
    const FrequencySpan home = HomeSpan(content_);
    span = Bounded(span, FullSpan(content_), (home.toMHz - home.fromMHz) / kDeepestZoom);
    // The design's own band is no choice to keep: a design whose band moves
    // follows it.
    if (Same(span, home))
        content_.view.frequency.reset();
    else
        content_.view.frequency = span;
}

void ChartView::setLevels(LevelSpan levels)
{
    levels = Bounded(levels);
    if (levels.topDb == ChartLayout::kTopDb && levels.bottomDb == ChartLayout::kBottomDb)
        content_.view.level.reset();
    else
        content_.view.level = levels;
}

void ChartView::changed()
{
    update();
    emit viewChanged();
}

void ChartView::zoom(double factor, std::optional<QPointF> about, bool levels)
{
    const ChartLayout now = layout();
    const QPointF pivot = about.value_or(now.plot.center());
    if (levels) {
        const double at = now.LevelAt(pivot.y());
        setLevels({at + (now.topDb - at) / factor, at - (at - now.bottomDb) / factor});
    } else {
        const long double at = now.FrequencyAt(pivot.x());
        setSpan({at - (at - now.fromMHz) / factor, at + (now.toMHz - at) / factor});
    }
    changed();
}

void ChartView::pan(double share)
{
    const ChartLayout now = layout();
    const long double shift = (now.toMHz - now.fromMHz) * share;
    setSpan({now.fromMHz + shift, now.toMHz + shift});
    changed();
}

void ChartView::resetView()
{
    content_.view.frequency.reset();
    content_.view.level.reset();
    changed();
}

void ChartView::showAll()
{
    setSpan(FullSpan(content_));
    content_.view.level.reset();
    changed();
}

void ChartView::toggleTrace(Trace trace)
{
    const auto index = static_cast<std::size_t>(trace);
    content_.view.hidden[index] = !content_.view.hidden[index];
    changed();
}

void ChartView::addMarker(long double frequencyMHz)
{
    std::vector<long double>& markers = content_.view.markersMHz;
    if (markers.size() == kMaxMarkers)
        markers.erase(markers.begin());
    markers.push_back(frequencyMHz);
    changed();
}

void ChartView::clearMarkers()
{
    content_.view.markersMHz.clear();
    changed();
}

QStringList ChartView::readout() const
{
    if (!cursor_ || content_.curve.size() < 2)
        return {};
    const ChartLayout now = layout();
    if (!now.plot.contains(*cursor_))
        return {};
    return ReadoutLines(content_, now.FrequencyAt(cursor_->x()));
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawResponseChart(painter, QRectF(rect()), content_, CurveDetail::Screen);
    paintReadout(painter, layout());
}

// A hairline at the cursor and the readings beside it, turned to the other
// side where the plot ends.
void ChartView::paintReadout(QPainter& painter, const ChartLayout& now) const
{
    const QStringList lines = readout();
    if (lines.isEmpty())
        return;
    painter.setPen(QPen(palette().color(QPalette::Mid), 0, Qt::DotLine));
    painter.drawLine(QLineF(cursor_->x(), now.plot.top(), cursor_->x(), now.plot.bottom()));
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    double width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const QSizeF size(width + 10, metrics.height() * static_cast<double>(lines.size()) + 6);
    QPointF at = *cursor_ + QPointF(12, 12);
    if (at.x() + size.width() > now.plot.right())
        at.setX(std::max(1.0, cursor_->x() - 12 - size.width()));
    if (at.y() + size.height() > now.plot.bottom())
        at.setY(std::max(now.plot.top(), cursor_->y() - 12 - size.height()));
    const QRectF box(at, size);
    painter.fillRect(box, QColor(255, 255, 240, 235));
    painter.setPen(QColor(40, 40, 40));
    painter.drawRect(box);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(box.left() + 5, box.top() + 3 + metrics.ascent() + static_cast<double>(i) * metrics.height()),
                         lines[i]);
}

void ChartView::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0 || !layout().plot.contains(event->position())) {
        event->ignore();
        return;
    }
    zoom(std::pow(kWheelStep, notches), event->position(), event->modifiers().testFlag(Qt::ControlModifier));
    event->accept();
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressedAt_ = event->position();
    pressedView_ = content_.view;
    dragged_ = false;
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    cursor_ = event->position();
    const ChartLayout now = layout();
    setCursor(now.plot.contains(*cursor_) ? Qt::CrossCursor : Qt::ArrowCursor);
    if (pressedAt_ && (event->buttons() & Qt::LeftButton)) {
        const QPointF moved = *cursor_ - *pressedAt_;
        dragged_ = dragged_ || moved.manhattanLength() > kDragStart;
        if (dragged_) {
            // From the span at the press, so that the drag holds the curve under the cursor.
            ChartContent pressed = content_;
            pressed.view = pressedView_;
            const ChartLayout start = LayoutChart(QRectF(rect()), pressed);
            const long double shift = -(start.toMHz - start.fromMHz) * static_cast<long double>(moved.x() / start.plot.width());
            setSpan({start.fromMHz + shift, start.toMHz + shift});
            if (pressedView_.level) {
                const double rise = (start.topDb - start.bottomDb) * moved.y() / start.plot.height();
                setLevels({start.topDb + rise, start.bottomDb + rise});
            }
            emit viewChanged();
        }
    }
    update();
}

void ChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedAt_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF at = *pressedAt_;
    pressedAt_.reset();
    if (dragged_)
        return;
    if (const std::optional<Trace> trace = LegendTraceAt(QRectF(rect()), content_, at)) {
        toggleTrace(*trace);
        return;
    }
    const ChartLayout now = layout();
    if (!now.plot.contains(at))
        return;
    // A click on a marker takes it away; anywhere else sets one.
    std::vector<long double>& markers = content_.view.markersMHz;
    const auto near = std::find_if(markers.begin(), markers.end(), [&now, &at](long double f) {
        return std::fabs(now.XOf(f) - at.x()) <= kDragStart;
    });
    if (near != markers.end()) {
        markers.erase(near);
        changed();
    } else {
        addMarker(now.FrequencyAt(at.x()));
    }
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !layout().plot.contains(event->position())) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The double-click's first click set or took away a marker: undone.
    content_.view.markersMHz = pressedView_.markersMHz;
    resetView();
}

void ChartView::leaveEvent(QEvent*)
{
    cursor_.reset();
    update();
}

void ChartView::keyPressEvent(QKeyEvent* event)
{
    const bool levels = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(kWheelStep, std::nullopt, levels);
        break;
    case Qt::Key_Minus:
        zoom(1 / kWheelStep, std::nullopt, levels);
        break;
    case Qt::Key_Left:
        pan(-kKeyPan);
        break;
    case Qt::Key_Right:
        pan(kKeyPan);
        break;
    case Qt::Key_Home:
    case Qt::Key_0:
        resetView();
        break;
    case Qt::Key_End:
        showAll();
        break;
    case Qt::Key_Delete:
        clearMarkers();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

QMenu* ChartView::menu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Zoom &In"), QKeySequence(Qt::Key_Plus), this, [this] { zoom(kWheelStep); });
    menu->addAction(tr("Zoom &Out"), QKeySequence(Qt::Key_Minus), this, [this] { zoom(1 / kWheelStep); });
    menu->addAction(tr("&Reset Zoom"), QKeySequence(Qt::Key_Home), this, &ChartView::resetView);
    menu->addAction(tr("Show &All Curves"), QKeySequence(Qt::Key_End), this, &ChartView::showAll);
    QAction* clear = menu->addAction(tr("&Clear Markers"), QKeySequence(Qt::Key_Delete), this, &ChartView::clearMarkers);
    clear->setEnabled(!content_.view.markersMHz.empty());
    menu->addSeparator();
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        const auto trace = static_cast<Trace>(i);
        if (content_.CurveOf(trace) == nullptr)
            continue;
        QAction* shown = menu->addAction(content_.NameOf(trace), this, [this, trace] { toggleTrace(trace); });
        shown->setCheckable(true);
        shown->setChecked(!content_.view.hidden[i]);
    }
    return menu;
}

void ChartView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens over the chart's centre.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? rect().center() : event->pos();
    menu()->popup(mapToGlobal(at));
    event->accept();
}

}  // namespace farrowick::responseview
