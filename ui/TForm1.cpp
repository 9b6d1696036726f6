// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TForm1.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <array>
#include <stdexcept>

#include "design/DesignInputs.h"
#include "platform/DecimalSeparator.h"
#include "platform/Fonts.h"
#include "platform/HandlerDispatch.h"
#include "platform/TLabel.h"
#include "platform/TPBNumEdit.h"
#include "platform/TPanel.h"
#include "platform/TResizeKit.h"
#include "platform/TSpinButton.h"
#include "ui/WindowPrinter.h"
#include "ui/Form1Controls.h"

namespace farrowick {

using platform::RunHandler;

namespace {

// The client area without the menu bar. Scaling is measured against this size, so it must agree
// with the positions in the form.
constexpr QSize kDesignClient{779, 545};
constexpr QPoint kDesignPosition{327, 141};

QColor ToQColor(VerdictColour colour)
{
    const Rgb rgb = ColourRgb(colour);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>())
{
    ui_->setupUi(this);
    platform::MatchDesignWidths(this);
    setWindowTitle(QStringLiteral("Tolvane Farrowick"));
    // PNG pictures: they need no image plugin beyond Qt's own.
    setWindowIcon(QIcon(QStringLiteral(":/farrowick-32.png")));
    ui_->BitBtn1->setIcon(QIcon(QStringLiteral(":/close-door.png")));

    // The design size is the client area below the menu bar.
    move(kDesignPosition);
    resize(kDesignClient.width(), kDesignClient.height() + menuBar()->sizeHint().height());
    ui_->centralwidget->resize(kDesignClient);
    ui_->Memo1->hide();

    resizeKit_ = std::make_unique<platform::TResizeKit>(ui_->centralwidget);
    resizeKit_->captureReference();

    for (const ResultField field : kPublishOrder)
        resultFields_[static_cast<std::size_t>(field)] =
            ui_->centralwidget->findChild<QWidget*>(QString::fromLatin1(FieldName(field).data()));

    readDecimalSeparator();
    followPaletteInEntry();
    connectHandlers();
}

// Defined here and not in the header, because destroying the unique_ptr members needs their
// complete types.
TForm1::~TForm1() = default;

QWidget* TForm1::clientArea() const
{
    return ui_->centralwidget;
}

void TForm1::connectHandlers()
{
    ui_->PBNumEdit1->onChange = [this] { PBNumEdit1Change(); };

    // In the order of kSpinButtons, which says what each pair changes.
    struct Spin {
        platform::TSpinButton* button;
        void (TForm1::*up)();
        void (TForm1::*down)();
    };
    // Paired with kSpinButtons by index, so both must keep the same order: a swapped row would
    // give a button the spoken name of another input. The size comes from that table, and a
    // missing row would leave null pointers.
    const std::array<Spin, kSpinButtons.size()> spins = {{
        {ui_->SpinButton1, &TForm1::SpinButton1UpClick, &TForm1::SpinButton1DownClick},
        {ui_->SpinButton2, &TForm1::SpinButton2UpClick, &TForm1::SpinButton2DownClick},
        {ui_->SpinButton3, &TForm1::SpinButton3UpClick, &TForm1::SpinButton3DownClick},
        {ui_->SpinButton4, &TForm1::SpinButton4UpClick, &TForm1::SpinButton4DownClick},
        {ui_->SpinButton5, &TForm1::SpinButton5UpClick, &TForm1::SpinButton5DownClick},
        {ui_->SpinButton6, &TForm1::SpinButton6UpClick, &TForm1::SpinButton6DownClick},
    }};
    for (std::size_t i = 0; i < spins.size(); ++i) {
        const Spin& spin = spins[i];
        // The member pointer is copied into the closure, since the array is gone when this
        // function returns.
        spin.button->onUpClick = [this, up = spin.up] { (this->*up)(); };
        spin.button->onDownClick = [this, down = spin.down] { (this->*down)(); };
        // Builds the spoken name of one half of the button from the input, the direction and the
        // step, in that order.
        auto name = [rule = kSpinButtons[i]](const char* direction) {
            return QString::fromUtf8(rule.inputName.data(), static_cast<int>(rule.inputName.size())) + u' ' +
                   QLatin1String(direction) + u' ' +
                   QString::fromUtf8(rule.stepText.data(), static_cast<int>(rule.stepText.size()));
        };
        spin.button->setHalfNames(name("up"), name("down"));
    }

    // Runs each slot through RunHandler, so that an exception is reported and does not escape into
    // the event loop. The lambda takes no arguments, which drops extras such as the checked state.
    auto bind = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bind(ui_->BitBtn1, &QPushButton::clicked, &TForm1::BitBtn1Click);
    bind(ui_->Exit1, &QAction::triggered, &TForm1::Exit1Click);
    bind(ui_->About1, &QAction::triggered, &TForm1::About1Click);
    bind(ui_->Help1, &QAction::triggered, &TForm1::Help1Click);
    bind(ui_->Print1, &QAction::triggered, &TForm1::Print1Click);
    bind(ui_->Panel22, &platform::TPanel::clicked, &TForm1::Panel22Click);

    // Esc presses the hidden Close button, except while the tips have the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (focusWidget() != ui_->Memo1)
            ui_->BitBtn1->animateClick();
    });

