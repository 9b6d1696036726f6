// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TSpinButton.h"

#include "platform/HandlerDispatch.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <qdrawutil.h>

namespace farrowick::platform {

namespace {

// Draws and runs a two-part spin button, and describes it to assistive tools as a group of two
// push buttons. A mouse press records the half in pressed_ and starts the timer; timer ticks and
// the release both go through click, which runs the handler and deals with its error. pointerOver_
// decides whether the half looks sunken and whether a tick counts. Painting, mouse hits and the
// accessible rectangles all take their geometry from halfRect, so they agree on where each half
// lies.
constexpr int kFirstDelayMs = 400;
constexpr int kRepeatMs = 100;
constexpr int kMinimumWidth = 15;
constexpr int kArrowWidth = 9;
constexpr int kArrowHeight = 6;

// One half, offered to assistive tools as a push button of its own.
class SpinHalfAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SpinHalfAccessible(TSpinButton* spin, TSpinButton::Half half) : spin_(spin), half_(half) {}

    // An assistive tool may hold this interface longer than the widget lives. spin_ is then null,
    // which is why the methods below test it before use.
    bool isValid() const override { return spin_ != nullptr; }
    // A half is only a region of the widget and has no QObject to offer.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return spin_ ? spin_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return spin_ ? QAccessible::queryAccessibleInterface(spin_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!spin_ || t != QAccessible::Name)
            return {};
        return half_ == TSpinButton::Half::Up ? spin_->upName() : spin_->downName();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!spin_)
            return {};
        const QRect local = spin_->halfRect(half_);
        // Assistive tools work in screen coordinates, while halfRect gives widget coordinates.
        return QRect(spin_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!spin_) {
            s.invalid = true;
            return s;
        }
        s.invisible = !spin_->isVisible();
        s.disabled = !spin_->isEnabled();
        // Stays set while the button is held and the pointer has left the half, although the half
        // is then painted raised.
        s.pressed = spin_->pressedHalf() == half_;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The action interface is a second base class, so the cast is needed to adjust the pointer
        // before it is passed on as void*.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (!spin_ || name != pressAction() || !spin_->isEnabled())
            return;
        // Runs the handler once, without going through the pressed state or the repeat timer.
        RunHandler(half_ == TSpinButton::Half::Up ? spin_->onUpClick : spin_->onDownClick);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TSpinButton> spin_;
    TSpinButton::Half half_;
};

// Presents the widget as a group with child 0 for the upper half and child 1 for the lower. The
// children are made when first asked for and then kept by their id, so a tool gets the same object
// each time.
class SpinButtonAccessible : public QAccessibleWidget {
public:
    explicit SpinButtonAccessible(TSpinButton* spin) : QAccessibleWidget(spin, QAccessible::Grouping) {}

    ~SpinButtonAccessible() override
    {
        // The halves are registered with Qt's accessibility cache and not deleted by it along with
        // this parent, so they are released here; an id of 0 means the half was never made.
        for (QAccessible::Id id : halves_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return 2; }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index > 1)
            return nullptr;
        if (halves_[index])
            return QAccessible::accessibleInterface(halves_[index]);
        auto* half = new SpinHalfAccessible(static_cast<TSpinButton*>(widget()),
                                            index == 0 ? TSpinButton::Half::Up : TSpinButton::Half::Down);
        // Registering hands the object to Qt's cache; the id is what later calls use to find it
        // again.
        halves_[index] = QAccessible::registerAccessibleInterface(half);
        return half;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compares pointers, which works because child returns the registered object and not a new
        // one per call.
        for (int i = 0; i < 2; ++i)
            if (halves_[i] && QAccessible::accessibleInterface(halves_[i]) == child)
                return i;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The lower half wins on the shared pixel row, as it does for the mouse.
        for (int i = 1; i >= 0; --i) {
            QAccessibleInterface* half = child(i);
            if (half && half->rect().contains(x, y))
                return half;
        }
        return nullptr;
    }

private:
    // Mutable because child is const in Qt's interface, yet fills this in on first use.
    mutable QAccessible::Id halves_[2] = {0, 0};
};

QAccessibleInterface* SpinButtonAccessibleFactory(const QString& className, QObject* object)
{
    // A null result tells Qt that this factory does not serve the class, so it can go on to
    // others.
    if (className != QLatin1String(TSpinButton::staticMetaObject.className()))
        return nullptr;
    if (auto* spin = qobject_cast<TSpinButton*>(object))
        return new SpinButtonAccessible(spin);
    return nullptr;
}

