// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include "correction/DesignFile.h"
#include "designer/DesignerStore.h"
#include "designer/InputHistory.h"

class QAction;
class QMenu;
class QPushButton;

namespace farrowick::designer {

class DesignerWindow;

// The Filter Designer's "Design" menu and its keys: design files (open,
// save, recent), undo and redo of the inputs, the template options and
// help. Its button sits in the window's row of outputs; its keys work
// anywhere in the window.
class DesignMenu : public QObject {
    Q_OBJECT

public:
    // The file ending of design files, without its dot.
    static const QString kSuffix;

    explicit DesignMenu(DesignerWindow& window);

    QPushButton* button() const { return button_; }
    // The state kept in the store: recent files newest first, template options.
    void start(const QStringList& recent, const OutputChoices& output);
    const QStringList& recent() const { return recent_; }
    const OutputChoices& outputChoices() const { return output_; }
    void setOutputChoices(const OutputChoices& output) { output_ = output; }
    // The design file on show, empty where none was opened or saved.
    const QString& currentPath() const { return path_; }
    // Whether another program changed or removed that file since it was
    // opened or saved here: Save asks before replacing it then.
    bool changedOnDisk() const;

    // The writers and readers behind the menu: an empty text, or what went
    // wrong (the design on show is kept then).
    QString saveDesign(const QString& path);
    QString openDesign(const QString& path);
    // The design of this file drawn beside the one on show.
    QString compareWith(const QString& path);
    // Every curve the chart shows, one file each beside `path` (.csv or .s2p).
    QString saveCurves(const QString& path);
    // The printed sheet as a PDF file of this page, through the one writer.
    QString printToFile(const QString& path, const QPageLayout& layout);

    // The action of this object name (tests): "OpenDesign", "SaveDesign", "Undo" ...
    QAction* action(const QString& objectName) const;
    QMenu* menu() const { return menu_; }

private:
    QAction* add(const QString& text, const QString& name, const QKeySequence& key, void (DesignMenu::*slot)());
    void askAndOpen();
    void askAndSave();
    void askAndSaveAs();
    void undo();
    void redo();
    void showHelp();
    void askAndCompare();
    void compareWithThis();
    void clearComparison();
    void askOutputOptions();
    void askAndSaveCurves();
    void askAndPrint();
    void record();
    void restore(const InputState& state);
    void showHistory();
    void showRecent();
    void remember(const QString& path);
    void showTitle();
    InputState stateNow() const;

    DesignerWindow& window_;
    QPushButton* button_ = nullptr;
    QMenu* menu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QStringList recent_;
    OutputChoices output_;
    QString path_;
    QByteArray onDisk_;  // the file's bytes as last read or written here
    InputHistory history_;
    bool restoring_ = false;  // undo's own change is not a step
};

}  // namespace farrowick::designer