    // Enter and keypad Enter press the focused Close button as Space does,
    // though it is no default button.
    ui_->BitBtn1->installEventFilter(this);
    // Mouse events of a text edit arrive at its viewport, so a filter on the edit itself would not
    // see the clicks.
    ui_->Memo1->viewport()->installEventFilter(this);
    ui_->centralwidget->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->BitBtn1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries the keypad modifier, which is masked out so that both Enter keys
        // count as plain. Enter together with Shift, Ctrl or Alt is passed on.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            ui_->BitBtn1->animateClick();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ui_->Memo1->viewport())
            RunHandler([this] { Memo1Click(); });
        else if (watched == ui_->centralwidget)
            RunHandler([this] { FormClick(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::readDecimalSeparator()
{
    separator_ = platform::DecimalSeparatorOf(QLocale());  // the system's unless the application chose another
    ui_->PBNumEdit1->setDecimalSeparator(separator_);
}

// The entry's background is the button face and its text the window text of
// whatever scheme the desktop has: the form's fixed light face under a dark
// scheme's white text left the number unreadable.
void TForm1::followPaletteInEntry()
{
    QPalette entry = ui_->PBNumEdit1->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        entry.setColor(group, QPalette::Base, palette().color(group, QPalette::Button));
        entry.setColor(group, QPalette::Text, palette().color(group, QPalette::WindowText));
    }
    ui_->PBNumEdit1->setPalette(entry);
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        readDecimalSeparator();
    if (event->type() == QEvent::PaletteChange)
        followPaletteInEntry();
    if (event->type() == QEvent::WindowStateChange && !shown_ && isVisible() &&
        !(windowState() & Qt::WindowMinimized))
        runFirstShow();  // first restore after a minimised start
    QMainWindow::changeEvent(event);
}

// show() and its variants end up here. Only the first display in a state other than minimised
// takes the long way; hiding and showing again go straight to the base class.
void TForm1::setVisible(bool visible)
{
    if (!visible || shown_ || (windowState() & Qt::WindowMinimized)) {
        QMainWindow::setVisible(visible);
        return;
    }
    runFirstShow();
}

// Position restored while hidden, then displayed with the focus in the entry,
// then the one activation: all before the event loop paints anything.
void TForm1::runFirstShow()
{
    // Set before anything else, because showing the window can deliver state changes that lead
    // back to changeEvent, which would start the first show again.
    shown_ = true;
    RunHandler([this] { FormShow(); });
    QMainWindow::setVisible(true);
    applyPendingOuterWhenFramed();
    ui_->PBNumEdit1->setFocus(Qt::ActiveWindowFocusReason);
    activateWindow();
    activated_ = true;
    RunHandler([this] { FormActivate(); });
}

// FormClose runs before the window may go, and RunHandler returns false when it failed.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (!RunHandler([this] { FormClose(); })) {
        event->ignore();  // a failed save keeps the window open
        return;
    }
    event->accept();
}

// Runs FormDestroy at most once, however often it is called. The flag is set first, so a nested
// call returns at once.
void TForm1::Destroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    hide();
    RunHandler([this] { FormDestroy(); });
}

