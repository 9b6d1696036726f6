// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the designer file lays it out: every control at its
// design place at a client size of 779 x 545, with its texts, colours, bevels
// and fonts, the stacking that decides what covers what, the focus order, the
// hidden tips text and the menu bar.

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextCursor>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/Fonts.h"
#include "platform/TLabel.h"
#include "platform/TPBNumEdit.h"
#include "platform/TPanel.h"
#include "platform/TSpinButton.h"
#include "ui/Form1Controls.h"
#include "ui/TForm1.h"

using farrowick::platform::TLabel;
using farrowick::platform::TPanel;
using farrowick::platform::TPBNumEdit;
using farrowick::platform::TSpinButton;

namespace {

// The window under test; the real window class can take this place.
std::unique_ptr<QMainWindow> makeForm()
{
    // The Ui object is just a set of pointers to the widgets that setupUi creates. The widgets
    // themselves belong to the main window through Qt's parent chain, so the object may go out of
    // scope here while the window lives on. Nothing is shown yet; initTestCase does that.
    auto form = std::make_unique<QMainWindow>();
    Ui::TForm1 ui;
    ui.setupUi(form.get());
    return form;
}

// The size that the rectangles in kPlaces are measured against. Two fields reach past it on
// purpose: Panel25 ends at 471 + 310 = 781 and Panel32 at 719 + 73 = 792, both beyond 779.
constexpr QSize kClientSize{779, 545};
const QColor kGrey(128, 128, 128);
const QColor kTeal(0, 128, 128);
const QColor kBlack(0, 0, 0);
// The background expected behind the tips text, checked for the active and the inactive window in
// tipsPanel.
const QColor kMoneyGreen(192, 220, 192);

// Named controls of the window, so that stray or missing ones show up.
const QRegularExpression kControlName(
    QStringLiteral("^(Panel|Label|SpinButton|PBNumEdit|BitBtn|Memo)[0-9]+$"));

// One row per named control, and the reference list for several tests: places, fonts and focus are
// checked by walking these rows. The rectangle is relative to the parent, not to the window. The
// slot Panel39 at {8, 1} inside Panel38 at {235, 137} therefore starts at 243, 138 in the client
// area.
struct Place {
    const char* name;
    // Goes into the test row's name, so a failure says which part of the drawing moved. Nothing is
    // compared with it.
    const char* role;
    const char* parent;
    QRect rect;
    // Must agree with the autoSize column of kLabels, since both tables state the same fact about
    // a label. When set, the width and height in rect are for reference and are not compared.
    bool sizedToText;  // an auto-sized label: its size follows the font's metrics
    // The state expected once the window is shown. Memo1 is the one row that starts hidden.
    bool visible;
};

// Object name of the central widget, which stands as the parent of everything except the four
// screw slots.
const char* const kClient = "centralwidget";

// everyControlIsTabled matches this table against the live window, so a new control needs a row
// here and a new total there. It also needs a row in kPanels or kLabels if it is a panel or label,
// and a place in kStacking if it is a non-label placed directly on the client area.
const Place kPlaces[] = {
    // Input row.
    {"Label1", "centre frequency caption", kClient, {183, 5, 84, 13}, true, true},
    {"PBNumEdit1", "frequency entry", kClient, {182, 22, 100, 31}, false, true},
    {"Label2", "bandwidth caption", kClient, {367, 5, 75, 13}, true, true},
    {"SpinButton6", "bandwidth coarse", kClient, {319, 22, 15, 30}, false, true},
    {"SpinButton5", "bandwidth fine", kClient, {335, 22, 15, 30}, false, true},
    {"Panel1", "bandwidth", kClient, {357, 22, 100, 30}, false, true},
    {"Label4", "box depth caption", kClient, {199, 62, 50, 13}, true, true},
    {"SpinButton3", "box depth coarse", kClient, {143, 86, 15, 30}, false, true},
    {"SpinButton1", "box depth fine", kClient, {159, 86, 15, 30}, false, true},
    {"Panel26", "box depth", kClient, {182, 86, 100, 30}, false, true},
    {"Label5", "rod diameter caption", kClient, {367, 62, 65, 13}, true, true},
    {"SpinButton4", "rod diameter coarse", kClient, {319, 86, 15, 30}, false, true},
    {"SpinButton2", "rod diameter fine", kClient, {335, 86, 15, 30}, false, true},
    {"Panel35", "rod diameter", kClient, {357, 86, 100, 30}, false, true},
    // Result row and verdict.
    {"Label3", "-40 dB caption", kClient, {465, 5, 100, 13}, false, true},
    {"Label23", "-40 dB bandwidth", kClient, {465, 21, 100, 14}, false, true},
    {"Label22", "-40 dB band edges", kClient, {465, 38, 100, 13}, false, true},
    {"Label21", "fractional bandwidth caption", kClient, {599, 5, 99, 13}, true, true},
    {"Label24", "validity note", kClient, {591, 20, 143, 13}, true, true},
    {"Panel21", "fractional bandwidth", kClient, {615, 44, 73, 25}, false, true},
    {"Panel25", "verdict past the right edge", kClient, {471, 78, 310, 25}, false, true},
    // The box.
    {"Panel3", "top wall", kClient, {115, 150, 600, 20}, false, true},
    {"Panel4", "bottom wall", kClient, {115, 462, 600, 20}, false, true},
    {"Panel5", "left wall above the input", kClient, {115, 166, 20, 225}, false, true},
    {"Panel7", "left wall below the input", kClient, {115, 414, 20, 50}, false, true},
    {"Panel8", "right wall above the output", kClient, {695, 166, 20, 50}, false, true},
    {"Panel6", "right wall below the output", kClient, {695, 238, 20, 225}, false, true},
    // Rods.
    {"Panel9", "rod 1", kClient, {235, 194, 20, 270}, false, true},
    {"Panel11", "rod 2", kClient, {355, 170, 20, 270}, false, true},
    {"Panel10", "rod 3", kClient, {475, 194, 20, 270}, false, true},
    {"Panel12", "rod 4", kClient, {587, 170, 20, 270}, false, true},
    // Screws and their slots.
    {"Panel38", "screw of rod 1", kClient, {235, 137, 20, 41}, false, true},
    {"Panel39", "slot of screw 1", "Panel38", {8, 1, 4, 7}, false, true},
    {"Panel42", "screw of rod 2", kClient, {355, 454, 20, 41}, false, true},
    {"Panel43", "slot of screw 2", "Panel42", {8, 35, 4, 7}, false, true},
    {"Panel40", "screw of rod 3", kClient, {475, 137, 20, 41}, false, true},
    {"Panel41", "slot of screw 3", "Panel40", {8, 1, 4, 7}, false, true},
    {"Panel36", "screw of rod 4", kClient, {587, 454, 20, 41}, false, true},
    {"Panel37", "slot of screw 4", "Panel36", {8, 35, 4, 7}, false, true},
    // Connections.
    {"Label19", "input connector", kClient, {85, 394, 74, 13}, true, true},
    {"Label14", "input tap line", kClient, {166, 390, 66, 13}, true, true},
    {"Label20", "output connector", kClient, {664, 218, 76, 13}, true, true},
    {"Label15", "output tap line", kClient, {607, 214, 54, 13}, true, true},
    // Dimension lines, their extension lines and value fields.
    {"Panel27", "box height line", kClient, {35, 172, 1, 290}, false, true},
    {"Label13", "extension at the top wall", kClient, {35, 158, 78, 13}, true, true},
    {"Label12", "extension at the bottom wall", kClient, {35, 450, 78, 13}, true, true},
    {"Panel2", "quarter wave field", kClient, {0, 294, 60, 25}, false, true},
    {"Panel29", "rod 1 length line", kClient, {75, 195, 1, 265}, false, true},
    {"Label17", "extension at rod 1's open end", kClient, {75, 183, 162, 13}, true, true},
    {"Panel20", "rod 1 length field", kClient, {55, 294, 59, 25}, false, true},
    {"Panel31", "rod 4 length line", kClient, {755, 172, 1, 268}, false, true},
    {"Label16", "extension right of the top wall", kClient, {711, 158, 54, 13}, true, true},
    {"Label18", "extension at rod 4's open end", kClient, {607, 428, 162, 13}, true, true},
    {"Panel32", "rod 4 length field past the right edge", kClient, {719, 294, 73, 25}, false,
     true},
    {"Panel30", "input tap height line", kClient, {185, 402, 1, 60}, false, true},
    {"Panel18", "input tap height field", kClient, {150, 419, 73, 25}, false, true},
    {"Panel28", "output tap height line", kClient, {645, 171, 1, 55}, false, true},
    {"Panel19", "output tap height field", kClient, {611, 184, 73, 25}, false, true},
    {"Panel44", "box width line", kClient, {130, 491, 564, 15}, false, true},
    {"Panel33", "box width left end mark", kClient, {135, 481, 1, 20}, false, true},
    {"Panel34", "box width right end mark", kClient, {695, 481, 1, 20}, false, true},
    {"Panel23", "box width field", kClient, {375, 489, 73, 25}, false, true},
    {"Panel13", "left end clearance field", kClient, {151, 294, 73, 25}, false, true},
    {"Panel14", "spacing 1-2 field", kClient, {263, 294, 73, 25}, false, true},
    {"Panel15", "spacing 2-3 field", kClient, {391, 294, 73, 25}, false, true},
    {"Panel16", "spacing 3-4 field", kClient, {503, 294, 73, 25}, false, true},
    {"Panel17", "right end clearance field", kClient, {615, 294, 73, 25}, false, true},
    // The centre line.
    {"Label6", "centre line wall to rod 1", kClient, {135, 296, 102, 13}, true, true},
    {"Label7", "centre line rod 1 to rod 2", kClient, {255, 296, 102, 13}, true, true},
    {"Label8", "centre line rod 2 to rod 3", kClient, {375, 296, 102, 13}, true, true},
    {"Label9", "centre line rod 3 to rod 4", kClient, {495, 296, 90, 13}, true, true},
    {"Label10", "centre line rod 4 to wall", kClient, {599, 296, 96, 13}, true, true},
    // Bottom row and the tips.
    {"BitBtn1", "close button", kClient, {7, 494, 75, 25}, false, true},
    {"Panel45", "cover of the close button", kClient, {0, 488, 89, 41}, false, true},
    {"Panel22", "size reset", kClient, {592, 512, 97, 25}, false, true},
    {"Label25", "version label", kClient, {704, 520, 67, 12}, true, true},
    {"Memo1", "construction tips", kClient, {208, 26, 385, 481}, false, false},
};

// Creation order of everything but the labels: a later control lies above.
const char* const kStacking[] = {
    "Panel44", "Panel42", "Panel40", "Panel38", "Panel36", "Panel14", "Panel15",
    "Panel16", "Panel17", "Panel21", "Panel23", "Panel3", "Panel4", "Panel5",
    "Panel6", "Panel7", "Panel8", "Panel9", "Panel10", "Panel11", "Panel12",
    "Panel27", "Panel2", "Panel28", "Panel19", "Panel29", "Panel30", "Panel18",
    "Panel31", "Panel32", "Panel33", "Panel34", "BitBtn1", "Panel25", "PBNumEdit1",
    "Panel26", "Panel35", "SpinButton1", "SpinButton2", "SpinButton3", "SpinButton4",
    "Panel1", "SpinButton5", "SpinButton6", "Panel20", "Panel13", "Panel45", "Panel22",
    "Memo1",
};

// The expected look of one panel, compared property by property in panelLook. A false leftAligned
// means centred horizontally; vertical centring is expected either way and so has no column.
struct PanelLook {
    const char* name;
    QString caption;
    TPanel::Bevel outer;
    TPanel::Bevel inner;
    QColor color;      // invalid: the window colour
    QColor fontColor;  // invalid: window text
    bool leftAligned;
    const char* description;
};

constexpr auto kNone = TPanel::BvNone;
constexpr auto kRaised = TPanel::BvRaised;
constexpr auto kLowered = TPanel::BvLowered;
// A default-constructed QColor is invalid, and two invalid colours compare equal. A row holding
// this value thus asserts that the panel has no colour of its own, not that it has some particular
// grey or black.
const QColor kDefault;
// Stands for the palette's button-text colour, a system colour.
const QColor kButtonText = QColor(1, 2, 3);

const PanelLook kPanels[] = {
    {"Panel1", "d", kLowered, kLowered, kDefault, kDefault, false, "bandwidth"},
    {"Panel26", "h", kLowered, kLowered, kDefault, kDefault, false, "box depth"},
    {"Panel35", "d", kLowered, kLowered, kDefault, kDefault, false, "rod diameter"},
    {"Panel21", "w", kRaised, kNone, kDefault, kDefault, false, "fractional bandwidth"},
    {"Panel25", "Panel25", kNone, kNone, kDefault, kDefault, false, "design verdict"},
    {"Panel3", "", kNone, kNone, kGrey, kDefault, false, ""},
    {"Panel4", "", kNone, kNone, kGrey, kDefault, false, ""},
    {"Panel5", "", kNone, kNone, kGrey, kDefault, false, ""},
    {"Panel6", "", kNone, kNone, kGrey, kDefault, false, ""},
    {"Panel7", "", kNone, kNone, kGrey, kDefault, false, ""},
    {"Panel8", "", kNone, kNone, kGrey, kDefault, false, ""},
    {"Panel9", "", kNone, kNone, kTeal, kDefault, false, ""},
    {"Panel10", "", kNone, kNone, kTeal, kDefault, false, ""},
    {"Panel11", "", kNone, kNone, kTeal, kDefault, false, ""},
    {"Panel12", "", kNone, kNone, kTeal, kDefault, false, ""},
    {"Panel36", "", kRaised, kNone, kTeal, kDefault, false, ""},
    {"Panel38", "", kRaised, kNone, kTeal, kDefault, false, ""},
    {"Panel40", "", kRaised, kNone, kTeal, kDefault, false, ""},
    {"Panel42", "", kRaised, kNone, kTeal, kDefault, false, ""},
    {"Panel37", "", kRaised, kNone, kDefault, kDefault, false, ""},
    {"Panel39", "", kRaised, kNone, kDefault, kDefault, false, ""},
    {"Panel41", "", kRaised, kNone, kDefault, kDefault, false, ""},
    {"Panel43", "", kRaised, kNone, kDefault, kDefault, false, ""},
    {"Panel27", "", kNone, kNone, kButtonText, kDefault, false, ""},
    {"Panel29", "", kNone, kNone, kButtonText, kDefault, false, ""},
    {"Panel31", "", kNone, kNone, kButtonText, kDefault, false, ""},
    {"Panel28", "", kRaised, kNone, kBlack, kDefault, false, ""},
    {"Panel30", "", kRaised, kNone, kBlack, kDefault, false, ""},
    {"Panel33", "", kNone, kNone, kBlack, kDefault, false, ""},
    {"Panel34", "", kNone, kNone, kBlack, kDefault, false, ""},
    {"Panel44", QString(161, u'_'), kNone, kNone, kDefault, kDefault, false, ""},
    {"Panel2", "tl", kNone, kNone, kDefault, kDefault, true, "quarter wavelength"},
    {"Panel13", "ce", kNone, kNone, kDefault, kDefault, false,
     "end clearance, left wall to rod 1"},
    {"Panel14", "c18", kNone, kNone, kDefault, kDefault, false, "rod 1 to rod 2 spacing"},
    {"Panel15", "c23", kNone, kNone, kDefault, kDefault, false, "rod 2 to rod 3 spacing"},
    {"Panel16", "c34", kNone, kNone, kDefault, kDefault, false, "rod 3 to rod 4 spacing"},
    {"Panel17", "ce", kNone, kNone, kDefault, kDefault, false,
     "end clearance, rod 4 to right wall"},
    {"Panel18", "t", kNone, kNone, kDefault, kDefault, false, "input tap height"},
    {"Panel19", "t", kNone, kNone, kDefault, kDefault, false, "output tap height"},
    {"Panel20", "rl", kNone, kNone, kDefault, kDefault, true, "rod length"},
    {"Panel32", "rl", kNone, kNone, kDefault, kDefault, false, "rod length"},
    {"Panel23", "tw", kNone, kNone, kDefault, kDefault, false, "inside width of the box"},
    {"Panel45", "", kNone, kNone, kDefault, kDefault, false, ""},
    {"Panel22", "Reset screen size", kRaised, kNone, kDefault, kGrey, false, ""},
};

// The expected look of one label, compared in labelLook. A false centred means left-aligned.
struct LabelLook {
    const char* name;
    QString text;
    bool centred;
    bool autoSize;
    QColor fontColor;
    const char* accessibleDescription;
};

// Rows of underscores draw lines, so their count sets the length. At design size one underscore is
// 6 pixels wide: Label13 has 13 of them and a width of 78 in kPlaces, Label17 has 27 and a width
// of 162. Changing a count therefore changes how far the line reaches towards the panel it joins.
const LabelLook kLabels[] = {
    {"Label1", "Centre Frequency", true, true, kDefault, ""},
    {"Label2", "-3dB Bandwidth", false, true, kDefault, ""},
    {"Label4", "Box Depth", false, true, kDefault, ""},
    {"Label5", "Rod Diameter", false, true, kDefault, ""},
    {"Label3", "-40dB Bandwidth", true, false, kDefault, ""},
    {"Label23", "-40dB", true, false, kDefault, "-40 dB bandwidth"},
    {"Label22", "start - end", true, false, kDefault, "-40 dB band edges"},
    {"Label21", "Fractional Bandwidth", true, true, kDefault, ""},
    {"Label24", "(Valid only between 0.01 - 0.1)", true, true, kDefault, ""},
    {"Label19", "  50 ohm  Input ", false, true, kDefault, ""},
    {"Label20", " 50 ohm Output ", false, true, kDefault, ""},
    {"Label14", QString(11, u'_'), false, true, kDefault, ""},
    {"Label15", QString(9, u'_'), false, true, kDefault, ""},
    {"Label13", QString(13, u'_'), false, true, kDefault, ""},
    {"Label12", QString(13, u'_'), false, true, kDefault, ""},
    {"Label17", QString(27, u'_'), false, true, kDefault, ""},
    {"Label16", QString(9, u'_'), false, true, kDefault, ""},
    {"Label18", QString(27, u'_'), false, true, kDefault, ""},
    {"Label6", QString(17, u'_'), false, true, kDefault, ""},
    {"Label7", QString(17, u'_'), false, true, kDefault, ""},
    {"Label8", QString(17, u'_'), false, true, kDefault, ""},
    {"Label9", QString(15, u'_'), false, true, kDefault, ""},
    {"Label10", QString(16, u'_'), false, true, kDefault, ""},
    {"Label25", "Version Number", true, true, kGrey, ""},
};

// A font that differs from the window's in family, size or weight.
struct OwnFont {
    const char* name;
    const char* family;
    int pointSize;
    bool bold;
};

// This list works in two directions. ownFont checks the controls named here, and
// othersUseTheWindowFont demands the plain window font of every tabled control not named here.
// Giving a control its own font without a row here fails the second test.
const OwnFont kOwnFonts[] = {
    {"PBNumEdit1", "Arial Black", 12, true},
    {"Panel1", "Arial Black", 12, true},
    {"Panel26", "Arial Black", 12, true},
    {"Panel35", "Arial Black", 12, true},
    {"Label23", "Arial", 8, false},
    {"Label25", "Arial", 7, false},
    {"Panel25", "MS Sans Serif", 8, true},
};

}  // namespace

