// SPDX-License-Identifier: GPL-3.0-or-later
// The window's handlers that reach outside the design: the position store,
// the version information and the printer.
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <optional>
#include <stdexcept>

#include "design/DesignInputs.h"
#include "info/ReadVersionInfo.h"
#include "info/VersionLabel.h"
#include "platform/TResizeKit.h"
#include "platform/WindowFrame.h"
#include "settings/WindowPositionFile.h"
#include "ui/TForm1.h"
#include "ui/WindowPrinter.h"
#include "ui/Form1Controls.h"

namespace farrowick {
namespace {

// The window's outer bounds as the position store reads and sets them.
class FormBounds : public WindowBounds {
public:
    explicit FormBounds(TForm1& form) : form_(form) {}
    int left() const override { return form_.outerGeometry().left(); }
    int top() const override { return form_.outerGeometry().top(); }
    int width() const override { return form_.outerGeometry().width(); }
    int height() const override { return form_.outerGeometry().height(); }
    void setLeft(int value) override { form_.setOuterLeft(value); }
    void setTop(int value) override { form_.setOuterTop(value); }
    void setWidth(int value) override { form_.setOuterWidth(value); }
    void setHeight(int value) override { form_.setOuterHeight(value); }

private:
    TForm1& form_;
};

// The version texts are single-byte Windows-1252; Latin-1 covers all a
// version string normally holds.
QString FromAnsi(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A message box sized to its text, its frame centred on a given screen
// rather than on its parent. It is placed once its size is known, before it
// is mapped, with the frame of the parent standing in for its own; once the
// window manager has framed it, it is placed again by the frame it got, and
// again while that frame still changes size. The frame is the window
// manager's own word where it gives one: Qt's can be caught half made on a
// loaded desktop, and is then kept.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    QScreen* centreOn = nullptr;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (!centreOn)
            return;
        QMargins guess;
        if (const QWidget* owner = parentWidget(); owner && owner->window()->isVisible())
            guess = FrameOf(*owner->window()).value_or(QMargins());
        move(FrameTopLeft(size().grownBy(guess)));
        // The frame comes some time after mapping, announced by no event. A
        // move by the user keeps the size, so it is never undone.
        auto* poll = new QTimer(this);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, this, [this, poll, tries = 0, steady = 0]() mutable {
            if (const std::optional<QMargins> frame = FrameOf(*this)) {
                if (size().grownBy(*frame) != centredFor) {
                    centre(*frame);
                    steady = 0;
                } else {
                    ++steady;
                }
            }
            if (steady >= 10 || ++tries >= 250)
                poll->deleteLater();
        });
        poll->start();
    }

private:
    QSize centredFor;  // the frame size the box was last centred for

    static std::optional<QMargins> FrameOf(const QWidget& window)
    {
        if (std::optional<QMargins> announced = platform::WindowManagerFrame(window))
            return announced;
        // Qt reports a frame of 1 x 1 at the origin for a moment while the
        // window manager reparents the box; only a frame around it counts.
        const QRect frame = window.frameGeometry();
        const QRect client = window.geometry();
        if (frame == client || !frame.contains(client))
            return std::nullopt;
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    }

    // Where a frame `frameSize` large has its centre on the screen's.
    QPoint FrameTopLeft(QSize frameSize) const
    {
        const QRect area = centreOn->availableGeometry();
        // Halves rounded down, as on the screen's side: an odd difference leaves the extra pixel below.
        return {area.left() + (area.width() - frameSize.width()) / 2,
                area.top() + (area.height() - frameSize.height()) / 2};
    }

    // Places the box by its client area, which needs no frame of Qt's.
    void centre(const QMargins& frame)
    {
        centredFor = size().grownBy(frame);
        const QPoint client = FrameTopLeft(centredFor) + QPoint(frame.left(), frame.top());
        if (client != geometry().topLeft())
            setGeometry(QRect(client, size()));
    }
};

// The printer setup: the printer and its properties, paper and colour among
// them, without page ranges, copies or collation, which one page of the
// window never uses.
bool RunPrinterSetupDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabs"))) {
        if (QWidget* copies = tabs->findChild<QWidget*>(QStringLiteral("copiesTab")))
            tabs->removeTab(tabs->indexOf(copies));
    }
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

void TForm1::FormShow()
{
    FormBounds bounds(*this);
    LoadWindowPosition(bounds);
}

void TForm1::FormActivate()
{
    UpdateVersionLabel();
    LoadDefaultDesign(design_);
    Recalculate();
}

void TForm1::FormClose()
{
    const FormBounds bounds(*this);
    SaveWindowPosition(bounds);
}

void TForm1::FormDestroy()
{
    const FormBounds bounds(*this);
    SaveWindowPosition(bounds);
}

void TForm1::UpdateVersionLabel()
{
    ReadVersionInfo(kExecutableFileName, versionInfo_);
    ui_->Label25->setCaption(FromAnsi(VersionLabelText(versionInfo_.FileVersion)));
    exeFileDate_ = ExeFileDate(kExecutableFileName);
}

QString TForm1::AboutText()
{
    ReadVersionInfo(kExecutableFileName, versionInfo_);
    const std::string pattern = QLocale().dateFormat(QLocale::ShortFormat).toStdString();
    const std::string message =
        AboutMessage(CreditLine(), ContactAddress(), versionInfo_.FileVersion, FormatShortDate(exeFileDate_, pattern));
    return FromAnsi(message);
}

void TForm1::About1Click()
{
    // The message breaks its lines with CR; the box wants LF.
    QString text = AboutText();
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ScreenCentredBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, this);
    box.centreOn = screen();
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

void TForm1::Print1Click()
{
    QPrinter& printer = currentPrinter();
    // A printer is a queue of the print system, or a file that the setup chose.
    const bool hasPrinter = printer.outputFormat() == QPrinter::PdfFormat ? !printer.outputFileName().isEmpty()
                                                                          : !printer.printerName().isEmpty();
    if (!hasPrinter)
        throw std::runtime_error("There is no default printer currently selected");
    // OK or Cancel: one page is printed either way.
    if (printerSetup ? printerSetup(printer) : RunPrinterSetupDialog(printer, this))
        printerChosen_ = true;
    // A queue's own default may be greyscale; the window prints in colour
    // unless the user chose otherwise in the setup.
    if (!printerChosen_)
        printer.setColorMode(QPrinter::Color);
    PrintClientImage(printer, ClientImage(clientArea()), resizeKit_->dpiX(), resizeKit_->dpiY());
}

QPrinter& TForm1::currentPrinter()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

}  // namespace farrowick
