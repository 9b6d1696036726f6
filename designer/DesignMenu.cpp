// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/DesignMenu.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPushButton>

#include "designer/CurveFiles.h"
#include "designer/DesignerWindow.h"
#include "designer/InputFile.h"
#include "designer/OutputOptionsDialog.h"
#include "responseview/ResponseWindow.h"
#include "platform/SaveFileDialog.h"
#include "system/OutputFile.h"

namespace farrowick::designer {

const QString DesignMenu::kSuffix = QStringLiteral("fwdesign");

namespace {

QByteArray ReadSmallFile(const QString& path)
{
    try {
        return ReadInputFile(path, static_cast<qint64>(correction::kLargestDesignFile), "design file");
    } catch (const InputFileError& error) {
        throw correction::DesignFileError(error.what());
    }
}

// An empty text and the file's design, or why it cannot be read.
QString ReadDesign(const QString& path, correction::DesignFile& file, QByteArray* read = nullptr)
{
    try {
        const QByteArray bytes = ReadSmallFile(path);
        if (read)
            *read = bytes;
        file = correction::ParseDesignFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const correction::DesignFileError& error) {
        return DesignMenu::tr("%1 cannot be opened: %2.")
            .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.what()));
    }
    return {};
}

// The desktop's key for a standard command, or the usual one where the
// desktop has none: a plain X11 session binds no Save As.
QKeySequence StandardOr(QKeySequence::StandardKey key, const QKeySequence& usual)
{
    const QKeySequence desktop(key);
    return desktop.isEmpty() ? usual : desktop;
}

QString DesignFilter()
{
    return DesignMenu::tr("Filter designs (*.%1);;All files (*)").arg(DesignMenu::kSuffix);
}

}  // namespace

DesignMenu::DesignMenu(DesignerWindow& window) : QObject(&window), window_(window)
{
    menu_ = new QMenu(&window);
    menu_->setObjectName(QStringLiteral("DesignMenu"));
    add(tr("&Open Design\u2026"), QStringLiteral("OpenDesign"), QKeySequence::Open, &DesignMenu::askAndOpen);
    recentMenu_ = menu_->addMenu(tr("Open &Recent"));
    recentMenu_->setObjectName(QStringLiteral("RecentDesigns"));
    add(tr("&Save Design"), QStringLiteral("SaveDesign"), QKeySequence::Save, &DesignMenu::askAndSave);
    add(tr("Save Design &As\u2026"), QStringLiteral("SaveDesignAs"),
        StandardOr(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)), &DesignMenu::askAndSaveAs);
    menu_->addSeparator();
    add(tr("&Undo"), QStringLiteral("Undo"), QKeySequence::Undo, &DesignMenu::undo);
    add(tr("Re&do"), QStringLiteral("Redo"), QKeySequence::Redo, &DesignMenu::redo);
    menu_->addSeparator();
    add(tr("&Compare with Design File\u2026"), QStringLiteral("CompareWithFile"), {}, &DesignMenu::askAndCompare);
    add(tr("Compare with &This Design"), QStringLiteral("CompareWithThis"), {}, &DesignMenu::compareWithThis);
    add(tr("C&lear Comparison"), QStringLiteral("ClearComparison"), {}, &DesignMenu::clearComparison)->setEnabled(false);
    menu_->addSeparator();
    add(tr("Output Opt&ions\u2026"), QStringLiteral("OutputOptions"), {}, &DesignMenu::askOutputOptions);
    add(tr("Save Cur&ves\u2026"), QStringLiteral("SaveCurves"), {}, &DesignMenu::askAndSaveCurves);
    add(tr("&Print Designer Sheet\u2026"), QStringLiteral("PrintSheet"), QKeySequence::Print, &DesignMenu::askAndPrint);
    menu_->addSeparator();
    add(tr("&Help"), QStringLiteral("Help"), QKeySequence::HelpContents, &DesignMenu::showHelp);

    button_ = new QPushButton(tr("Desi&gn"), &window);
    button_->setObjectName(QStringLiteral("DesignButton"));
    button_->setAccessibleName(tr("Design"));
    button_->setToolTip(tr("Open and save design files, undo and redo, and help (F1)"));
    button_->setMenu(menu_);

    connect(&window, &DesignerWindow::designChanged, this, &DesignMenu::record);
    // Leaving a control ends its step: typing there again later undoes apart.
    connect(qApp, &QApplication::focusChanged, this, [this] { history_.closeStep(); });
    showRecent();
    showHistory();
}

QAction* DesignMenu::add(const QString& text, const QString& name, const QKeySequence& key,
                         void (DesignMenu::*slot)())
{
    auto* action = menu_->addAction(text);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    window_.addAction(action);  // its key works with the menu closed
    connect(action, &QAction::triggered, this, slot);
    return action;
}

QAction* DesignMenu::action(const QString& objectName) const
{
    return menu_->findChild<QAction*>(objectName);
}

void DesignMenu::start(const QStringList& recent, const OutputChoices& output)
{
    recent_ = recent.mid(0, kRecentDesigns);
    output_ = output;
    history_.reset(stateNow());
    showRecent();
    showHistory();
}