// A text as the window lays it out: the box its font's advance and height
// take within its field, and the field's usable inside.
struct LaidOutText {
    // Borrowed from the window and not owned; the record must not outlive it.
    QWidget* owner;
    QString text;
    // In the parent's coordinates, like field. Two boxes can be compared only if their owners
    // share a parent.
    QRect box;
    QRect field;
};

// Works out where a text would lie from font metrics alone, without painting, so the window need
// not be on screen. Panels, labels and the number entry are understood. Any other widget, such as
// the close button or the tips, leaves the text empty and yields nullopt, as do blank texts and
// rows made up of underscores alone.
std::optional<LaidOutText> LayOut(QWidget* widget)
{
    QString text;
    // geometry() is relative to the parent, which suits the one caller: it passes direct children
    // of the client area, so the results are all in client coordinates.
    QRect field = widget->geometry();
    Qt::Alignment alignment = Qt::AlignLeft;
    if (auto* panel = qobject_cast<TPanel*>(widget)) {
        text = panel->caption();
        // Adding the two comparisons counts the bevels, each taken as one pixel on every side.
        // Panel1 has two: its 100 pixel width from 357 to 456 shrinks to 96 usable pixels from 359
        // to 454.
        const int bevels = (panel->bevelOuter() != TPanel::BvNone) + (panel->bevelInner() != TPanel::BvNone);
        field.adjust(bevels, bevels, -bevels, -bevels);
        alignment = panel->alignment();
    } else if (auto* label = qobject_cast<TLabel*>(widget)) {
        text = label->text();
        alignment = label->alignment();
    } else if (auto* entry = qobject_cast<TPBNumEdit*>(widget)) {
        text = entry->text();
        const QMargins frame(2, 2, 2, 2);  // the line edit's frame and margin
        field = field.marginsRemoved(frame);
        alignment = entry->alignment();
    }
    // Underscore rows are the drawing's lines, meant to run into what they join.
    if (text.trimmed().isEmpty() || text.count(QLatin1Char('_')) == text.trimmed().size())
        return std::nullopt;
    // The advance includes leading and trailing spaces, so the padding in a text such as Label19's
    // counts towards its width.
    const QFontMetrics metrics(widget->font());
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    int left = field.left();
    // A centred text wider than its field gets a negative offset and sticks out on both sides: 65
    // pixels in a field of 59 start at (59 - 65) / 2 = -3. The caller's check of the left edge
    // relies on this. If it is one pixel too wide the division gives 0, and the right edge shows
    // the excess instead. In the right-aligned case the + 1 is needed because QRect::right() is
    // the last pixel inside, not the one after it.
    if (alignment & Qt::AlignHCenter)
        left += (field.width() - size.width()) / 2;
    else if (alignment & Qt::AlignRight)
        left = field.right() + 1 - size.width();
    // Centred vertically whatever the widget's vertical alignment flags say; the caller compares
    // just the height with the field, not the top.
    const int top = field.top() + (field.height() - size.height()) / 2;
    return LaidOutText{widget, text, QRect(QPoint(left, top), size), field};
}