void DrawArrow(QPainter& painter, const QRect& area, bool up, bool sunken)
{
    // Centres the cell in the half: at a width of 15 it starts (15 - 9) / 2 = 3 pixels in. A
    // sunken arrow moves one pixel right and down with the pressed face.
    const int left = area.left() + (area.width() - kArrowWidth) / 2 + (sunken ? 1 : 0);
    const int top = area.top() + (area.height() - kArrowHeight) / 2 + (sunken ? 1 : 0);
    // Rows of 9, 7, 5, 3, 1 pixels under a one-pixel margin row: a 9 x 6 cell.
    for (int row = 0; row < kArrowHeight - 1; ++row) {
        const int width = kArrowWidth - 2 * row;
        // Row 0 is the widest. An up arrow starts at the bottom row, top + 5, and narrows upwards
        // to top + 1; a down arrow starts at top and narrows down to top + 4. The unused row is
        // thus beyond the tip.
        const int y = up ? top + kArrowHeight - 1 - row : top + row;
        painter.fillRect(QRect(left + row, y, width, 1), Qt::black);
    }
}

}  // namespace

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once per process, so further spin buttons do not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(SpinButtonAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;

    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(kMinimumWidth);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TSpinButton::repeat);
}

void TSpinButton::setHalfNames(const QString& upName, const QString& downName)
{
    upName_ = upName;
    downName_ = downName;
}

QRect TSpinButton::halfRect(Half half) const
{
    const int upperHeight = height() / 2;
    switch (half) {
    case Half::Up: return QRect(0, 0, width(), upperHeight);
    case Half::Down: {
        // At a height of 25 the upper half covers rows 0 to 11 and the lower rows 11 to 24. At a
        // height of 1 the upper half is empty and the lower one takes the single row.
        const int top = upperHeight > 0 ? upperHeight - 1 : 0;
        return QRect(0, top, width(), height() - top);
    }
    case Half::None: break;
    }
    return {};
}

TSpinButton::Half TSpinButton::halfAt(const QPoint& pos) const
{
    // The lower half lies on top of the upper one where they overlap.
    if (halfRect(Half::Down).contains(pos))
        return Half::Down;
    if (halfRect(Half::Up).contains(pos))
        return Half::Up;
    return Half::None;
}

std::function<void()>& TSpinButton::handlerFor(Half half)
{
    // None would yield the down handler, so callers must pass a real half; repeat and
    // mouseReleaseEvent check this before click.
    return half == Half::Up ? onUpClick : onDownClick;
}

void TSpinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QBrush face = palette().brush(QPalette::Button);
    // The lower half is painted second, so the shared row shows the half that halfAt picks there.
    for (Half half : {Half::Up, Half::Down}) {
        const QRect r = halfRect(half);
        if (r.isEmpty())
            continue;
        const bool sunken = pressed_ == half && pointerOver_;
        qDrawWinButton(&painter, r, palette(), sunken, &face);
        painter.save();
        // Keeps the arrow off the button's two-pixel edge when the half is smaller than the arrow.
        painter.setClipRect(r.adjusted(2, 2, -2, -2));
        DrawArrow(painter, r, half == Half::Up, sunken);
        painter.restore();
    }
}

void TSpinButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Testing pressed_ keeps a second press from restarting the delay or switching halves in the
    // middle of a hold.
    if (event->button() != Qt::LeftButton || pressed_ != Half::None || !isEnabled())
        return;
    const Half half = halfAt(event->position().toPoint());
    if (half == Half::None)
        return;
    pressed_ = half;
    pointerOver_ = true;
    // The press itself runs no handler: a short click counts on release, a long one from the first
    // tick.
    timer_.start(kFirstDelayMs);
    update();
}

void TSpinButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (pressed_ == Half::None)
        return;
    // Tested against the pressed half alone, so sliding onto the other half counts as leaving. The
    // timer keeps running meanwhile, and clicks resume at the next tick after the pointer returns.
    const bool over = halfRect(pressed_).contains(event->position().toPoint());
    if (over == pointerOver_)
        return;
    pointerOver_ = over;
    update();
}

void TSpinButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || pressed_ == Half::None)
        return;
    // Copied first because stop resets pressed_. Stopping before the click means the handler runs
    // with the repeat already off.
    const Half half = pressed_;
    const bool over = halfRect(half).contains(event->position().toPoint());
    stop();
    if (over)
        click(half);
}

void TSpinButton::repeat()
{
    // Replaces the first delay after the first tick. With a quick handler, a hold of 650 ms clicks
    // at 400, 500 and 600 ms and once more on release, four in all.
    timer_.setInterval(kRepeatMs);
    if (pressed_ != Half::None && pointerOver_)
        click(pressed_);
}

void TSpinButton::click(Half half)
{
    // The error comes back as a value, which leaves room to end the press before it is reported.
    std::exception_ptr error = CallHandler(handlerFor(half));
    if (!error)
        return;
    // The report runs a modal loop; the repeat must not go on under it.
    stop();
    ReportError(error);
}

void TSpinButton::stop()
{
    timer_.stop();
    pressed_ = Half::None;
    pointerOver_ = false;
    update();
}

}  // namespace farrowick::platform
