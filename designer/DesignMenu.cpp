// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/DesignMenu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "designer/DesignerWindow.h"
#include "platform/SaveFileDialog.h"
#include "system/OutputFile.h"

namespace farrowick::designer {

const QString DesignMenu::kSuffix = QStringLiteral("fwdesign");

namespace {

QString Sentence(QString text)
{
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// The file's bytes, refused past the largest design file before they are read.
QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw correction::DesignFileError(file.errorString().toStdString());
    if (file.size() > static_cast<qint64>(correction::kLargestDesignFile))
        throw correction::DesignFileError("it is larger than any design file (" + std::to_string(file.size()) +
                                          " bytes)");
    return file.read(static_cast<qint64>(correction::kLargestDesignFile) + 1);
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
    add(tr("Save Design &As\u2026"), QStringLiteral("SaveDesignAs"), QKeySequence::SaveAs, &DesignMenu::askAndSaveAs);
    menu_->addSeparator();
    add(tr("&Undo"), QStringLiteral("Undo"), QKeySequence::Undo, &DesignMenu::undo);
    add(tr("Re&do"), QStringLiteral("Redo"), QKeySequence::Redo, &DesignMenu::redo);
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
    try {
        system::WriteOutputFile(path.toStdString(), correction::DesignFileText(window_.designFile()));
    } catch (const std::exception& error) {
        return Sentence(QString::fromStdString(error.what()));
    }
    path_ = path;
    remember(path);
    return {};
}

QString DesignMenu::openDesign(const QString& path)
{
    correction::DesignFile file;
    try {
        const QByteArray bytes = ReadSmallFile(path);
        file = correction::ParseDesignFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const correction::DesignFileError& error) {
        return tr("%1 cannot be opened: %2.").arg(QDir::toNativeSeparators(path), QString::fromStdString(error.what()));
    }
    window_.openDesign(file);
    history_.reset(stateNow());
    showHistory();
    path_ = path;
    remember(path);
    return {};
}

void DesignMenu::askAndOpen()
{
    const QString start = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
    const QString path = QFileDialog::getOpenFileName(&window_, tr("Open Design"), start,
                                                      tr("Filter designs (*.%1);;All files (*)").arg(kSuffix));
    if (path.isEmpty())
        return;
    if (const QString error = openDesign(path); !error.isEmpty())
        QMessageBox::warning(&window_, tr("Open Design"), error);
}

void DesignMenu::askAndSave()
{
    if (path_.isEmpty())
        return askAndSaveAs();
    if (const QString error = saveDesign(path_); !error.isEmpty())
        QMessageBox::warning(&window_, tr("Save Design"), error);
}

void DesignMenu::askAndSaveAs()
{
    const correction::DesignFile now = window_.designFile();
    const QString name = path_.isEmpty() ? QStringLiteral("filter-%1MHz-%2-pole.%3")
                                               .arg(static_cast<double>(now.inputs.centreFrequency), 0, 'f', 3)
                                               .arg(now.inputs.poles)
                                               .arg(kSuffix)
                                         : path_;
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

void DesignMenu::showHelp()
{
    auto* help = new QMessageBox(
        QMessageBox::Information, tr("Filter Designer Help - Farrowick"),
        tr("<p>The Filter Designer designs interdigital filters of 2 to 10 rods, Butterworth or Chebyshev. Every "
           "value follows each change of an input at once; the design is kept between runs.</p>"
           "<p><b>Keys</b><br>"
           "Up/Down, Page Up/Page Down: step the entry<br>"
           "Ctrl+O: open a design file; Ctrl+S: save it; Ctrl+Shift+S: save it as<br>"
           "Ctrl+Z, Ctrl+Shift+Z: undo, redo an input change<br>"
           "Ctrl+C in a table: copy it as text<br>"
           "Alt+G: the Design menu; F1: this help<br>"
           "Escape, Ctrl+W: close the designer</p>"
           "<p>The user's guide (docs/usage.md, \"The Filter Designer\") tells the rest.</p>"),
        QMessageBox::Ok, &window_);
    help->setObjectName(QStringLiteral("DesignerHelp"));
    help->setTextFormat(Qt::RichText);
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setModal(false);
    help->show();
}

}  // namespace farrowick::designer