// Names a text and its horizontal extent for a failure message. Both numbers are inclusive pixel
// positions in the parent.
QString Describe(const LaidOutText& text)
{
    return QStringLiteral("%1 \"%2\" at %3..%4").arg(text.owner->objectName(), text.text)
        .arg(text.box.left()).arg(text.box.right());
}

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last, and calls a slot ending in _data to supply the rows of the slot it is
// named after. The tests share one shown window, so one that shows the tips or moves the focus has
// to put things back for those that follow.
class Form1LayoutTest : public QObject {
    Q_OBJECT

private:
    // Built and shown once in initTestCase, then shared by the tests that look at the designer
    // file's own state.
    std::unique_ptr<QMainWindow> form_;
    // Points into form_, which owns it, and is invalid once cleanupTestCase has run.
    QWidget* client_ = nullptr;

    // Looks through the whole widget tree, so it also finds the slots nested inside the screws.
    // The result is null if the name is missing or the control is not a T, hence the QVERIFY after
    // many calls. A lookup by name is unambiguous because everyControlIsTabled checks that no name
    // occurs twice.
    template <class T = QWidget>
    T* control(const char* name) const
    {
        return form_->findChild<T*>(QString::fromLatin1(name));
    }

    // The named control that a click at this client point would reach.
    QString topControlAt(QPoint point) const
    {
        // childAt gives the deepest visible child and skips hidden ones. That can be an internal
        // widget, such as the viewport inside Memo1, so the loop climbs to the nearest ancestor
        // with a control name. Neither the central widget nor the window has such a name, so from
        // bare background the climb runs off the top and ends at null.
        QWidget* widget = client_->childAt(point);
        while (widget && !kControlName.match(widget->objectName()).hasMatch())
            widget = widget->parentWidget();
        return widget ? widget->objectName() : QStringLiteral("(bare window)");
    }

private slots:
    void initTestCase()
    {
        // As the program does before it builds a window.
        farrowick::platform::InstallFontSubstitutes();
        form_ = makeForm();
        client_ = form_->centralWidget();
        QVERIFY(client_);
        // The menu bar's height is the platform's; size the window around the client.
        form_->resize(kClientSize.width(), kClientSize.height() + form_->menuBar()->sizeHint().height());
        form_->show();
        // Sizes are dependable only after the window is exposed, because the main window lays out
        // its menu bar and central widget on the way there. A failure here stops the whole run, as
        // Qt Test skips the remaining tests when initTestCase fails.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // The menu bar may not get exactly its hinted height, so the leftover is measured and
        // added to the window. If the bar takes 4 pixels more than hinted, the client is 779 x
        // 541, the error is 0 x 4 and the window grows by 4. For a QSize, isNull means that both
        // width and height are 0.
        const QSize error = kClientSize - client_->size();
        if (!error.isNull()) {
            form_->resize(form_->size() + error);
            // The window system may carry out a resize later, so this keeps processing events
            // until the size arrives or the wait times out.
            QTRY_COMPARE(client_->size(), kClientSize);
        }
        QCOMPARE(client_->size(), kClientSize);
    }