InputState DesignMenu::stateNow() const
{
    return {window_.designFile().inputs, window_.metalName()};
}

void DesignMenu::record()
{
    if (restoring_ || !window_.inputs())
        return;
    history_.record(stateNow(), QApplication::focusWidget());
    showHistory();
}

void DesignMenu::restore(const InputState& state)
{
    restoring_ = true;
    window_.showInputs(state.inputs, state.metal);
    restoring_ = false;
    showHistory();
}

void DesignMenu::undo()
{
    if (const std::optional<InputState> state = history_.undo())
        restore(*state);
}

void DesignMenu::redo()
{
    if (const std::optional<InputState> state = history_.redo())
        restore(*state);
}

void DesignMenu::showHistory()
{
    action(QStringLiteral("Undo"))->setEnabled(history_.canUndo());
    action(QStringLiteral("Redo"))->setEnabled(history_.canRedo());
}

QString DesignMenu::saveDesign(const QString& path)
{
    const std::string text = correction::DesignFileText(window_.designFile());
    try {
        system::WriteOutputFile(path.toStdString(), text);
    } catch (const std::exception& error) {
        return platform::SaveErrorText(error.what());
    }
    onDisk_ = QByteArray::fromStdString(text);
    path_ = path;
    remember(path);
    return {};
}

QString DesignMenu::openDesign(const QString& path)
{
    correction::DesignFile file;
    QByteArray bytes;
    if (const QString error = ReadDesign(path, file, &bytes); !error.isEmpty())
        return error;
    onDisk_ = bytes;
    window_.openDesign(file);
    history_.reset(stateNow());
    showHistory();
    path_ = path;
    remember(path);
    return {};
}

bool DesignMenu::changedOnDisk() const
{
    if (path_.isEmpty())
        return false;
    QFile file(path_);
    if (!QFileInfo(path_).isFile() || !file.open(QIODevice::ReadOnly))
        return true;
    return file.read(static_cast<qint64>(correction::kLargestDesignFile) + 1) != onDisk_;
}

void DesignMenu::askAndOpen()
{
    const QString start = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
    const QString path = QFileDialog::getOpenFileName(&window_, tr("Open Design"), start,
                                                      DesignFilter());
    if (path.isEmpty())
        return;
    if (const QString error = openDesign(path); !error.isEmpty())
        QMessageBox::warning(&window_, tr("Open Design"), error);
}