void TForm1::Recalculate()
{
    const Extended asked = design_.RodDiameter;
    farrowick::Recalculate(design_, *this);
    if (design_.RodDiameter != asked)
        fittedRod_ = FittedRod{asked, design_.RodDiameter};
    emit designRecalculated();
}

std::optional<long double> TForm1::rodDiameterAsked() const
{
    // A rod changed by hand since, or a box now deep enough for the rod asked
    // for, leaves nothing to tell.
    if (!fittedRod_ || design_.RodDiameter != fittedRod_->drawn || !(fittedRod_->asked > design_.BoxDepth))
        return std::nullopt;
    return static_cast<long double>(fittedRod_->asked);
}

void TForm1::ShowResult(ResultField field, const std::string& text)
{
    const QString qtext = QString::fromStdString(text);
    if (field == ResultField::PBNumEdit1) {
        ui_->PBNumEdit1->setEntryText(qtext);  // may recalculate, nested
        return;
    }
    // Both casts give null for a control that was not found, so such a field is skipped without an
    // error.
    QWidget* widget = resultFields_[static_cast<std::size_t>(field)];
    if (auto* panel = qobject_cast<platform::TPanel*>(widget))
        panel->setCaption(qtext);
    else if (auto* label = qobject_cast<platform::TLabel*>(widget))
        label->setCaption(qtext);
}

void TForm1::ShowVerdict(const Verdict& verdict)
{
    ui_->Panel25->setCaption(QString::fromUtf8(verdict.text.data(), static_cast<int>(verdict.text.size())));
    ui_->Panel25->setFontColor(ToQColor(verdict.colour));
    // An absent note colour means leave Label24 alone, as the guard for a low frequency does.
    if (verdict.noteColour)
        ui_->Label24->setFontColor(ToQColor(*verdict.noteColour));
}

void TForm1::PBNumEdit1Change()
{
    // If the text overflows, this throws and the recalculation is skipped, so the results on show
    // still belong to the stored frequency.
    ApplyFrequencyText(design_, ui_->PBNumEdit1->text().toStdString(), separator_);
    Recalculate();
}

void TForm1::Spin(int button, bool up)
{
    // Buttons count from 1 and the table from 0, so button must lie between 1 and
    // kSpinButtons.size(). The step is stored before the recalculation and stays stored if that
    // faults, so a step back starts from the new value.
    const SpinInput input = kSpinButtons[static_cast<std::size_t>(button - 1)].input;
    if (up)
        StepUp(design_, input);
    else
        StepDown(design_, input);
    Recalculate();
}

void TForm1::SpinButton1UpClick() { Spin(1, true); }
void TForm1::SpinButton1DownClick() { Spin(1, false); }
void TForm1::SpinButton2UpClick() { Spin(2, true); }
void TForm1::SpinButton2DownClick() { Spin(2, false); }
void TForm1::SpinButton3UpClick() { Spin(3, true); }
void TForm1::SpinButton3DownClick() { Spin(3, false); }
void TForm1::SpinButton4UpClick() { Spin(4, true); }
void TForm1::SpinButton4DownClick() { Spin(4, false); }
void TForm1::SpinButton5UpClick() { Spin(5, true); }
void TForm1::SpinButton5DownClick() { Spin(5, false); }
void TForm1::SpinButton6UpClick() { Spin(6, true); }
void TForm1::SpinButton6DownClick() { Spin(6, false); }

void TForm1::BitBtn1Click()
{
    // Goes through closeEvent, so FormClose runs and can still keep the window open, unlike
    // Exit1Click.
    close();
}