    // Destroys the window while the application object still exists, as widgets need it.
    void cleanupTestCase() { form_.reset(); }

    // With the default design's results in the real window: each text lies
    // inside its field, and at least 2 pixels clear of the controls above it
    // and of every other text.
    void textsFitTheirFieldsWithAGap()
    {
        // A window of its own, separate from form_, because the captions have to hold calculated
        // results. Calling FormActivate directly fills them in without waiting for a real
        // activation event.
        farrowick::TForm1 form;
        form.FormActivate();
        QWidget* client = form.clientArea();
        QCOMPARE(client->size(), kClientSize);
        // Confirms that results have replaced the designer captions. If Panel2 still read "tl",
        // the measurements below would pass on texts far shorter than the real ones.
        QCOMPARE(form.controls().Panel2->caption(), QStringLiteral("172.30 mm"));

        // A widget's child list runs in stacking order, so position in this list tells what lies
        // above what. isVisibleTo asks whether a control would show if the form did, which works
        // without showing the form here. The hidden tips are left out, and so are the slots, which
        // are children of the screws.
        QList<QWidget*> stacked;  // bottom to top
        for (QObject* child : client->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisibleTo(&form))
                stacked << widget;
        QList<LaidOutText> texts;
        for (QWidget* widget : stacked)
            if (const auto text = LayOut(widget))
                texts << *text;
        // LayOut passes over what it cannot measure without complaint. Checking that a few known
        // owners did produce a text guards against a clean result from an empty list; they cover a
        // panel, the number entry and a label.
        const auto measured = [&texts](const QWidget* owner) {
            return std::any_of(texts.begin(), texts.end(), [owner](const LaidOutText& t) { return t.owner == owner; });
        };
        for (const QWidget* owner : {static_cast<QWidget*>(form.controls().Panel2), static_cast<QWidget*>(form.controls().Panel20),
                                     static_cast<QWidget*>(form.controls().PBNumEdit1), static_cast<QWidget*>(form.controls().Label19)})
            QVERIFY2(measured(owner), qPrintable(owner->objectName()));

        constexpr int kGap = 2;
        QStringList faults;
        // The first check keeps the text within its own field. The second one looks for controls
        // that would cover it or come too close at its sides.
        for (const LaidOutText& text : texts) {
            if (text.box.left() < text.field.left() || text.box.right() > text.field.right() ||
                text.box.height() > text.field.height())
                faults << Describe(text) + QStringLiteral(" leaves its field");
            // Widened sideways only, so controls may touch the text from above or below. A text at
            // 10..49 becomes 8..51: a control starting at 51 is reported, one starting at 52
            // leaves pixels 50 and 51 free and passes.
            const QRect clear = text.box.adjusted(-kGap, 0, kGap, 0);
            // Starts just after the owner, since a control lower in the stack cannot hide the
            // text. The owner is found without fail because the texts were collected from this
            // same list.
            for (qsizetype i = stacked.indexOf(text.owner) + 1; i < stacked.size(); ++i)
                if (stacked[i]->geometry().intersects(clear))
                    faults << Describe(text) + QStringLiteral(" runs under ") + stacked[i]->objectName();
        }
        // Visits each pair once. Here both boxes grow by one pixel a side, which adds up to the
        // same gap of 2: texts at 10..49 and 51..90 become 9..50 and 50..91 and touch, while one
        // starting at 52 does not. If kGap changes, these ones have to change with it.
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                if (texts[i].box.adjusted(-1, 0, 1, 0).intersects(texts[j].box.adjusted(-1, 0, 1, 0)))
                    faults << Describe(texts[i]) + QStringLiteral(" touches ") + Describe(texts[j]);
        // Faults are collected and reported together, so a single run lists all the texts that
        // need moving.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void window()
    {
        QCOMPARE(form_->objectName(), QStringLiteral("Form1"));
        QCOMPARE(client_->objectName(), QStringLiteral("centralwidget"));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tolvane Farrowick"));
        // family() returns the name that was asked for, not the face the system found for it, so
        // this holds on machines without that font.
        QCOMPARE(form_->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form_->font().pointSize(), 8);
        QVERIFY(!form_->font().bold());
        QCOMPARE(form_->layoutDirection(), Qt::LeftToRight);
    }

    // Compares the control names in the window with kPlaces, so that a control missing on either
    // side is noticed.
    void everyControlIsTabled()
    {
        QStringList found;
        // The search also returns unnamed or internal widgets, such as scroll bars inside the
        // tips. The name pattern filters those out.
        for (QWidget* widget : client_->findChildren<QWidget*>())
            if (kControlName.match(widget->objectName()).hasMatch())
                found << widget->objectName();
        QStringList tabled;
        for (const Place& place : kPlaces)
            tabled << QString::fromLatin1(place.name);
        // Sorted because the table is grouped by meaning while the window lists its controls by
        // parent and stacking order.
        found.sort();
        tabled.sort();
        QCOMPARE(found, tabled);
        QCOMPARE(found.size(), 77);
        // Comes last because removeDuplicates changes the list. It returns how many entries it
        // removed; 0 means that the names are unique, which control() depends on.
        QCOMPARE(found.removeDuplicates(), 0);
    }

    void placeAtDesignSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("sizedToText");
        QTest::addColumn<bool>("visible");
        // Values must be streamed in the order in which the columns were added. The tag joins name
        // and role, as in "Panel9 rod 1".
        for (const Place& place : kPlaces)
            QTest::addRow("%s %s", place.name, place.role)
                << QString::fromLatin1(place.name) << QString::fromLatin1(place.parent)
                << place.rect << place.sizedToText << place.visible;
    }