void DesignMenu::askAndSave()
{
    if (path_.isEmpty())
        return askAndSaveAs();
    if (changedOnDisk() &&
        QMessageBox::question(&window_, tr("Save Design"),
                              tr("%1 has been changed or removed by another program since it was opened or saved "
                                 "here.\nReplace it with the design on show?")
                                  .arg(QDir::toNativeSeparators(path_)),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (const QString error = saveDesign(path_); !error.isEmpty())
        QMessageBox::warning(&window_, tr("Save Design"), error);
}

void DesignMenu::askAndSaveAs()
{
    const correction::DesignFile now = window_.designFile();
    const QString name = path_.isEmpty() ? DesignerWindow::SuggestedFileName(now.inputs, kSuffix) : path_;
    const QString path = platform::AskSavePath(&window_, tr("Save Design"), name,
                                               {{tr("Filter design (*.%1)").arg(kSuffix), kSuffix}});
    if (path.isEmpty())
        return;
    if (const QString error = saveDesign(path); !error.isEmpty())
        QMessageBox::warning(&window_, tr("Save Design"), error);
}

// Newest first, each file once.
void DesignMenu::remember(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    recent_.removeAll(full);
    recent_.prepend(full);
    recent_ = recent_.mid(0, kRecentDesigns);
    showRecent();
    showTitle();
}

void DesignMenu::showRecent()
{
    recentMenu_->clear();
    for (const QString& path : recent_) {
        QAction* open = recentMenu_->addAction(QFileInfo(path).fileName());
        open->setToolTip(QDir::toNativeSeparators(path));
        open->setStatusTip(QDir::toNativeSeparators(path));
        connect(open, &QAction::triggered, this, [this, path] {
            if (const QString error = openDesign(path); !error.isEmpty()) {
                recent_.removeAll(path);  // gone or damaged: not offered again
                showRecent();
                QMessageBox::warning(&window_, tr("Open Design"), error);
            }
        });
    }
    recentMenu_->setEnabled(!recent_.isEmpty());
}

void DesignMenu::showTitle()
{
    window_.setWindowTitle(path_.isEmpty() ? tr("Filter Designer - Farrowick")
                                           : tr("%1 - Filter Designer - Farrowick").arg(QFileInfo(path_).fileName()));
}

QString DesignMenu::compareWith(const QString& path)
{
    correction::DesignFile file;
    if (const QString error = ReadDesign(path, file); !error.isEmpty())
        return error;
    const QString error = window_.setReference(file, tr("reference %1").arg(QFileInfo(path).completeBaseName()));
    action(QStringLiteral("ClearComparison"))->setEnabled(window_.referenceCurve().has_value());
    return error;
}

void DesignMenu::askAndCompare()
{
    const QString path = QFileDialog::getOpenFileName(&window_, tr("Compare with Design File"), QString(),
                                                      DesignFilter());
    if (path.isEmpty())
        return;
    if (const QString error = compareWith(path); !error.isEmpty())
        QMessageBox::warning(&window_, tr("Compare with Design File"), error);
}

void DesignMenu::compareWithThis()
{
    const correction::DesignFile now = window_.designFile();
    const QString error = window_.setReference(
        now, tr("reference %1").arg(DesignerWindow::DesignText(now.inputs, window_.separator())));
    action(QStringLiteral("ClearComparison"))->setEnabled(window_.referenceCurve().has_value());
    if (!error.isEmpty())
        QMessageBox::warning(&window_, tr("Compare with This Design"), error);
}

void DesignMenu::clearComparison()
{
    window_.clearReference();
    action(QStringLiteral("ClearComparison"))->setEnabled(false);
}

void DesignMenu::askOutputOptions()
{
    OutputOptionsDialog dialog(output_, window_.separator(), &window_);
    if (dialog.exec() == QDialog::Accepted)
        output_ = dialog.choices();
}

QString DesignMenu::saveCurves(const QString& path)
{
    const std::vector<ShownCurve> curves = ShownCurves(window_.chart()->content());
    if (curves.empty())
        return tr("There is no response to save.");
    return WriteCurveFiles(path, curves, DesignerWindow::DesignText(window_.design().inputs, '.'));
}

void DesignMenu::askAndSaveCurves()
{
    const std::vector<ShownCurve> curves = ShownCurves(window_.chart()->content());
    if (curves.empty())
        return;
    const correction::DesignFile now = window_.designFile();
    const QString name = DesignerWindow::SuggestedFileName(now.inputs, QStringLiteral("csv"));
    const QString path = platform::AskSavePath(&window_, tr("Save Curves"), name,
                                               {{tr("CSV, one file per curve (*.csv)"), QStringLiteral("csv")},
                                                {tr("Touchstone two-port, one file per curve (*.s2p)"),
                                                 QStringLiteral("s2p")}});
    if (path.isEmpty())
        return;
    // The dialog asked about the name typed; each curve's file is another.
    QStringList existing;
    for (const QString& file : CurveFilePaths(path, curves))
        if (QFileInfo::exists(file))
            existing << QDir::toNativeSeparators(file);
    if (!existing.isEmpty() &&
        QMessageBox::question(&window_, tr("Save Curves"),
                              tr("These files are there already:\n%1\nReplace them?").arg(existing.join(QLatin1Char('\n'))),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (const QString error = saveCurves(path); !error.isEmpty())
        QMessageBox::warning(&window_, tr("Save Curves"), error);
}

QString DesignMenu::printToFile(const QString& path, const QPageLayout& layout)
{
    // Drawn in memory and written by the one writer, so that a full disk or
    // a device is said rather than leaving a cut or no file unsaid.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageLayout(layout);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Farrowick"));
        writer.setTitle(window_.windowTitle());
        if (!window_.printSheet(writer))
            return tr("The sheet could not be drawn.");
    }
    try {
        system::WriteOutputFile(QFile::encodeName(path).toStdString(), pdf.data().toStdString());
    } catch (const std::exception& error) {
        return platform::SaveErrorText(error.what());
    }
    return {};
}

void DesignMenu::askAndPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(window_.windowTitle());
    QPrintDialog dialog(&printer, &window_);
    dialog.setWindowTitle(tr("Print Designer Sheet"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        if (const QString error = printToFile(printer.outputFileName(), printer.pageLayout()); !error.isEmpty())
            QMessageBox::warning(&window_, tr("Print Designer Sheet"), error);
        return;
    }
    if (!window_.printSheet(printer))
        QMessageBox::warning(&window_, tr("Print Designer Sheet"), tr("The printer could not be used."));
}

void DesignMenu::showHelp()
{
    auto* help = new QMessageBox(
        QMessageBox::Information, tr("Filter Designer Help - Farrowick"),
        tr("<p>The Filter Designer designs interdigital filters of 2 to 10 rods, Butterworth or Chebyshev. Every "
           "value follows each change of an input at once; the design is kept between runs.</p>"
           "<p><b>Keys</b><br>"
           "Up/Down, Page Up/Page Down: step the entry<br>"
           "Ctrl+O: open a design file; Ctrl+S: save it; Ctrl+Shift+S: save it as<br>"
           "Ctrl+P: print the designer sheet (tables, drawing and chart)<br>"
           "Ctrl+Z, Ctrl+Shift+Z: undo, redo an input change<br>"
           "Ctrl+C in a table: copy it as text<br>"
           "Alt+G: the Design menu; F1: this help<br>"
           "Escape, Ctrl+W: close the designer</p>"
           "<p>The user's guide (docs/usage.md, \"Filter Designer: any number of poles\") tells the rest.</p>"),
        QMessageBox::Ok, &window_);
    help->setObjectName(QStringLiteral("DesignerHelp"));
    help->setTextFormat(Qt::RichText);
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setModal(false);
    help->show();
}

}  // namespace farrowick::designer