void TForm1::Exit1Click()
{
    // Ends the loop without a close request: FormClose does not run.
    QCoreApplication::exit(0);
}

void TForm1::Help1Click()
{
    ui_->Memo1->setVisible(!ui_->Memo1->isVisible());
}

void TForm1::Memo1Click()
{
    ui_->Memo1->hide();
}

void TForm1::FormClick()
{
    ui_->Memo1->hide();
}

QMargins TForm1::frameMargins() const
{
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // QRect's right and bottom are inclusive on both rectangles, so the differences are the exact
    // border widths. They are all 0 while the window has no frame.
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// A visible window whose frame equals its client area counts as not framed yet. Under a window
// manager that draws no borders, this stays false.
bool TForm1::framed() const
{
    return isVisible() && frameGeometry() != geometry();
}

QRect TForm1::outerGeometry() const
{
    // A maximised frame fills the screen's work area, but the margins Qt
    // keeps can be those of the normal frame (openbox drops the borders of a
    // maximised window and Qt goes on adding them): they would reach past it.
    if (isMaximized() && screen() != nullptr)
        return frameGeometry().intersected(screen()->availableGeometry());
    return frameGeometry();
}

// move() takes the position of the frame, so no margins are needed. Before the frame exists, the
// outer rectangle is also remembered, to be applied again once the borders are known.
void TForm1::setOuterLeft(int left)
{
    move(left, frameGeometry().top());
    if (!framed())
        pendingOuter_ = outerGeometry();
}

void TForm1::setOuterTop(int top)
{
    move(frameGeometry().left(), top);
    if (!framed())
        pendingOuter_ = outerGeometry();
}

void TForm1::setOuterWidth(int width)
{
    const QMargins m = frameMargins();
    // The width asked for includes the borders: 790 with 4 pixels on each side gives a client of
    // 782. Without a frame the margins are 0, so the client gets all 790 and is corrected later
    // from pendingOuter_. The lower limit of 1 covers widths smaller than the borders.
    resize(std::max(1, width - m.left() - m.right()), height());
    if (!framed())
        pendingOuter_ = QRect(outerGeometry().topLeft(), QSize(width, outerGeometry().height()));
}

void TForm1::setOuterHeight(int height)
{
    const QMargins m = frameMargins();
    resize(width(), std::max(1, height - m.top() - m.bottom()));
    // The width is read back from the window, which already has any earlier setOuterWidth applied,
    // so the newest request for each side is kept.
    if (!framed())
        pendingOuter_ = QRect(outerGeometry().topLeft(), QSize(outerGeometry().width(), height));
}

void TForm1::applyPendingOuterWhenFramed()
{
    // The window manager frames the window some time after it is mapped, and
    // says so by no event of its own: look a few times a second, for a while.
    auto* poll = new QTimer(this);
    poll->setInterval(50);
    int tries = 0;
    // The counter is copied into the lambda, which is mutable so that the count carries over from
    // one tick to the next.
    connect(poll, &QTimer::timeout, this, [this, poll, tries]() mutable {
        if (pendingOuter_ && framed()) {
            const QRect outer = *pendingOuter_;
            // Cleared before the setters run, since they would store a new rectangle if the window
            // lost its frame meanwhile.
            pendingOuter_.reset();
            if (outer != outerGeometry()) {
                setOuterLeft(outer.left());
                setOuterTop(outer.top());
                setOuterWidth(outer.width());
                setOuterHeight(outer.height());
            }
        }
        // Ends at the first tick with nothing pending, or after 60 ticks of 50 ms, about 3
        // seconds. Dropping the rectangle then keeps a late frame from moving a window the user
        // has already placed.
        if (!pendingOuter_ || ++tries >= 60) {
            pendingOuter_.reset();
            poll->deleteLater();
        }
    });
    poll->start();
}

void TForm1::Panel22Click()
{
    // Sets the size of the whole window, borders included, so the client area ends up smaller than
    // 790 x 600 by the frame.
    setOuterHeight(600);
    setOuterWidth(790);
}

}  // namespace farrowick