    // Position is checked for all rows, size only for those with a fixed one. A centred auto-sized
    // label therefore still has to start at its design left edge, whatever width its text takes.
    void placeAtDesignSize()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, rect);
        QFETCH(bool, sizedToText);
        QFETCH(bool, visible);
        auto* widget = control(qPrintable(name));
        QVERIFY(widget);
        // Checked before the position, since the same numbers under another parent would mean a
        // different place on screen.
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->pos(), rect.topLeft());
        // An auto-sized label's size is its text's in the font at hand; the
        // design size is that of the design font.
        if (!sizedToText)
            QCOMPARE(widget->size(), rect.size());
        // isVisible also depends on the parents being shown, while isHidden reflects the control's
        // own state. Together they separate a control that is hidden itself from one whose window
        // is not up. The row for Memo1 relies on the other tests hiding it again.
        QCOMPARE(widget->isVisible(), visible);
        QCOMPARE(widget->isHidden(), !visible);
    }

    void panelLook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("fontColor");
        QTest::addColumn<bool>("leftAligned");
        QTest::addColumn<QString>("description");
        // Here the marker kButtonText is exchanged for the palette's actual colour. It cannot be
        // done in the table, which is built before the application and its palette exist; by the
        // time this runs, initTestCase has created form_.
        for (const PanelLook& look : kPanels)
            QTest::newRow(look.name)
                << QString::fromLatin1(look.name) << look.caption << int(look.outer)
                << int(look.inner)
                << (look.color == kButtonText ? form_->palette().color(QPalette::ButtonText)
                                              : look.color)
                << look.fontColor << look.leftAligned
                << QString::fromUtf8(look.description);
    }

    void panelLook()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, outer);
        QFETCH(int, inner);
        QFETCH(QColor, color);
        QFETCH(QColor, fontColor);
        QFETCH(bool, leftAligned);
        QFETCH(QString, description);
        auto* panel = control<TPanel>(qPrintable(name));
        QVERIFY(panel);
        QCOMPARE(panel->caption(), caption);
        QCOMPARE(int(panel->bevelOuter()), outer);
        QCOMPARE(int(panel->bevelInner()), inner);
        QCOMPARE(panel->color(), color);
        QCOMPARE(panel->fontColor(), fontColor);
        // The alignment is split with masks so that each direction is compared by itself. An extra
        // flag in the same direction makes the comparison fail, as the masked value must match
        // exactly.
        const Qt::Alignment horizontal = panel->alignment() & Qt::AlignHorizontal_Mask;
        QCOMPARE(horizontal, leftAligned ? Qt::AlignLeft : Qt::AlignHCenter);
        QCOMPARE(panel->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
        QCOMPARE(panel->description(), description);
    }

    // Finds panels by type rather than by name, so one with an unexpected name shows up too. A
    // panel without a row in kPanels, or a row without a panel, makes the sorted lists differ.
    void everyPanelIsLookedAt()
    {
        QStringList panels;
        for (TPanel* panel : client_->findChildren<TPanel*>())
            panels << panel->objectName();
        QStringList looked;
        for (const PanelLook& look : kPanels)
            looked << QString::fromLatin1(look.name);
        panels.sort();
        looked.sort();
        QCOMPARE(panels, looked);
    }

    void labelLook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<QColor>("fontColor");
        QTest::addColumn<QString>("accessibleDescription");
        for (const LabelLook& look : kLabels)
            QTest::newRow(look.name)
                << QString::fromLatin1(look.name) << look.text << look.centred << look.autoSize
                << look.fontColor << QString::fromUtf8(look.accessibleDescription);
    }

    void labelLook()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, centred);
        QFETCH(bool, autoSize);
        QFETCH(QColor, fontColor);
        QFETCH(QString, accessibleDescription);
        auto* label = control<TLabel>(qPrintable(name));
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        // With Qt's automatic format a text that looks like markup would be drawn as rich text; a
        // fixed plain format shows the characters as they are.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask,
                 centred ? Qt::AlignHCenter : Qt::AlignLeft);
        QCOMPARE(label->autoSize(), autoSize);
        QCOMPARE(label->fontColor(), fontColor);
        QCOMPARE(label->accessibleDescription(), accessibleDescription);
    }

    // The counterpart of everyPanelIsLookedAt for kLabels, again searching by type.
    void everyLabelIsLookedAt()
    {
        QStringList labels;
        for (TLabel* label : client_->findChildren<TLabel*>())
            labels << label->objectName();
        QStringList looked;
        for (const LabelLook& look : kLabels)
            looked << QString::fromLatin1(look.name);
        labels.sort();
        looked.sort();
        QCOMPARE(labels, looked);
    }

    void ownFont_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("bold");
        for (const OwnFont& font : kOwnFonts)
            QTest::newRow(font.name) << QString::fromLatin1(font.name)
                                     << QString::fromLatin1(font.family) << font.pointSize
                                     << font.bold;
    }

    void ownFont()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(bool, bold);
        auto* widget = control(qPrintable(name));
        QVERIFY(widget);
        // Compares the requested family, so a substituted face does not fail the test, nor does a
        // pass prove that Arial Black was the face drawn.
        QCOMPARE(widget->font().family(), family);
        QCOMPARE(widget->font().pointSize(), pointSize);
        QCOMPARE(widget->font().bold(), bold);
    }

    void othersUseTheWindowFont()
    {
        for (const Place& place : kPlaces) {
            // qstrcmp compares the characters. A plain == on two const char pointers would compare
            // addresses, which need not be equal for equal literals.
            const bool own = std::any_of(std::begin(kOwnFonts), std::end(kOwnFonts),
                                         [&](const OwnFont& f) { return qstrcmp(f.name, place.name) == 0; });
            if (own)
                continue;
            const QFont font = control(place.name)->font();
            // Compares whole fonts, so attributes without a column in any table, such as italics,
            // count as well. The slots are covered too, which take their font through the screw
            // that holds them.
            QVERIFY2(font == form_->font(), place.name);
        }
    }

    void verdictWindowFontMadeBold()
    {
        // Panel25 follows the window font's face and size, only bolder.
        auto* verdict = control("Panel25");
        QVERIFY(verdict);
        // Derives the expectation from the live window font instead of fixed values. If the window
        // font changes, this test follows along, but the Panel25 row in kOwnFonts has to be edited
        // by hand.
        QFont expected = form_->font();
        expected.setBold(true);
        QCOMPARE(verdict->font(), expected);
    }

    void frequencyEntry()
    {
        auto* entry = control<TPBNumEdit>("PBNumEdit1");
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("0.000"));
        QCOMPARE(entry->alignment(), Qt::AlignCenter);
        QCOMPARE(entry->decimals(), 3);
        QVERIFY(!entry->isReadOnly());
        // A palette keeps separate colours for the active, inactive and disabled states. Checking
        // all three makes sure the entry keeps the button colour as its background when the window
        // loses focus or the control is disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(entry->palette().color(group, QPalette::Base),
                     form_->palette().color(group, QPalette::Button));
    }

    // The ampersand makes C the button's mnemonic, which does not clash with the E, A, H and P of
    // the menu commands.
    void closeButton()
    {
        auto* button = control<QPushButton>("BitBtn1");
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("&Close"));
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
        QVERIFY(button->isEnabled());
    }

    void onlyThreeControlsTakeFocus()
    {
        // Memo1 belongs here although it is hidden, because a focus policy is a fixed property and
        // does not depend on visibility.
        const QStringList focusable{"PBNumEdit1", "BitBtn1", "Memo1"};
        for (const Place& place : kPlaces) {
            auto* widget = control(place.name);
            const bool takesFocus = widget->focusPolicy() != Qt::NoFocus;
            // An equality and not an implication: a listed control that refuses focus fails just
            // like an unlisted one that accepts it.
            QVERIFY2(takesFocus == focusable.contains(QString::fromLatin1(place.name)), place.name);
        }
        QCOMPARE(form_->menuBar()->focusPolicy(), Qt::NoFocus);
    }

    void labelsLieBeneathTheOtherControls()
    {
        // The list runs from bottom to top, so the labels are expected first. Only direct children
        // are listed, which is why the four slots do not appear in kStacking.
        QStringList order;
        for (QObject* child : client_->children()) {
            const QString name = child->objectName();
            if (kControlName.match(name).hasMatch())
                order << name;
        }
        const auto firstNonLabel = std::find_if(order.begin(), order.end(), [](const QString& n) {
            return !n.startsWith(QLatin1String("Label"));
        });
        // Counts labels after the first non-label; a single one would lie above a panel and could
        // draw its underscores across it.
        QCOMPARE(std::count_if(firstNonLabel, order.end(),
                               [](const QString& n) { return n.startsWith(QLatin1String("Label")); }),
                 0);
        QStringList expected;
        for (const char* name : kStacking)
            expected << QString::fromLatin1(name);
        // The exact order matters, as overlapping panels depend on it: the screws come before the
        // walls and are covered by them, while the rods come after and cover the walls.
        QCOMPARE(QStringList(firstNonLabel, order.end()), expected);
    }

    void whatCoversWhat_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("top");
        // Shortens the rows below. Points are client coordinates at design size, so moving a
        // control in kPlaces may mean choosing new points.
        auto row = [](const char* what, QPoint point, const char* top) {
            QTest::newRow(what) << point << QString::fromLatin1(top);
        };
        // Panel2 covers x 0..59 and Panel20 covers 55..113, so they share 55..59. A point at 57
        // shows which is on top, and the next row's 54 lies just outside the shared strip.
        row("Panel20 over the right of Panel2", {57, 306}, "Panel20");
        row("Panel2 left of Panel20", {54, 306}, "Panel2");
        row("Panel2 over its line Panel27", {35, 306}, "Panel2");
        row("Panel27 outside its field", {35, 200}, "Panel27");
        row("Panel20 over its line Panel29", {75, 306}, "Panel20");
        row("Panel29 outside its field", {75, 250}, "Panel29");
        // Label17 covers y 183..195 at design size and the line begins at 195, so this is the one
        // row of pixels where both are present.
        row("Panel29 over extension Label17", {75, 195}, "Panel29");
        row("Panel32 over its line Panel31", {755, 306}, "Panel32");
        row("Panel18 over its line Panel30", {185, 430}, "Panel18");
        row("Panel30 above its field", {185, 410}, "Panel30");
        row("Panel19 over its line Panel28", {645, 195}, "Panel19");
        row("Panel23 over its line Panel44", {400, 498}, "Panel23");
        row("Panel33 over Panel44", {135, 495}, "Panel33");
        // Panel44 ends at x = 130 + 564 - 1 = 693, so this mark at 695 stands beside it; its
        // partner Panel33 at 135 lies on top of it.
        row("Panel34 right end mark", {695, 495}, "Panel34");
        // The screw spans y 137..177 and the wall 150..169. The wall covers the middle and leaves
        // the head at 137..149 and the tip at 170..177, which the next two rows probe.
        row("top wall over the middle of screw 1", {245, 160}, "Panel3");
        row("head of screw 1 outside the box", {238, 140}, "Panel38");
        row("tip of screw 1 inside the box", {238, 175}, "Panel38");
        row("slot in the head of screw 1", {245, 140}, "Panel39");
        row("top wall over the middle of screw 3", {485, 160}, "Panel3");
        row("slot in the head of screw 3", {485, 140}, "Panel41");
        // The lower screws are the mirror case: the wall spans y 462..481 and the screw 454..494,
        // so the tip is at 454..461 and the head at 482..494. The head also overlaps Panel44,
        // which is lowest in kStacking.
        row("bottom wall over the middle of screw 2", {365, 470}, "Panel4");
        row("tip of screw 2 inside the box", {357, 458}, "Panel42");
        row("head of screw 2 over Panel44", {357, 493}, "Panel42");
        row("slot in the head of screw 2", {365, 492}, "Panel43");
        row("head of screw 4 over Panel44", {589, 493}, "Panel36");
        row("slot in the head of screw 4", {597, 492}, "Panel37");
        // Rods 1 and 3 end at y = 194 + 270 - 1 = 463, two pixel rows into the wall that starts at
        // 462. Being on top there, they look joined to it.
        row("rod 1 over the bottom wall", {245, 463}, "Panel9");
        row("rod 3 over the bottom wall", {485, 463}, "Panel10");
        // At design size Label6 ends at x 236 and the rod starts at 235, so the point falls in
        // their two shared columns.
        row("rod 1 over the centre line", {236, 302}, "Panel9");
        row("value field over the centre line", {270, 302}, "Panel14");
        // The left wall has a gap between y 390, where Panel5 ends, and 414, where Panel7 begins.
        // The connector label sits below the panels in the stack and can be reached only because
        // of that gap.
        row("input connector in the left wall opening", {125, 400}, "Label19");
        row("output connector in the right wall opening", {705, 224}, "Label20");
        row("left wall above the opening", {125, 385}, "Panel5");
        row("left wall below the opening", {125, 420}, "Panel7");
        row("right wall above the opening", {705, 210}, "Panel8");
        row("right wall below the opening", {705, 245}, "Panel6");
        row("Panel22 beside the version label", {640, 524}, "Panel22");
    }

    void whatCoversWhat()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, top);
        QCOMPARE(topControlAt(point), top);
    }

    void closeButtonIsCoveredCompletely()
    {
        // Tries each of the 75 x 25 = 1875 pixels, stopping at the first that shows something
        // else. Panel45 spans 0..88 by 488..528 and the button 7..81 by 494..518, so the cover has
        // a margin on each side. The loops use <= because bottom() and right() are inclusive.
        const QRect button = control("BitBtn1")->geometry();
        for (int y = button.top(); y <= button.bottom(); ++y)
            for (int x = button.left(); x <= button.right(); ++x)
                if (topControlAt({x, y}) != QLatin1String("Panel45"))
                    QFAIL(qPrintable(QStringLiteral("BitBtn1 shows at %1, %2").arg(x).arg(y)));
    }

    // The tips are read in the shown panel, which cannot scroll: every line,
    // down to the hint that hides them again, must lie inside it at design size.
    void tipsReadInFullAtDesignSize()
    {
        auto* memo = control<QPlainTextEdit>("Memo1");
        QVERIFY(memo);
        memo->show();
        // A failing QVERIFY or QCOMPARE returns from the function at once. The guard hides the
        // tips on that path as well, so that later tests do not find them lying over the drawing.
        const auto hide = qScopeGuard([memo] { memo->hide(); });
        const QStringList lines = memo->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 33);
        QCOMPARE(lines.at(1), QStringLiteral("  Construction Tips."));
        QVERIFY(memo->toPlainText().contains(QStringLiteral("Acknowledgement")));
        QCOMPARE(lines.last(), QString(36, u' ') + QStringLiteral("...... click again to hide ......"));
        // Lets pending events run so that the memo, just shown, is laid out before its text is
        // measured.
        QTest::qWait(0);
        // A separate cursor on the same document, so the memo's own cursor stays where it is and
        // the view does not scroll to follow it.
        QTextCursor end(memo->document());
        end.movePosition(QTextCursor::End);
        // The rectangle is in viewport coordinates and covers the last line as laid out. If a long
        // line above wraps, the hint moves down, so this catches an overflow that counting the 33
        // lines would not. bottom() is inclusive and must be less than the height.
        const QRect hint = memo->cursorRect(end);
        QVERIFY2(hint.isValid() && hint.top() >= 0 && hint.bottom() < memo->viewport()->height(),
                 qPrintable(QStringLiteral("the hint's line is at %1..%2 of %3")
                                .arg(hint.top())
                                .arg(hint.bottom())
                                .arg(memo->viewport()->height())));
        // The scroll range is kept even with the bars switched off; a maximum of 0 says that there
        // is nothing further to scroll to.
        QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    }

    void tipsPanel()
    {
        auto* memo = control<QPlainTextEdit>("Memo1");
        QVERIFY(memo);
        QVERIFY(memo->isHidden());
        // Blocks are paragraphs, not wrapped rows, so the number does not vary with the font or
        // the width.
        QCOMPARE(memo->document()->blockCount(), 33);
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->palette().color(QPalette::Active, QPalette::Base), kMoneyGreen);
        QCOMPARE(memo->palette().color(QPalette::Inactive, QPalette::Base), kMoneyGreen);
    }

    void shownTipsLieAboveEverything()
    {
        auto* memo = control<QPlainTextEdit>("Memo1");
        QVERIFY(memo);
        memo->show();
        const QRect area = memo->geometry();
        // Holds the first intruder instead of failing inside the loop, so that the tips are hidden
        // again before QVERIFY2 can return.
        QString covered;
        // Steps of 7 pixels give 55 x 69 = 3795 points instead of the 185185 pixels of the full
        // area. The break leaves just the inner loop; the isEmpty condition ends the outer one.
        for (int y = area.top(); y <= area.bottom() && covered.isEmpty(); y += 7)
            for (int x = area.left(); x <= area.right(); x += 7)
                if (topControlAt({x, y}) != QLatin1String("Memo1")) {
                    covered = QStringLiteral("%1 at %2, %3").arg(topControlAt({x, y})).arg(x).arg(y);
                    break;
                }
        memo->hide();
        QVERIFY2(covered.isEmpty(), qPrintable(covered));
    }

    void tabOrder()
    {
        // Without an active window, QApplication::focusWidget() can be null and the key presses
        // below would have no target.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        auto* entry = control("PBNumEdit1");
        auto* button = control("BitBtn1");
        auto* memo = control("Memo1");
        entry->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), entry);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The button is reached by keyboard although Panel45 covers it, since focus does not
        // depend on what lies on top.
        QCOMPARE(QApplication::focusWidget(), button);
        // The hidden tips take no focus, so Tab comes back to the entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entry);

        memo->show();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stored rather than checked at once, so that the tips are hidden and the focus is back on
        // the entry before a failure can leave the function.
        const bool reachedTips = QApplication::focusWidget() == memo;
        memo->hide();
        entry->setFocus(Qt::OtherFocusReason);
        QVERIFY(reachedTips);
    }

    void menuBarHoldsFourCommands()
    {
        QMenuBar* bar = form_->menuBar();
        QCOMPARE(bar->objectName(), QStringLiteral("MainMenu1"));
        QStringList names;
        QStringList texts;
        for (QAction* action : bar->actions()) {
            names << action->objectName();
            texts << action->text();
            // The commands sit directly on the bar without a drop-down, so choosing one triggers
            // it straight away.
            QVERIFY2(!action->menu(), qPrintable(action->objectName()));
            // Alt plus the letter comes from the ampersand in the text; menuAccelerator covers
            // that path, and no separate shortcut should compete with it.
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->objectName()));
        }
        // The bar returns its actions in display order, so this also fixes their order from left
        // to right.
        QCOMPARE(names, QStringList({"Exit1", "About1", "Help1", "Print1"}));
        QCOMPARE(texts, QStringList({"&Exit", "&About", "&Help", "&Print"}));
    }

    void menuAccelerator_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("key");
        QTest::newRow("Alt+E chooses Exit") << "Exit1" << int(Qt::Key_E);
        QTest::newRow("Alt+A chooses About") << "About1" << int(Qt::Key_A);
        QTest::newRow("Alt+H chooses Help") << "Help1" << int(Qt::Key_H);
        QTest::newRow("Alt+P chooses Print") << "Print1" << int(Qt::Key_P);
    }

    void menuAccelerator()
    {
        QFETCH(QString, action);
        QFETCH(int, key);
        auto* command = form_->findChild<QAction*>(action);
        QVERIFY(command);
        // Mnemonics are matched only in the active window, so it has to be active before the key
        // is sent.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // The spy records signals from the moment it is created and therefore has to exist before
        // the key press.
        QSignalSpy triggered(command, &QAction::triggered);
        // Sent to the window, not to the menu bar, as it would be while some other control is in
        // use. The count has to be exactly 1, so a command that fires twice fails as well.
        QTest::keyClick(form_.get(), Qt::Key(key), Qt::AltModifier);
        QCOMPARE(triggered.count(), 1);
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the class. Because the class
// with Q_OBJECT is defined in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(Form1LayoutTest)
#include "Form1LayoutTest.moc"
