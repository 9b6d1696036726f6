// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace farrowick::bench {

// The yardstick: a plain main window with a menu bar and one entry, nothing
// else, with the designed window's client size, so that both paint the same area.
class BareWindow : public QMainWindow {
public:
    BareWindow()
    {
        setWindowTitle(QStringLiteral("Bare window"));
        QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("E&xit"), qApp, &QCoreApplication::quit);
        entry_ = new QLineEdit(QStringLiteral("435.000"), this);
        setCentralWidget(entry_);
        move(20, 20);
        resize(779, 545 + menuBar()->sizeHint().height());
        entry_->setFocus();
    }

    QLineEdit* entry() const { return entry_; }

private:
    QLineEdit* entry_;
};

}  // namespace farrowick::bench
