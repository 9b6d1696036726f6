// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "design/FilterDesign.h"
#include "design/Recalculate.h"
#include "info/TFileVersionInfo.h"

class QPrinter;

namespace Ui {
class TForm1;
}

namespace farrowick::platform {
class TResizeKit;
}

namespace farrowick {

// The one window: the filter drawing with its inputs, results and verdict.
// Its handlers are entered from the event loop through the top-level error
// report; the only nesting is the frequency write-back.
class TForm1 : public QMainWindow, private DesignDisplay {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1& controls() { return *ui_; }
    const FilterDesign& design() const { return design_; }
    // The rod diameter asked for, where the computation fitted a thinner rod
    // into the box and the rod on screen is still that one; for the
    // templates' notice, which the window's fields cannot give.
    std::optional<long double> rodDiameterAsked() const;
    // The client area, as the layout knows it: the part below the menu bar.
    QWidget* clientArea() const;
    bool activated() const { return activated_; }

    // Ends the run: hides the window and runs FormDestroy. Called once, after
    // the event loop, before the window is deleted.
    void Destroy();

    void Recalculate();

    // Lifecycle.
    void FormShow();
    void FormActivate();
    void FormClose();
    void FormDestroy();

    // Inputs.
    void PBNumEdit1Change();
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void SpinButton2UpClick();
    void SpinButton2DownClick();
    void SpinButton3UpClick();
    void SpinButton3DownClick();
    void SpinButton4UpClick();
    void SpinButton4DownClick();
    void SpinButton5UpClick();
    void SpinButton5DownClick();
    void SpinButton6UpClick();
    void SpinButton6DownClick();
    // Steps the input of SpinButton<button> (kSpinButtons) and recalculates.
    void Spin(int button, bool up);

    // Commands.
    void BitBtn1Click();
    void Exit1Click();
    void Help1Click();
    void Memo1Click();
    void FormClick();
    void Print1Click();
    void About1Click();
    void Panel22Click();

    void UpdateVersionLabel();
    // The About box's message, lines broken with CR.
    QString AboutText();

    // The printer the Print command uses for the rest of the run (the default
    // printer until the setup dialog chooses another).
    QPrinter& currentPrinter();
    // Replaces the printer-setup dialog (tests); returns whether the user
    // accepted it, so that its settings count from then on.
    std::function<bool(QPrinter&)> printerSetup;

    // The window's outer bounds (frame included), as the position store sees them.
    QRect outerGeometry() const;
    void setOuterLeft(int left);
    void setOuterTop(int top);
    void setOuterWidth(int width);
    void setOuterHeight(int height);

    char decimalSeparator() const { return separator_; }

    void setVisible(bool visible) override;

signals:
    // After every run of Recalculate that returned (one stopped at the
    // frequency guard too); views that follow the design listen to it.
    void designRecalculated();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void followPaletteInEntry();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // DesignDisplay: the publishing step writes into the window's fields.
    void ShowResult(ResultField field, const std::string& text) override;
    void ShowVerdict(const Verdict& verdict) override;
    char DecimalSeparator() const override { return separator_; }

    void connectHandlers();
    void readDecimalSeparator();
    void runFirstShow();
    QMargins frameMargins() const;
    bool framed() const;
    void applyPendingOuterWhenFramed();

    // Outer bounds set before the window manager framed the window: the frame
    // was not known then, so they are applied again once it is.
    std::optional<QRect> pendingOuter_;

    std::unique_ptr<Ui::TForm1> ui_;
    std::unique_ptr<platform::TResizeKit> resizeKit_;
    std::array<QWidget*, kPublishOrder.size()> resultFields_{};  // by ResultField
    FilterDesign design_;
    // The rod asked for and the rod it was fitted to, since the run that fitted it.
    struct FittedRod {
        Extended asked;
        Extended drawn;
    };
    std::optional<FittedRod> fittedRod_;
    TFileVersionInfo versionInfo_;
    std::int32_t exeFileDate_ = -1;  // packed date, -1: unavailable
    std::unique_ptr<QPrinter> printer_;
    bool printerChosen_ = false;  // a setup was accepted: its settings hold
    char separator_ = '.';
    bool shown_ = false;
    bool activated_ = false;
    bool destroyed_ = false;
};

}  // namespace farrowick
