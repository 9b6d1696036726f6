// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TResizeKit.h"

#include "platform/TLabel.h"
#include "platform/TPanel.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace farrowick::platform {

namespace {

// Scales a tree of widgets from stored reference geometry whenever the client widget changes size.
// captureReference walks the tree once, converts positions and fonts from design density to screen
// density, and stores the result in references_. After that the event filter passes each resize of
// the client to rescale, which multiplies the stored values and never the current ones. Until the
// capture has run, rescale does nothing.
int RoundHalfUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

// A scaled coordinate or extent: a non-zero reference never collapses to 0.
int Scaled(int reference, double factor)
{
    const int value = RoundHalfUp(reference * factor);
    return value == 0 && reference != 0 ? 1 : value;
}

// Controls are placed in the client and in plain containers; the insides of
// composite widgets (a text box's viewport and scroll bars) lay themselves out.
bool HoldsControls(const QWidget* widget)
{
    // The exact type is compared for QWidget and QFrame because a cast would also accept their
    // subclasses: a QLabel is a QFrame, yet it is no container here. Subclasses of TPanel and
    // QGroupBox do count.
    const QMetaObject* type = widget->metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject
        || qobject_cast<const TPanel*>(widget) || qobject_cast<const QGroupBox*>(widget);
}

void SetPointSize(QWidget* widget, int pointSize)
{
    if (widget->font().pointSize() == pointSize)
        return;
    QFont font = widget->font();
    font.setPointSize(pointSize);
    widget->setFont(font);
}

}  // namespace

TResizeKit::TResizeKit(QWidget* client, QSize designSize, int designDpi)
    : QObject(client), client_(client), designSize_(designSize), designDpi_(designDpi)
{
    // The kit is a child of the client, so it is destroyed with the client and client_ stays valid
    // for as long as events arrive.
    client_->installEventFilter(this);
}

void TResizeKit::captureReference(int dpiX, int dpiY)
{
    dpiX_ = dpiX > 0 ? dpiX : client_->logicalDpiX();
    dpiY_ = dpiY > 0 ? dpiY : client_->logicalDpiY();
    const double kx = double(dpiX_) / designDpi_;
    const double ky = double(dpiY_) / designDpi_;

    const int windowPoints = client_->font().pointSize();
    // A font set in pixels reports a point size of -1; 0 then marks the window font as one to
    // leave alone. At 120 dpi, 8 points become 8 * 1.25 = 10.
    windowPointSize_ = windowPoints > 0 ? std::max(1, RoundHalfUp(windowPoints * kx)) : 0;
    if (windowPointSize_ > 0)
        SetPointSize(client_, windowPointSize_);

    // The current geometry is taken as the design, so this must run while the widgets still stand
    // at their design size.
    references_.clear();
    // Parents are handled before their children. Geometry is relative to the parent, so each level
    // is scaled independently.
    QList<QWidget*> pending{client_};
    while (!pending.isEmpty()) {
        QWidget* parent = pending.takeFirst();
        for (QObject* object : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (!widget || widget->isWindow())
                continue;
            const QRect design = widget->geometry();
            const QRect reference(Scaled(design.x(), kx), Scaled(design.y(), ky),
                                  Scaled(design.width(), kx), Scaled(design.height(), ky));
            int pointSize = 0;
            // A widget without a font of its own gets 0, and follows the client's font by
            // inheritance.
            if (widget->testAttribute(Qt::WA_SetFont) && widget->font().pointSize() > 0)
                pointSize = std::max(1, RoundHalfUp(widget->font().pointSize() * kx));
            widget->setGeometry(reference);
            if (pointSize > 0)
                SetPointSize(widget, pointSize);
            // Kept as placed: a spin button may have widened itself to its minimum.
            references_.append({widget, widget->geometry(), pointSize});
            if (HoldsControls(widget))
                pending.append(widget);
        }
    }
    captured_ = true;
}

void TResizeKit::rescale(QSize clientSize)
{
    if (!captured_ || clientSize.isEmpty())
        return;
    // The reference already contains the density, so it is divided out again: at 120 dpi a client
    // 974 wide gives 974 / 779 * 96 / 120, about 1.
    const double kx = double(clientSize.width()) / designSize_.width() * designDpi_ / dpiX_;
    const double ky = double(clientSize.height()) / designSize_.height() * designDpi_ / dpiY_;
    // Fonts follow the tighter direction, so stretching the window one way does not enlarge the
    // text.
    const double kf = std::min(kx, ky);

    QWidget* window = client_->window();
    // The earlier state is restored at the end, so a caller that had suspended updates keeps them
    // suspended.
    const bool updating = window->updatesEnabled();
    window->setUpdatesEnabled(false);

    if (windowPointSize_ > 0)
        SetPointSize(client_, std::max(1, RoundHalfUp(windowPointSize_ * kf)));

    for (const Reference& reference : std::as_const(references_)) {
        QWidget* widget = reference.widget;
        // The QPointer turns null when a control is deleted after the capture.
        if (!widget)
            continue;
        const QRect& r = reference.geometry;
        widget->setGeometry(Scaled(r.x(), kx), Scaled(r.y(), ky), Scaled(r.width(), kx),
                            Scaled(r.height(), ky));
        if (reference.pointSize > 0)
            SetPointSize(widget, std::max(1, static_cast<int>(reference.pointSize * kf)));
        // A label sized to its text stays so, whatever size the pass gave it.
        if (auto* label = qobject_cast<TLabel*>(widget); label && label->autoSize())
            label->fitToText();
    }

    window->setUpdatesEnabled(updating);
}

bool TResizeKit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize && !client_->window()->isMinimized())
        rescale(static_cast<QResizeEvent*>(event)->size());
    return QObject::eventFilter(watched, event);
}

}  // namespace farrowick::platform
