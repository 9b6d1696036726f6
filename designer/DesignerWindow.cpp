// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/DesignerWindow.h"

#include "designer/AsBuiltPanel.h"
#include "designer/DesignMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

#include "asdrawn/AsDrawnModel.h"
#include "correction/Dimensions.h"
#include "correction/ExpectedError.h"
#include "correction/Targets.h"
#include "design/DesignInputs.h"
#include "design/DesignVerdict.h"
#include "geometry/FilterGeometry.h"
#include "designer/NumberEntry.h"
#include "designer/OutputOptionsDialog.h"
#include "designer/SensitivityTable.h"
#include "designer/TemplateFileDialog.h"
#include "designer/TopView.h"
#include "designer/TuneWindow.h"
#include "numbers/NumberText.h"
#include "platform/DecimalSeparator.h"
#include "platform/SaveFileDialog.h"
#include "response/DesignResponse.h"
#include "poles/PoleText.h"
#include "response/ResponseFigures.h"
#include "response/ResponseWriters.h"
#include "response/UnloadedQ.h"
#include "responseview/ResponseWindow.h"
#include "system/OutputFile.h"
#include "templates/TemplateWriter.h"

#ifndef FARROWICK_VERSION
#error "FARROWICK_VERSION must be defined by the build"
#endif

namespace farrowick::designer {
namespace {

// The entries' own steps where the main window has none.
constexpr long double kFrequencyFineStep = 0.1L;  // MHz
constexpr long double kFrequencyCoarseStep = 1;
constexpr long double kRippleFineStep = 0.01L;    // dB
constexpr long double kRippleCoarseStep = 0.1L;

// Typing pauses this long before a correction starts.
constexpr int kCorrectionDelayMs = 300;

// The rod table's columns.
enum RodColumn {
    kRodNumber,
    kRodGround,
    kRodPosition,
    kRodPositionCorrected,
    kRodLength,
    kRodLengthCorrected,
    kRodGap,  // the open end's gap to the wall
    kRodGapCorrected,
    kRodSpacing,
    kRodSpacingCorrected,
    kRodScrew,      // the tuning screw's nominal depth, corrected
    kRodScrewTurn,  // what a turn of it moves its rod there
};

struct MetalEntry {
    const char* label;
    const char* name;  // as response::FindConductor knows it
};

constexpr MetalEntry kMetals[] = {
    {QT_TRANSLATE_NOOP("DesignerWindow", "Copper"), "copper"},
    {QT_TRANSLATE_NOOP("DesignerWindow", "Brass"), "brass"},
    {QT_TRANSLATE_NOOP("DesignerWindow", "Aluminium"), "aluminium"},
    {QT_TRANSLATE_NOOP("DesignerWindow", "Silver-plated"), "silver"},
    {QT_TRANSLATE_NOOP("DesignerWindow", "Perfect conductor (no loss)"), "pec"},
};

// The edges of the chosen metal's curve, as the Predicted Response window and
// the calculator give them; -20 and -60 dB of the lossless prototype.
const char* const kFigureNames[] = {
    QT_TRANSLATE_NOOP("DesignerWindow", "-3 dB edges"),  QT_TRANSLATE_NOOP("DesignerWindow", "-20 dB edges (lossless)"),
    QT_TRANSLATE_NOOP("DesignerWindow", "-40 dB edges"), QT_TRANSLATE_NOOP("DesignerWindow", "-60 dB edges (lossless)"),
    QT_TRANSLATE_NOOP("DesignerWindow", "Insertion loss"), QT_TRANSLATE_NOOP("DesignerWindow", "Worst return loss"),
    QT_TRANSLATE_NOOP("DesignerWindow", "Unloaded Q"),   QT_TRANSLATE_NOOP("DesignerWindow", "External Q"),
};

// The rows of the box table, in order.
const char* const kBoxRows[] = {
    QT_TRANSLATE_NOOP("DesignerWindow", "Left end clearance"),  QT_TRANSLATE_NOOP("DesignerWindow", "Right end clearance"),
    QT_TRANSLATE_NOOP("DesignerWindow", "Box inside length"),   QT_TRANSLATE_NOOP("DesignerWindow", "Box inside height (quarter wave)"),
    QT_TRANSLATE_NOOP("DesignerWindow", "Box depth"),           QT_TRANSLATE_NOOP("DesignerWindow", "Rod diameter"),
    QT_TRANSLATE_NOOP("DesignerWindow", "Input tap height"),    QT_TRANSLATE_NOOP("DesignerWindow", "Output tap height"),
    QT_TRANSLATE_NOOP("DesignerWindow", "Fractional bandwidth"),
};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Every message a sentence: one full stop at its end.
QString Sentence(QString text)
{
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// Room for `widest` in the entry's font, whatever its size.
int EntryWidth(const QWidget& entry, const QString& widest)
{
    return entry.fontMetrics().horizontalAdvance(widest) + entry.fontMetrics().averageCharWidth() * 2 + 8;
}

QLabel* Unit(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAccessibleName(text);
    return label;
}

void SetCell(QTableWidget* table, int row, int column, const QString& text)
{
    QTableWidgetItem* item = table->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(Qt::AlignVCenter | (column == 0 ? Qt::AlignLeft : Qt::AlignRight));
        table->setItem(row, column, item);
    }
    if (item->text() != text)
        item->setText(text);
}

QString TableText(const QTableWidget& table)
{
    QStringList lines;
    QStringList cells;
    for (int column = 0; column < table.columnCount(); ++column)
        cells << table.horizontalHeaderItem(column)->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    lines << cells.join(QLatin1Char('\t'));
    for (int row = 0; row < table.rowCount(); ++row) {
        cells.clear();
        for (int column = 0; column < table.columnCount(); ++column)
            cells << (table.item(row, column) ? table.item(row, column)->text() : QString());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QTableWidget* Table(const QStringList& headers, const QString& name, QWidget* parent)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setAccessibleName(name);
    // Tab moves on to the next control; the arrows move within the table.
    table->setTabKeyNavigation(false);
    // Never a number cut short: the columns keep room for "12345.67 mm"
    // and a header line, and the table scrolls sideways before it cuts.
    const QFontMetrics metrics = table->fontMetrics();
    int widest = metrics.horizontalAdvance(QStringLiteral("12345.67 mm"));
    for (const QString& header : headers)
        for (const QString& line : header.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    table->horizontalHeader()->setMinimumSectionSize(widest + 12);
    // Ctrl+C copies the whole table as tab-separated lines, headers first,
    // for a spreadsheet or a note.
    auto* copy = new QShortcut(QKeySequence::Copy, table, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(copy, &QShortcut::activated, table,
                     [table] { QGuiApplication::clipboard()->setText(TableText(*table)); });
    // Three rows in sight, under a header of two lines.
    table->setMinimumHeight(3 * table->verticalHeader()->defaultSectionSize() + 2 * metrics.height() + 16 +
                            2 * table->frameWidth());
    return table;
}

// "427.131 … 443.014 MHz", an edge beyond the span said as such.
QString EdgeText(const std::optional<long double>& low, const std::optional<long double>& high, char sep)
{
    const QString lower = low ? Q(FormatFixed(*low, 18, 3, sep)) : QObject::tr("below the span");
    const QString upper = high ? Q(FormatFixed(*high, 18, 3, sep)) : QObject::tr("above the span");
    return lower + QStringLiteral(" \u2026 ") + upper + QStringLiteral(" MHz");
}

// The verdict in a box of three lines, scrolling beyond them: a verdict
// that wrapped onto more lines pushed everything below it down.
constexpr int kVerdictLines = 3;

QWidget* VerdictArea(QLabel* verdict, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("VerdictArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);  // the label carries the text for a reader
    area->setWidget(verdict);
    verdict->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setFixedHeight(kVerdictLines * QFontMetrics(verdict->font()).lineSpacing() + 2 * verdict->margin() + 2);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// A hidden window's layouts are redone only at its show, so its size hints
// hold their first guesses from before any text was set: each layout
// redone now, the innermost first, tells its parent the sizes it needs.
void LayOutWhileHidden(QWidget& window)
{
    const QList<QWidget*> parts = window.findChildren<QWidget*>();
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if ((*part)->layout() != nullptr)
            (*part)->layout()->activate();
    }
    window.layout()->activate();
}

// The chart keeps its span and markers per design by this name.
QString ChartDesignName(const poles::PoleInputs& inputs)
{
    return responseview::ChartView::DesignName({inputs.centreFrequency, inputs.bandwidth, inputs.boxDepth,
                                                inputs.rodDiameter, static_cast<long double>(inputs.poles),
                                                static_cast<long double>(inputs.response), inputs.rippleDb});
}

// What the saved state lost, beside the window and without holding it up.
void ShowStoreNote(QWidget* window, const QString& path, const LoadedState& loaded)
{
    QString text;
    if (loaded.file == LoadedState::File::Unreadable)
        text = DesignerWindow::tr("The saved design in %1 cannot be read (%2). The designer starts from the default "
                                  "design and leaves the file as it is: its state is not saved there until the file "
                                  "is repaired or removed.")
                   .arg(QDir::toNativeSeparators(path), loaded.problem);
    else if (!loaded.dropped.isEmpty())
        text = DesignerWindow::tr("Some entries of the saved design in %1 do not read; the designer uses its defaults "
                                  "in their place:\n%2")
                   .arg(QDir::toNativeSeparators(path), loaded.dropped.join(QLatin1Char('\n')));
    if (text.isEmpty())
        return;
    auto* note = new QMessageBox(QMessageBox::Warning, DesignerWindow::tr("Filter Designer"), text, QMessageBox::Ok,
                                 window);
    note->setObjectName(QStringLiteral("StoreNote"));
    note->setModal(false);
    note->setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(0, note, &QWidget::show);
}

}  // namespace

DesignerWindow::DesignerWindow(DesignerStore store, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(std::move(store)), separator_(platform::DecimalSeparatorOf(QLocale()))
{
    setObjectName(QStringLiteral("FilterDesigner"));
    setWindowTitle(tr("Filter Designer - Farrowick"));
    setAccessibleName(tr("Filter Designer"));
    buildControls();
    connectControls();
    const LoadedState loaded = store_.Load();
    const DesignerState& start = loaded.state;
    if (const int metal = metal_->findData(start.metal); metal >= 0)
        metal_->setCurrentIndex(metal);
    if (start.confirmed)
        confirmed_.emplace(start.inputs, *start.confirmed);
    setInputs(start.inputs);
    useCorrected_->setChecked(start.useCorrected);
    // Sized to the contents with the design's texts in, their layouts brought
    // up to date first: measured on the layouts' first guesses, the window
    // came out a fifth too narrow at 144 dpi and scrolled sideways on a
    // screen that had room.
    LayOutWhileHidden(*this);
    resize(fittedSize(screen()->availableSize()));
    if (!start.windowGeometry.isEmpty())
        restoreGeometry(start.windowGeometry);
    designMenu_->start(start.recentDesigns, start.output);
    ShowStoreNote(this, store_.path(), loaded);
}

DesignerWindow::~DesignerWindow()
{
    // The worker reports to this window: it must be done before the window goes.
    latestCorrection_->store(-1);
    correctionWorker_.clear();
    correctionWorker_.waitForDone();
    saveState();
}

void DesignerWindow::buildControls()
{
    verdict_ = new QLabel(this);
    verdict_->setObjectName(QStringLiteral("Verdict"));
    verdict_->setWordWrap(true);
    verdict_->setAccessibleName(tr("Verdict"));
    QFont bold = verdict_->font();
    bold.setBold(true);
    verdict_->setFont(bold);

    auto* figures = new QGroupBox(tr("Band"), this);
    auto* figureForm = new QFormLayout(figures);
    for (const char* name : kFigureNames) {
        auto* value = new QLabel(figures);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleName(tr(name));
        figureForm->addRow(tr(name) + QLatin1Char(':'), value);
        figures_.emplace_back(QString::fromLatin1(name), value);
    }
    auto* side = new QVBoxLayout;
    side->addWidget(VerdictArea(verdict_, this));
    side->addWidget(figures);

    auto* top = new QHBoxLayout;
    top->addWidget(buildInputs());
    top->addWidget(buildResponseChoice(), 1);
    top->addLayout(side, 1);

    topView_ = new TopView(this);
    topView_->setObjectName(QStringLiteral("TopView"));
    chart_ = new responseview::ChartView(this);
    chart_->setObjectName(QStringLiteral("ResponseChart"));
    chart_->setMinimumSize(380, 300);
    chart_->setAccessibleName(tr("Predicted response chart"));
    asBuilt_ = new AsBuiltPanel(this);
    auto* pictures = new QSplitter(Qt::Horizontal, this);
    pictures->addWidget(topView_);
    pictures->addWidget(chart_);
    pictures->addWidget(asBuilt_);
    pictures->setChildrenCollapsible(false);
    pictures->setSizes({480, 480, 320});

    rods_ = Table({tr("Rod"), tr("Grounded in"), tr("From left wall\nas computed"), tr("From left wall\ncorrected"),
                   tr("Length\nas computed"), tr("Length\ncorrected"), tr("Open-end gap\nas computed"),
                   tr("Open-end gap\ncorrected"), tr("Spacing to next\nas computed"),
                   tr("Spacing to next\ncorrected"), tr("Screw depth\ncorrected"), tr("MHz per turn\ncorrected")},
                  tr("Rods"), this);
    rods_->setObjectName(QStringLiteral("RodTable"));
    // The short columns give their room to the numbers' two-line headers.
    rods_->horizontalHeader()->setSectionResizeMode(kRodNumber, QHeaderView::ResizeToContents);
    rods_->horizontalHeader()->setSectionResizeMode(kRodGround, QHeaderView::ResizeToContents);
    box_ = Table({tr("Box and taps"), tr("As computed"), tr("Corrected")}, tr("Box and taps"), this);
    box_->setObjectName(QStringLiteral("BoxTable"));
    box_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    box_->setRowCount(static_cast<int>(std::size(kBoxRows)));
    for (int row = 0; row < box_->rowCount(); ++row)
        SetCell(box_, row, 0, tr(kBoxRows[row]));
    sensitivity_ = new SensitivityTable(separator_, this);
    auto* boxTabs = new QTabWidget(this);
    boxTabs->setObjectName(QStringLiteral("BoxTabs"));
    boxTabs->setAccessibleName(tr("Box and taps, sensitivity"));
    boxTabs->setUsesScrollButtons(false);  // two short titles; arrows would only cut them
    boxTabs->tabBar()->setAccessibleName(tr("Tables"));
    boxTabs->addTab(box_, tr("Box and taps"));
    boxTabs->addTab(sensitivity_, tr("Sensitivity"));
    auto* tables = new QWidget(this);
    auto* tableRow = new QHBoxLayout(tables);
    tableRow->setContentsMargins(0, 0, 0, 0);
    tableRow->addWidget(rods_, 2);  // its many columns take the room
    tableRow->addWidget(boxTabs, 1);
    // The box table's three columns whole: the rod table scrolls sideways instead.
    box_->resizeColumnToContents(0);
    boxTabs->setMinimumWidth(box_->columnWidth(0) + 2 * box_->horizontalHeader()->minimumSectionSize() +
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * box_->frameWidth() + 12);

    auto* parts = new QSplitter(Qt::Vertical, this);
    parts->addWidget(pictures);
    parts->addWidget(tables);
    parts->setStretchFactor(0, 1);
    parts->setStretchFactor(1, 0);
    const int line = fontMetrics().height();
    parts->setSizes({20 * line, 14 * line});
    parts->setChildrenCollapsible(false);

    saveTemplate_ = new QPushButton(tr("Save Drilling &Template\u2026"), this);
    saveTouchstone_ = new QPushButton(tr("Save T&ouchstone\u2026"), this);
    check_ = new QPushButton(tr("Check with &Field Solver\u2026"), this);
    confirm_ = new QPushButton(tr("Co&nfirm in Field Solver\u2026"), this);
    confirm_->setToolTip(tr("Correct the dimensions against the filter as drawn, run the field solver on them, "
                            "and where it differs, refit the model and correct once more (minutes per run). "
                            "Always on the normal mesh, whose two meshes give the converged figures a refit "
                            "needs, whatever the check's mesh"));
    summary_ = new QPushButton(tr("Solver &Summary\u2026"), this);
    summary_->setToolTip(tr("The last field-solver run's summary, whatever design is on show now"));
    summary_->setEnabled(false);
    connect(summary_, &QPushButton::clicked, this, &DesignerWindow::summaryRequested);
    runNote_ = new QLabel(this);
    runNote_->setObjectName(QStringLiteral("RunNote"));
    runNote_->setWordWrap(true);
    runNote_->hide();
    tune_ = new QPushButton(tr("Tune from &Measurement\u2026"), this);
    tune_->setToolTip(tr("Open the analyser's Touchstone file of the filter as built: which screw to turn, "
                         "which way and how far; the file is watched, so each new measurement saved over it "
                         "updates the advice"));
    connect(tune_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Tune from Measurement"), QString(),
                                                          tr("Touchstone files (*.s2p *.s1p);;All files (*)"));
        if (!path.isEmpty())
            openTuning(path);
    });
    auto* close = new QPushButton(tr("Close"), this);
    for (QPushButton* button : {saveTemplate_, saveTouchstone_, check_, confirm_, summary_, tune_, close})
        button->setAccessibleName(button->text().remove(QLatin1Char('&')).remove(QChar(0x2026)));
    connect(saveTemplate_, &QPushButton::clicked, this, &DesignerWindow::askAndSaveTemplate);
    connect(saveTouchstone_, &QPushButton::clicked, this, &DesignerWindow::askAndSaveTouchstone);
    connect(check_, &QPushButton::clicked, this, [this] {
        if (!design_.validity.HasDimensions() || !runAnyway(tr("Check with Field Solver")))
            return;
        const bool corrected = useCorrected_->isChecked();
        if (corrected) {
            if (const QString problem = correctedOrWhyNot(); !problem.isEmpty()) {
                QMessageBox::warning(this, tr("Check with Field Solver"), problem);
                return;
            }
        }
        emit fieldSolverCheckRequested(design_.inputs, corrected);
    });
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (design_.validity.HasDimensions() && runAnyway(tr("Confirm in Field Solver")))
            emit fieldSolverConfirmRequested(design_.inputs);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    // Started alone, the designer is the program: Ctrl+Q ends it.
    if (parentWidget() == nullptr) {
        auto* quit = new QShortcut(QKeySequence(QKeySequence::Quit), this);
        connect(quit, &QShortcut::activated, qApp, &QApplication::closeAllWindows);
    }

    mesh_ = new QComboBox(this);
    mesh_->setObjectName(QStringLiteral("Mesh"));
    mesh_->addItem(tr("Draft"), QStringLiteral("draft"));
    mesh_->addItem(tr("Normal"), QStringLiteral("normal"));
    mesh_->addItem(tr("Fine"), QStringLiteral("fine"));
    mesh_->setAccessibleName(tr("Field-solver check's mesh"));
    mesh_->setToolTip(tr("Draft solves one mesh; normal and fine solve the coarser meshes too, and give the "
                         "centre and width the meshes converge to, with their spread (several times as long)"));
    auto* meshLabel = new QLabel(tr("Mes&h:"), this);
    meshLabel->setBuddy(mesh_);

    // The outputs on one row, the solver's on the next: one row of them all
    // was wider than a 1366-pixel screen at large fonts.
    designMenu_ = new DesignMenu(*this);
    auto* outputs = new QHBoxLayout;
    outputs->addWidget(designMenu_->button());
    outputs->addWidget(saveTemplate_);
    outputs->addWidget(saveTouchstone_);
    outputs->addStretch(1);
    auto* solver = new QHBoxLayout;
    solver->addWidget(meshLabel);
    solver->addWidget(mesh_);
    solver->addWidget(check_);
    solver->addWidget(confirm_);
    solver->addWidget(summary_);
    solver->addStretch(1);
    solver->addWidget(close);

    // Everything above the buttons scrolls where the screen is too small for
    // it at the font's size; the buttons stay in sight.
    auto* content = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addLayout(top);
    contentLayout->addWidget(parts, 1);
    contentLayout->addWidget(buildCorrectionRow());
    contentLayout->addWidget(runNote_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("DesignerScroll"));
    scroll->setAccessibleName(tr("Design"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(outputs);
    layout->addLayout(solver);
}

QSize DesignerWindow::fittedSize(const QSize& available) const
{
    // Room for the contents whole where the screen has it, the buttons below them.
    const auto* scroll = findChild<QScrollArea*>(QStringLiteral("DesignerScroll"));
    const QSize buttons(0, sizeHint().height() - scroll->sizeHint().height());
    const QSize whole = scroll->widget()->sizeHint().expandedTo(scroll->widget()->minimumSizeHint());
    // Beside them the window's margins, the scroll area's frame and its
    // bar, which the font's size makes wider.
    const QMargins margins = layout()->contentsMargins();
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    const QSize around(margins.left() + margins.right() + 2 * scroll->frameWidth() + bar,
                       margins.top() + margins.bottom() + 2 * scroll->frameWidth());
    return StartSize(available, whole + buttons + around);
}

QSize DesignerWindow::StartSize(const QSize& available, const QSize& wanted)
{
    // Room left for the frame and its title bar.
    return QSize(1180, 820).expandedTo(wanted).boundedTo(available - QSize(16, 48));
}

QWidget* DesignerWindow::buildCorrectionRow()
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    useCorrected_ = new QCheckBox(tr("&Use corrected dimensions"), row);
    useCorrected_->setObjectName(QStringLiteral("UseCorrected"));
    useCorrected_->setAccessibleName(tr("Use corrected dimensions"));
    useCorrected_->setToolTip(tr("Correct the rods, spacings and taps against the filter as drawn, so that it gives "
                                 "the prototype's response; the template, Touchstone and field-solver outputs then "
                                 "use the corrected dimensions."));
    correctionState_ = new QLabel(row);
    correctionState_->setObjectName(QStringLiteral("CorrectionState"));
    correctionState_->setWordWrap(true);
    correctionState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    correctionState_->setAccessibleName(tr("Correction"));
    line->addWidget(useCorrected_);
    line->addWidget(correctionState_, 1);
    line->addWidget(tune_);

    correctionWorker_.setMaxThreadCount(1);
    correctionDelay_ = new QTimer(this);
    correctionDelay_->setSingleShot(true);
    correctionDelay_->setInterval(kCorrectionDelayMs);
    connect(correctionDelay_, &QTimer::timeout, this, &DesignerWindow::startCorrection);
    connect(useCorrected_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            scheduleCorrection();
        else
            correctionDelay_->stop();
        recomputeAsDrawn();
        showVerdict();
        showChart();
        showCorrection();
        showTopView();
    });
    return row;
}

QWidget* DesignerWindow::buildInputs()
{
    auto* group = new QGroupBox(tr("Filter"), this);
    auto* form = new QFormLayout(group);
    struct Row {
        NumberEntry** entry;
        const char* name;
        QString label;
        QString unit;
        int decimals;
    };
    const Row rows[] = {
        {&frequency_, "CentreFrequency", tr("&Centre frequency:"), tr("MHz"), 3},
        {&bandwidth_, "Bandwidth", tr("&Bandwidth \u00b1:"), tr("MHz"), 2},
        {&depth_, "BoxDepth", tr("Box &depth:"), tr("mm"), 2},
        {&rod_, "RodDiameter", tr("&Rod diameter:"), tr("mm"), 2},
    };
    for (const Row& row : rows) {
        auto* entry = new NumberEntry(row.decimals, separator_, group);
        entry->setObjectName(QString::fromLatin1(row.name));
        entry->setAccessibleName(QString(row.label).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed() +
                                 QStringLiteral(", ") + row.unit);
        entry->setFixedWidth(EntryWidth(*entry, QStringLiteral("99999.999")));
        *row.entry = entry;
        auto* line = new QHBoxLayout;
        line->addWidget(entry);
        line->addWidget(Unit(row.unit, group));
        auto* label = new QLabel(row.label, group);
        label->setBuddy(entry);
        form->addRow(label, line);
    }
    frequency_->setToolTip(tr("Up/Down: 0.1 MHz, Page Up/Page Down: 1 MHz"));
    depth_->setToolTip(tr("Up/Down: 0.01 mm, Page Up/Page Down: 1 mm"));
    rod_->setToolTip(tr("Up/Down: 0.01 mm, Page Up/Page Down: 1 mm"));
    return group;
}

QWidget* DesignerWindow::buildResponseChoice()
{
    auto* group = new QGroupBox(tr("Response"), this);
    auto* form = new QFormLayout(group);
    poles_ = new QSpinBox(group);
    poles_->setObjectName(QStringLiteral("Poles"));
    poles_->setRange(poles::kMinPoles, poles::kMaxPoles);
    poles_->setAccessibleName(tr("Number of poles"));
    auto* polesLabel = new QLabel(tr("&Poles:"), group);
    polesLabel->setBuddy(poles_);
    form->addRow(polesLabel, poles_);

    response_ = new QComboBox(group);
    response_->setObjectName(QStringLiteral("Response"));
    response_->addItem(tr("Butterworth (maximally flat)"), static_cast<int>(poles::Response::Butterworth));
    response_->addItem(tr("Chebyshev (equal ripple)"), static_cast<int>(poles::Response::Chebyshev));
    response_->setAccessibleName(tr("Response"));
    auto* responseLabel = new QLabel(tr("R&esponse:"), group);
    responseLabel->setBuddy(response_);
    form->addRow(responseLabel, response_);

    ripple_ = new NumberEntry(2, separator_, group);
    ripple_->setObjectName(QStringLiteral("Ripple"));
    ripple_->setAccessibleName(tr("Pass-band ripple, dB"));
    ripple_->setToolTip(tr("0.01 to 1 dB. Up/Down: 0.01 dB, Page Up/Page Down: 0.1 dB"));
    ripple_->setFixedWidth(EntryWidth(*ripple_, QStringLiteral("0.000")));
    auto* rippleLine = new QHBoxLayout;
    rippleLine->addWidget(ripple_);
    rippleLine->addWidget(Unit(tr("dB"), group));
    rippleLine->addStretch(1);
    auto* rippleLabel = new QLabel(tr("Ripp&le:"), group);
    rippleLabel->setBuddy(ripple_);
    form->addRow(rippleLabel, rippleLine);

    auto* note = new QLabel(tr("A Butterworth filter has only about 8 dB return loss at 80 % of its band; "
                               "a Chebyshev with 0.01 to 0.04 dB ripple gives 26 to 20 dB."),
                            group);
    note->setObjectName(QStringLiteral("ResponseNote"));
    note->setWordWrap(true);
    note->setAccessibleName(note->text());
    form->addRow(note);

    metal_ = new QComboBox(group);
    metal_->setObjectName(QStringLiteral("Metal"));
    for (const MetalEntry& metal : kMetals)
        metal_->addItem(tr(metal.label), QString::fromLatin1(metal.name));
    metal_->setAccessibleName(tr("Metal of rods and box"));
    auto* metalLabel = new QLabel(tr("&Metal:"), group);
    metalLabel->setBuddy(metal_);
    form->addRow(metalLabel, metal_);
    return group;
}

void DesignerWindow::connectControls()
{
    for (NumberEntry* entry : {frequency_, bandwidth_, depth_, rod_, ripple_}) {
        connect(entry, &NumberEntry::edited, this, &DesignerWindow::recompute);
        connect(entry, &NumberEntry::stepRequested, this,
                [this, entry](int direction, bool coarse) { step(entry, direction, coarse); });
    }
    connect(poles_, &QSpinBox::valueChanged, this, &DesignerWindow::recompute);
    connect(response_, &QComboBox::currentIndexChanged, this, &DesignerWindow::recompute);
    connect(metal_, &QComboBox::currentIndexChanged, this, &DesignerWindow::recompute);
}

// The main window's spin-button rules for its inputs, the designer's own
// steps for the frequency and the ripple.
void DesignerWindow::step(NumberEntry* entry, int direction, bool coarse)
{
    const std::optional<long double> now = entry->value();
    if (!now)
        return;
    long double next = *now;
    if (entry == frequency_ || entry == ripple_) {
        const bool frequency = entry == frequency_;
        const long double size = frequency ? (coarse ? kFrequencyCoarseStep : kFrequencyFineStep)
                                           : (coarse ? kRippleCoarseStep : kRippleFineStep);
        next = direction > 0 ? next + size : next - size;
        if (frequency)
            next = std::max(next, kFrequencyFineStep);
        else
            next = std::clamp(next, poles::kMinRippleDb, poles::kMaxRippleDb);
    } else {
        const SpinInput input = entry == bandwidth_ ? (coarse ? SpinInput::BandwidthCoarse : SpinInput::BandwidthFine)
                                : entry == depth_   ? (coarse ? SpinInput::BoxDepthCoarse : SpinInput::BoxDepthFine)
                                                    : (coarse ? SpinInput::RodDiameterCoarse : SpinInput::RodDiameterFine);
        const auto rule = std::find_if(kSpinButtons.begin(), kSpinButtons.end(),
                                       [input](const SpinButtonRule& r) { return r.input == input; });
        FilterDesign record;
        record.*(rule->field) = next;
        if (direction > 0)
            StepUp(record, input);
        else
            StepDown(record, input);
        next = record.*(rule->field);
    }
    entry->setValue(next);
    recompute();
}

void DesignerWindow::startFrom(const poles::PoleInputs& four)
{
    poles::PoleInputs in = inputs().value_or(design_.inputs);
    in.centreFrequency = four.centreFrequency;
    in.bandwidth = four.bandwidth;
    in.boxDepth = four.boxDepth;
    in.rodDiameter = four.rodDiameter;
    setInputs(in);
}

void DesignerWindow::setInputs(const poles::PoleInputs& in)
{
    updating_ = true;
    frequency_->setValue(in.centreFrequency);
    bandwidth_->setValue(in.bandwidth);
    depth_->setValue(in.boxDepth);
    rod_->setValue(in.rodDiameter);
    ripple_->setValue(in.rippleDb);
    poles_->setValue(std::clamp(in.poles, poles::kMinPoles, poles::kMaxPoles));
    response_->setCurrentIndex(in.response == poles::Response::Chebyshev ? 1 : 0);
    updating_ = false;
    recompute();
}

std::optional<poles::PoleInputs> DesignerWindow::inputs() const
{
    const auto f = frequency_->value();
    const auto b = bandwidth_->value();
    const auto h = depth_->value();
    const auto d = rod_->value();
    const auto r = ripple_->value();
    const auto response = static_cast<poles::Response>(response_->currentData().toInt());
    if (!f || !b || !h || !d || (!r && response == poles::Response::Chebyshev))
        return std::nullopt;
    return poles::PoleInputs{*f, *b, *h, *d, poles_->value(), response, r.value_or(design_.inputs.rippleDb)};
}

void DesignerWindow::recompute()
{
    if (updating_)
        return;
    const bool chebyshev = response_->currentIndex() == 1;
    ripple_->setEnabled(chebyshev);
    bandwidth_->setToolTip(
        chebyshev ? tr("Half the width of the ripple band, where the response stays within the ripple; its -3 dB "
                       "band is wider. Up/Down: 0.1 MHz, Page Up/Page Down: 1 MHz")
                  : tr("Half the width of the -3 dB band. Up/Down: 0.1 MHz, Page Up/Page Down: 1 MHz"));
    curve_.reset();
    if (const std::optional<poles::PoleInputs> in = inputs()) {
        design_ = poles::Design(*in);
    } else {
        design_ = poles::PoleDesign{};
        design_.validity.reasons.push_back(tr("every entry needs a number").toStdString());
    }
    if (design_.validity.HasDimensions()) {
        try {
            curve_ = response::ResponseCurve(design_, chosenMetal());
        } catch (const std::exception&) {
            curve_.reset();  // a rod the loss formula does not take: no chart
        }
    }
    if (correctionInputs_ && !(design_.validity.HasDimensions() && *correctionInputs_ == design_.inputs)) {
        correctionInputs_.reset();
        correction_.reset();
        correctionProblem_.clear();
    }
    if (useCorrected_->isChecked())
        scheduleCorrection();
    showDimensions();
    showRunNote();
    emit designChanged();
}

// The design's own verdict with what only the filter as drawn and its
// correction can tell: a layout the model refuses or a correction that
// failed stops the build; an as-drawn band off the chart asks for care (the
// correction moves it back).
poles::Validity DesignerWindow::buildVerdict() const
{
    poles::Validity v = design_.validity;
    if (!v.HasDimensions())
        return v;
    std::vector<std::string> stops;
    if (curve_ && !asDrawnProblem_.isEmpty())
        stops.push_back(asDrawnProblem_.toStdString());
    if (useCorrected_->isChecked() && !confirmation() && correctionInputs_ && *correctionInputs_ == design_.inputs) {
        if (!correctionProblem_.isEmpty())
            stops.push_back("the correction failed: " + correctionProblem_.toStdString());
        else if (!correction_->Met())
            stops.push_back("no correction meets the target: " + correction::ShortfallText(correction_->after));
    }
    if (!stops.empty()) {
        if (v.standing != poles::Standing::NotValid)
            v.reasons.clear();  // a caution gives way to what stops the build
        v.standing = poles::Standing::NotValid;
        v.reasons.insert(v.reasons.end(), stops.begin(), stops.end());
    } else if (asDrawn_ && !response::FiguresOf(*asDrawn_).centreMHz && v.standing != poles::Standing::NotValid) {
        v.standing = poles::Standing::Critical;
        v.reasons.push_back("the filter as drawn shows no pass band in the chart's span: use the corrected "
                            "dimensions");
    }
    return v;
}

void DesignerWindow::showVerdict()
{
    const poles::Validity v = buildVerdict();
    standing_ = v.standing;
    QString text;
    VerdictColour colour = VerdictColour::Teal;
    QStringList reasons;
    for (const std::string& reason : v.reasons)
        reasons << Q(reason);
    switch (v.standing) {
    case poles::Standing::Valid: text = tr("The design is valid."); break;
    case poles::Standing::Critical:
        text = tr("Critical: %1.").arg(reasons.join(QStringLiteral("; ")));
        colour = VerdictColour::Fuchsia;
        break;
    case poles::Standing::NotValid:
        text = tr("Not valid: %1.").arg(reasons.join(QStringLiteral("; ")));
        colour = VerdictColour::Red;
        break;
    case poles::Standing::Refused:
        text = tr("No design: %1.").arg(reasons.join(QStringLiteral("; ")));
        colour = VerdictColour::Red;
        break;
    }
    const Rgb rgb = ColourRgb(colour);
    QPalette palette = verdict_->palette();
    palette.setColor(QPalette::WindowText, QColor(rgb.red, rgb.green, rgb.blue));
    verdict_->setPalette(palette);
    verdict_->setText(text);
    verdict_->setAccessibleDescription(text);
    showOutputs();
}

// A design that cannot be built draws no template; a run on it asks first.
void DesignerWindow::showOutputs()
{
    const bool have = design_.validity.HasDimensions();
    const bool buildable = have && standing_ != poles::Standing::NotValid;
    saveTemplate_->setEnabled(buildable);
    saveTemplate_->setToolTip(buildable || !have ? QString() : verdict_->text());
    saveTouchstone_->setEnabled(curve_.has_value());
    check_->setEnabled(have);
    confirm_->setEnabled(have);
    tune_->setEnabled(have);
}

void DesignerWindow::showTables()
{
    const bool have = design_.validity.HasDimensions();
    const poles::DimensionTexts t = poles::TextsOf(design_, separator_, poles::Millimetres::Hundredths);
    const int n = have ? static_cast<int>(design_.rods.size()) : 0;
    if (rods_->rowCount() != n)
        rods_->setRowCount(n);
    const QString none = QStringLiteral("\u2013");
    const correction::HandedDimensions* confirmed = confirmation();
    const correction::Dimensions* c = confirmed ? &confirmed->dimensions : correction_ ? &correction_->corrected : nullptr;
    const auto mm = [this, &none, c](auto value) {
        return c ? Q(poles::MillimetreText(value(*c), separator_, poles::Millimetres::Hundredths)) : none;
    };
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const poles::RodDimensions& rod = design_.rods[k];
        SetCell(rods_, i, kRodNumber, QString::number(rod.number));
        SetCell(rods_, i, kRodGround, rod.groundedIn == poles::Wall::Bottom ? tr("bottom wall") : tr("top wall"));
        SetCell(rods_, i, kRodPosition, Q(t.positions[k]));
        SetCell(rods_, i, kRodPositionCorrected, mm([k](const correction::Dimensions& d) { return d.Position(k); }));
        SetCell(rods_, i, kRodLength, Q(t.rodLength));
        SetCell(rods_, i, kRodLengthCorrected, mm([k](const correction::Dimensions& d) { return d.rodLengths[k]; }));
        // The box's inside height stays the quarter wave; only the rods change.
        SetCell(rods_, i, kRodGap,
                Q(poles::MillimetreText(design_.quarterWave - design_.rodLength, separator_, poles::Millimetres::Hundredths)));
        SetCell(rods_, i, kRodGapCorrected,
                mm([this, k](const correction::Dimensions& d) { return design_.quarterWave - d.rodLengths[k]; }));
        const bool spaced = i + 1 < n;
        SetCell(rods_, i, kRodSpacing, spaced ? Q(t.spacings[k]) : none);
        SetCell(rods_, i, kRodSpacingCorrected,
                spaced ? mm([k](const correction::Dimensions& d) { return d.spacings[k]; }) : none);
        const bool screwed = c && c->screws && !c->screws->depths.empty();
        SetCell(rods_, i, kRodScrew,
                screwed ? mm([k](const correction::Dimensions& d) {
                    return d.screws->depths[d.screws->depths.size() == 1 ? 0 : k];
                })
                        : none);
        const bool turned = !confirmed && correction_ && correction_->screws && k < correction_->screws->rods.size();
        SetCell(rods_, i, kRodScrewTurn,
                turned ? Q(FormatFixed(correction_->screws->rods[k].mhzPerTurn, 18, 2, separator_)) : none);
    }
    const QString values[] = {
        have ? Q(t.endClearance) : none, have ? Q(t.endClearance) : none, have ? Q(t.boxWidth) : none,
        have ? Q(t.quarterWave) : none,  have ? Q(t.boxDepth) : none,     have ? Q(t.rodDiameter) : none,
        have ? Q(t.tapHeight) : none,    have ? Q(t.tapHeight) : none,    have ? Q(t.fractionalBandwidth) : none,
    };
    const auto clearance = [](const correction::Dimensions& d) { return d.endClearance; };
    const auto tap = [](const correction::Dimensions& d) { return d.tapHeight; };
    // What the correction leaves as designed reads the same in both columns.
    const QString corrected[] = {
        mm(clearance), mm(clearance), mm([](const correction::Dimensions& d) { return d.BoxWidth(); }),
        c ? values[3] : none, c ? values[4] : none, c ? values[5] : none,
        mm(tap), mm(tap), c ? values[8] : none,
    };
    for (int row = 0; row < box_->rowCount(); ++row) {
        SetCell(box_, row, 1, values[row]);
        SetCell(box_, row, 2, corrected[row]);
    }

    std::optional<response::ResponseFigures> figures;
    if (curve_)
        figures = response::FiguresOf(response::ModelOf(design_, chosenMetal()), *curve_);
    auto number = [this](const std::optional<long double>& value, int decimals, const QString& unit) {
        return value ? Q(FormatFixed(*value, 18, decimals, separator_)) + QLatin1Char(' ') + unit : QStringLiteral("\u2013");
    };
    for (auto& [name, label] : figures_) {
        QString text = none;
        if (have) {
            if (figures && name == QLatin1String("-3 dB edges"))
                text = EdgeText(figures->lower3dBMHz, figures->upper3dBMHz, separator_);
            else if (name == QLatin1String("-20 dB edges (lossless)"))
                text = EdgeText(design_.band.edges[1].lowMHz, design_.band.edges[1].highMHz, separator_);
            else if (figures && name == QLatin1String("-40 dB edges"))
                text = EdgeText(figures->lower40dBMHz, figures->upper40dBMHz, separator_);
            else if (name == QLatin1String("-60 dB edges (lossless)"))
                text = EdgeText(design_.band.edges[3].lowMHz, design_.band.edges[3].highMHz, separator_);
            else if (name == QLatin1String("External Q"))
                text = number(design_.externalQ, 2, QString()).trimmed();
            else if (figures && name == QLatin1String("Insertion loss"))
                text = number(figures->insertionLossDb, 3, tr("dB"));
            else if (figures && name == QLatin1String("Worst return loss"))
                text = number(figures->worstReturnLossDb, 2, tr("dB"));
            else if (figures && name == QLatin1String("Unloaded Q"))
                text = figures->unloadedQ && std::isinf(*figures->unloadedQ) ? tr("infinite")
                                                                             : number(figures->unloadedQ, 0, QString()).trimmed();
        }
        label->setText(text);
    }
}

response::Conductor DesignerWindow::chosenMetal() const
{
    // The list offers only names FindConductor knows.
    return *response::FindConductor(metal_->currentData().toString().toStdString());
}

// Corrected dimensions chosen, and a correction of these inputs that meets
// its targets: what the outputs then use.
bool DesignerWindow::correctedInUse() const
{
    return correctedSet() != nullptr;
}

// A field-solver confirmation of the design on show.
const correction::HandedDimensions* DesignerWindow::confirmation() const
{
    return confirmed_ && confirmed_->first == design_.inputs ? &confirmed_->second : nullptr;
}

// What the outputs cut where corrected dimensions are asked for: the set a
// confirmation proved for the design on show, else the worker's correction
// where it meets its targets.
const correction::Dimensions* DesignerWindow::correctedSet() const
{
    if (!useCorrected_->isChecked())
        return nullptr;
    if (const correction::HandedDimensions* confirmed = confirmation())
        return &confirmed->dimensions;
    if (correctionInputs_ && *correctionInputs_ == design_.inputs && correction_ && correction_->Met())
        return &correction_->corrected;
    return nullptr;
}

// The as-drawn model of the corrected set: refitted to the solver's run
// where a confirmation gave it.
asdrawn::AsDrawnModel DesignerWindow::correctedModel(long double conductivity) const
{
    const correction::HandedDimensions* confirmed = confirmation();
    return asdrawn::AsDrawnModel(correction::GeometryOf(design_, *correctedSet()), conductivity,
                                 confirmed ? confirmed->calibration : asdrawn::Calibration{});
}

TuneWindow* DesignerWindow::openTuning(const QString& path)
{
    if (tuneWindow_ == nullptr)
        tuneWindow_ = new TuneWindow(this);
    try {
        geometry::FilterGeometry layout =
            correctedInUse() ? correction::GeometryOf(design_, *correctedSet()) : geometry::BuildGeometry(design_);
        if (correctedInUse() && correction_ && correction_->screws) {
            geometry::ScrewSetting screws;
            for (const asdrawn::ScrewTuning& rod : correction_->screws->rods)
                screws.depths.push_back(static_cast<long double>(rod.depthMm));
            geometry::FitScrews(layout, screws);
        }
        tuneWindow_->setDrawing(design_, layout, chosenMetal().conductivity);
    } catch (const std::exception& error) {
        QMessageBox::warning(this, tr("Tune from Measurement"), tr("The filter cannot be drawn: %1").arg(Q(error.what())));
        return tuneWindow_;
    }
    tuneWindow_->openMeasurement(path);
    tuneWindow_->show();
    tuneWindow_->raise();
    return tuneWindow_;
}

void DesignerWindow::recomputeAsDrawn()
{
    asDrawn_.reset();
    asDrawnReach_.reset();
    asDrawnBandOff_.reset();
    asDrawnProblem_.clear();
    asDrawnCorrected_ = false;
    if (!curve_) {
        asBuilt_->clearFilter(tr("the design has no dimensions"));
        sensitivity_->clearFilter(tr("the design has no dimensions"));
        return;
    }
    asDrawnCorrected_ = correctedInUse();
    try {
        const long double conductivity = chosenMetal().conductivity;
        const asdrawn::AsDrawnModel model = asDrawnCorrected_
                                                ? correctedModel(conductivity)
                                                : asdrawn::AsDrawnModel(geometry::BuildGeometry(design_), conductivity);
        asDrawn_ = asdrawn::SampleCurve(model, response::DefaultRange(design_));
        if (!response::FiguresOf(*asDrawn_).centreMHz)
            reachAsDrawnBand(model);
        if (asDrawnCorrected_)
            asBuilt_->setFilter(correction::CorrectedDesign(design_, *correctedSet()),
                                correction::GeometryOf(design_, *correctedSet()));
        else
            asBuilt_->setFilter(design_, geometry::BuildGeometry(design_));
        const correction::HandedDimensions* confirmed = asDrawnCorrected_ ? confirmation() : nullptr;
        sensitivity_->setFilter(design_, asDrawnCorrected_ ? *correctedSet() : correction::DimensionsOf(design_),
                                confirmed ? confirmed->calibration : asdrawn::Calibration{});
    } catch (const std::exception& error) {
        asDrawn_.reset();  // a layout the model cannot take: the ideal curve alone, and the reason
        asDrawnCorrected_ = false;
        asDrawnProblem_ = tr("the filter as drawn cannot be modelled: %1").arg(Q(error.what()));
        asBuilt_->clearFilter(asDrawnProblem_);
        sensitivity_->clearFilter(asDrawnProblem_);
    }
}

// Rods far from their quarter wave put the band off the span: a second
// sweep reaches it, so that the chart says where it is and can be moved
// there; the verdict still reads the span's.
void DesignerWindow::reachAsDrawnBand(const asdrawn::AsDrawnModel& model)
{
    std::optional<asdrawn::BandOffSpan> band = asdrawn::SweepToBand(model, design_, response::DefaultRange(design_));
    if (!band)
        return;
    const response::ResponseFigures& figures = band->figures.figures;
    if (figures.lower3dBMHz && figures.upper3dBMHz)
        asDrawnBandOff_ = std::pair{*figures.lower3dBMHz, *figures.upper3dBMHz};
    asDrawnBeside_ = band->beside;
    asDrawnReach_ = std::move(band->curve);
}

void DesignerWindow::showChart()
{
    responseview::ChartContent content;
    if (curve_) {
        content.curve = *curve_;
        content.title = tr("%1 MHz \u00b1%2 MHz, %3 poles %4, %5")
                            .arg(Q(FormatFixed(design_.inputs.centreFrequency, 18, 3, separator_)),
                                 Q(FormatFixed(design_.inputs.bandwidth, 18, 2, separator_)))
                            .arg(design_.Poles())
                            .arg(Q(poles::ResponseText(design_.inputs, separator_)), metal_->currentText());
        content.lower3dBMHz = poles::HalfPowerBand(design_).lowMHz;
        content.upper3dBMHz = poles::HalfPowerBand(design_).highMHz;
        content.lower40dBMHz = design_.band.edges[2].lowMHz;
        content.upper40dBMHz = design_.band.edges[2].highMHz;
        content.asDrawn = asDrawnReach_ ? asDrawnReach_ : asDrawn_;
        content.asDrawnName = !asDrawnCorrected_ ? tr("as drawn")
                              : confirmation() ? tr("as drawn, confirmed dimensions")
                                               : tr("as drawn, corrected");
        // Far enough off, the drawn filter's band lies beyond the span: a
        // flat line at 0 dB that would otherwise read as a fault of the chart.
        if (asDrawnBandOff_)
            content.asDrawnName += (asDrawnBeside_ < 0 ? tr(" (its band %1 ... %2 MHz, below the span: End shows it)")
                                                       : tr(" (its band %1 ... %2 MHz, above the span: End shows it)"))
                                       .arg(Q(FormatFixed(asDrawnBandOff_->first, 18, 3, separator_)),
                                            Q(FormatFixed(asDrawnBandOff_->second, 18, 3, separator_)));
        else if (asDrawn_ && std::none_of(asDrawn_->begin(), asDrawn_->end(), [](const response::SParameterSample& s) {
                     return std::norm(s.s21) >= 0.5L;
                 }))
            content.asDrawnName += tr(" (its band off the chart)");
        if (simulated_ && simulatedInputs_ && *simulatedInputs_ == design_.inputs &&
            metal_->currentData().toString() == simulatedMetal_) {
            content.overlay = simulated_;
            content.overlayName = !simulatedCorrected_ ? tr("simulated")
                                  : confirmation()     ? tr("simulated, confirmed dimensions")
                                                       : tr("simulated, corrected");
        }
    }
    if (curve_ && reference_) {
        content.reference = reference_;
        content.referenceName = referenceName_;
    }
    chart_->setContent(std::move(content), ChartDesignName(design_.inputs));
}

QString DesignerWindow::verdictText() const
{
    return verdict_->text();
}

QString DesignerWindow::correctionText() const
{
    return correctionState_->text();
}

void DesignerWindow::scheduleCorrection()
{
    if (!design_.validity.HasDimensions() || correctionInputs_)
        return;
    correctionDelay_->start();
}

void DesignerWindow::startCorrection()
{
    if (!design_.validity.HasDimensions() || correctionInputs_ || correctingInputs_ == design_.inputs)
        return;
    correctingInputs_ = design_.inputs;
    const int generation = ++correctionGeneration_;
    latestCorrection_->store(generation);
    correctionWorker_.start([this, generation, latest = latestCorrection_, design = design_] {
        // Dropped unstarted when the inputs moved on meanwhile.
        if (latest->load() != generation)
            return;
        std::optional<correction::Correction> result;
        QString problem;
        try {
            // As the calculator corrects: the screws at their nominal depths.
            correction::CorrectionOptions options;
            options.screws = correction::kBuildersScrews;
            result = correction::Correct(design, options);
        } catch (const std::exception& error) {
            problem = Q(error.what());
        }
        QMetaObject::invokeMethod(
            this, [this, generation, inputs = design.inputs, result = std::move(result), problem] {
                finishCorrection(generation, inputs, result, problem);
            },
            Qt::QueuedConnection);
    });
}

void DesignerWindow::finishCorrection(int generation, const poles::PoleInputs& inputs,
                                      std::optional<correction::Correction> result, const QString& problem)
{
    if (generation != correctionGeneration_ || !(inputs == design_.inputs))
        return;
    correctingInputs_.reset();
    correctionInputs_ = inputs;
    correction_ = std::move(result);
    correctionProblem_ = problem;
    emit correctionFinished();
    showDimensions();
}

// The drawing shows what the outputs cut: the corrected rods, each its own
// length, where the corrected dimensions are in use.
void DesignerWindow::showTopView()
{
    auto [drawn, screws] = drawnDesign();
    topView_->setDesign(drawn, separator_, poles::Millimetres::Hundredths, std::move(screws));
}

std::pair<poles::PoleDesign, std::vector<long double>> DesignerWindow::drawnDesign() const
{
    if (const correction::Dimensions* cut = correctedSet())
        return {correction::CorrectedDesign(design_, *cut),
                cut->screws ? cut->screws->depths : std::vector<long double>{}};
    return {design_, {}};
}

SheetContent DesignerWindow::sheetContent() const
{
    SheetContent sheet;
    sheet.title = design_.validity.HasDimensions()
                      ? tr("Filter Designer: %1, %2").arg(DesignText(design_.inputs, separator_), metal_->currentText())
                      : tr("Filter Designer: no design");
    sheet.notes << verdict_->text() << correctionState_->text();
    std::tie(sheet.drawn, sheet.screwDepths) = drawnDesign();
    sheet.separator = separator_;
    sheet.chart = chart_->content();
    sheet.chart.view = {};  // the whole of each curve, as first shown
    sheet.tables = {TableOf(*rods_), TableOf(*box_)};
    sheet.foot = tr("Farrowick %1").arg(QStringLiteral(FARROWICK_VERSION));
    return sheet;
}

bool DesignerWindow::printSheet(QPagedPaintDevice& device) const
{
    return PrintDesignerSheet(device, sheetContent());
}

QString DesignerWindow::correctedOrWhyNot()
{
    if (!design_.validity.HasDimensions())
        return tr("There is no design, so there is nothing to correct.");
    if (confirmation())
        return {};
    if (!awaitCorrection())
        return tr("The correction was stopped, so nothing was written.");
    if (!correctionProblem_.isEmpty())
        return tr("The design cannot be corrected: %1.").arg(correctionProblem_);
    if (!correction_->Met())
        return tr("No correction meets the target: %1. Nothing was written.")
            .arg(Q(correction::ShortfallText(correction_->after)));
    return {};
}

// The worker's correction of the design on show, waited for with the window
// painting and a progress dialog over it; false when the user stopped it.
bool DesignerWindow::awaitCorrection()
{
    if (correctionInputs_)
        return true;
    correctionDelay_->stop();
    startCorrection();  // or the run already on the worker
    QProgressDialog progress(tr("Correcting the dimensions\u2026"), tr("Cancel"), 0, 0, this);
    progress.setObjectName(QStringLiteral("CorrectionProgress"));
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QEventLoop wait;
    const QMetaObject::Connection done = connect(this, &DesignerWindow::correctionFinished, &wait, &QEventLoop::quit);
    connect(&progress, &QProgressDialog::canceled, &wait, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    progress.show();
    wait.exec();
    QApplication::restoreOverrideCursor();
    disconnect(done);
    return correctionInputs_.has_value();
}

// Why no template can be drawn of the design on show, before any dialog.
QString DesignerWindow::templateRefusal() const
{
    if (!design_.validity.HasDimensions())
        return tr("There is no design, so there is nothing to drill.");
    if (standing_ == poles::Standing::NotValid)
        return tr("The design cannot be built, so no template was written. %1").arg(verdict_->text());
    return {};
}

void DesignerWindow::showCorrection()
{
    QString text;
    if (!useCorrected_->isChecked())
        text = tr("The outputs use the dimensions as computed.");
    else if (!design_.validity.HasDimensions())
        text = tr("No design to correct.");
    else if (const correction::HandedDimensions* confirmed = confirmation())
        text = confirmed->confirmed
                   ? tr("Confirmed in the field solver: the outputs use the confirmed dimensions.")
                   : tr("The field solver's last run still differs from the model by more than the targets; the "
                        "outputs use the dimensions it was given.");
    else if (!correctionInputs_)
        text = tr("Correcting\u2026");
    else if (!correctionProblem_.isEmpty())
        text = tr("The design cannot be corrected: %1.").arg(correctionProblem_);
    else if (!correction_->Met())
        text = tr("No correction meets the target: %1.").arg(Q(correction::ShortfallText(correction_->after)));
    else
        text = tr("Corrected: the filter as drawn meets every target. The outputs use the corrected dimensions. %1")
                   .arg(Q(correction::TrustText(design_, correction::TrustOf(design_, *correction_),
                                                "Confirm in Field Solver\u2026", separator_)));
    correctionState_->setText(text);
    correctionState_->setAccessibleDescription(text);
}

NumberEntry* DesignerWindow::entry(const QString& objectName) const
{
    return findChild<NumberEntry*>(objectName);
}

void DesignerWindow::setSimulated(const poles::PoleInputs& inputs, response::SParameterCurve curve,
                                  const QString& metal, bool corrected)
{
    simulatedInputs_ = inputs;
    simulated_ = std::move(curve);
    simulatedMetal_ = metal;
    simulatedCorrected_ = corrected;
    const int index = metal_->findData(metal);
    if (index >= 0 && index != metal_->currentIndex())
        metal_->setCurrentIndex(index);  // recomputes, chart and all
    else
        showChart();
}

// Minutes of solving a design that cannot be built: only when asked for.
bool DesignerWindow::runAnyway(const QString& title)
{
    if (standing_ != poles::Standing::NotValid)
        return true;
    return QMessageBox::question(this, title,
                                 tr("%1\nRun the field solver on it all the same?").arg(verdict_->text()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void DesignerWindow::setRunResult(const poles::PoleInputs& inputs, const QString& title, const QString& summary,
                                  response::SParameterCurve curve)
{
    lastRun_ = LastRun{inputs, title, summary, std::move(curve)};
    summary_->setEnabled(true);
    showRunNote();
}

QString DesignerWindow::SuggestedFileName(const poles::PoleInputs& inputs, const QString& suffix)
{
    return QStringLiteral("filter-%1MHz-%2-pole.%3")
        .arg(static_cast<double>(inputs.centreFrequency), 0, 'f', 3)
        .arg(inputs.poles)
        .arg(suffix);
}

QString DesignerWindow::DesignText(const poles::PoleInputs& in, char separator)
{
    return tr("%1 MHz \u00b1%2 MHz, %3 poles %4")
        .arg(Q(FormatFixed(in.centreFrequency, 18, 3, separator)), Q(FormatFixed(in.bandwidth, 18, 2, separator)))
        .arg(in.poles)
        .arg(Q(poles::ResponseText(in, separator)));
}

// Whose the last run's result is, once the design on show is another.
void DesignerWindow::showRunNote()
{
    const bool other = lastRun_ && !(lastRun_->inputs == design_.inputs);
    if (other)
        runNote_->setText(tr("The last field-solver run (%1) was of %2; the design has changed since, so its curve "
                             "is not drawn. Solver Summary\u2026 shows its answer.")
                              .arg(lastRun_->title, DesignText(lastRun_->inputs, separator_)));
    runNote_->setVisible(other);
}

// The dimensions in use changed: the as-drawn curve again, and all that shows them.
void DesignerWindow::showDimensions()
{
    recomputeAsDrawn();
    showVerdict();
    showTables();
    showChart();
    showCorrection();
    showTopView();
}

void DesignerWindow::setConfirmed(const poles::PoleInputs& inputs, const correction::HandedDimensions& handed)
{
    confirmed_.emplace(inputs, handed);
    if (!useCorrected_->isChecked())
        useCorrected_->setChecked(true);  // shows it all
    showDimensions();
}

QString DesignerWindow::saveDrillingTemplate(const QString& path)
{
    const std::optional<templates::Format> format = templates::FormatFromPath(path.toStdString());
    if (!format)
        return tr("%1 does not end in .pdf, .svg or .dxf.").arg(path);
    if (const QString refusal = templateRefusal(); !refusal.isEmpty())
        return refusal;
    templates::TemplateOptions options = OutputOptionsDialog::Applied(
        templates::SaveOptions(FARROWICK_VERSION, separator_, design_.inputs.rodDiameter), designMenu_->outputChoices());
    poles::PoleDesign drawn = design_;
    if (useCorrected_->isChecked()) {
        if (const QString problem = correctedOrWhyNot(); !problem.isEmpty())
            return problem;
        drawn = correction::CorrectedDesign(design_, *correctedSet());
        options.correction = correction::TargetText(design_, correction::CorrectionOptions{}.tolerances, separator_);
        // Beside each T hole, where this window's correction placed the screws.
        if (!confirmation() && correction_ && correction_->screws && correction_->corrected.screws) {
            for (const asdrawn::ScrewTuning& t : correction_->screws->rods)
                options.screws.push_back({t.rod, correction_->corrected.screws->thread, t.depthMm, t.mhzPerTurn});
        }
    }
    try {
        templates::WriteTemplates(path.toStdString(), *format, drawn, options);
    } catch (const std::exception& error) {
        return platform::SaveErrorText(error.what());
    }
    return {};
}

QString DesignerWindow::saveTouchstone(const QString& path)
{
    if (!curve_)
        return tr("There is no response to save.");
    // The calculator's report of the same design, so both files read alike.
    response::ResponseReport report;
    report.design = design_;
    report.conductor = metal_->currentData().toString().toStdString();
    report.curve = *curve_;
    report.figures = response::FiguresOf(response::ModelOf(design_, chosenMetal()), *curve_);
    std::vector<std::string> comments = response::DescribeReport(report);
    try {
        if (useCorrected_->isChecked()) {
            // The filter as drawn with the corrected dimensions, in the chosen metal.
            if (const QString problem = correctedOrWhyNot(); !problem.isEmpty())
                return problem;
            const asdrawn::AsDrawnModel model = correctedModel(chosenMetal().conductivity);
            report.curve = asdrawn::SampleCurve(model, response::DefaultRange(design_));
            comments.push_back("Model: the filter as drawn (coupled lines of the layout)");
            comments.push_back(
                correction::TargetText(design_, correction::CorrectionOptions{}.tolerances, '.'));
        }
        system::WriteOutputFile(path.toStdString(), response::TouchstoneText(report.curve, comments));
    } catch (const std::exception& error) {
        return platform::SaveErrorText(error.what());
    }
    return {};
}

void DesignerWindow::askAndSaveTemplate()
{
    if (const QString refusal = templateRefusal(); !refusal.isEmpty()) {
        QMessageBox::warning(this, tr("Save Drilling Template"), refusal);
        return;
    }
    const QString name =
        QString::fromStdString(templates::SuggestedFileName(design_.inputs.centreFrequency, design_.Poles()));
    const QString path = AskTemplatePath(this, name);
    if (path.isEmpty())
        return;
    if (const QString error = saveDrillingTemplate(path); !error.isEmpty())
        QMessageBox::warning(this, tr("Save Drilling Template"), error);
}

void DesignerWindow::askAndSaveTouchstone()
{
    const QString name = SuggestedFileName(design_.inputs, QStringLiteral("s2p"));
    const QString path = platform::AskSavePath(this, tr("Save Touchstone"), name,
                                               {{tr("Touchstone two-port (*.s2p)"), QStringLiteral("s2p")}});
    if (path.isEmpty())
        return;
    if (const QString error = saveTouchstone(path); !error.isEmpty())
        QMessageBox::warning(this, tr("Save Touchstone"), error);
}

correction::DesignFile DesignerWindow::designFile() const
{
    correction::DesignFile file;
    file.inputs = inputs().value_or(design_.inputs);
    file.metal = metalName().toStdString();
    file.useCorrected = useCorrected_->isChecked();
    if (confirmed_ && confirmed_->first == file.inputs)
        file.confirmed = confirmed_->second;
    return file;
}

void DesignerWindow::openDesign(const correction::DesignFile& file)
{
    confirmed_.reset();
    if (file.confirmed)
        confirmed_.emplace(file.inputs, *file.confirmed);
    showInputs(file.inputs, QString::fromStdString(file.metal));
    if (useCorrected_->isChecked() != file.useCorrected)
        useCorrected_->setChecked(file.useCorrected);
    else
        showDimensions();  // the confirmed set shown or gone
}

void DesignerWindow::showInputs(const poles::PoleInputs& in, const QString& metal)
{
    updating_ = true;
    if (const int index = metal_->findData(metal); index >= 0)
        metal_->setCurrentIndex(index);
    updating_ = false;
    setInputs(in);
}

QString DesignerWindow::setReference(const correction::DesignFile& file, const QString& name)
{
    const poles::PoleDesign other = poles::Design(file.inputs);
    if (!other.validity.HasDimensions()) {
        QStringList reasons;
        for (const std::string& reason : other.validity.reasons)
            reasons << Q(reason);
        return tr("The design to compare with has no dimensions: %1.").arg(reasons.join(QStringLiteral("; ")));
    }
    try {
        reference_ = response::ResponseCurve(other, *response::FindConductor(file.metal));
    } catch (const std::exception& error) {
        return tr("The design to compare with has no response: %1").arg(Sentence(Q(error.what())));
    }
    referenceName_ = name;
    showChart();
    return {};
}

void DesignerWindow::clearReference()
{
    reference_.reset();
    showChart();
}

QString DesignerWindow::metalName() const
{
    return metal_->currentData().toString();
}

bool DesignerWindow::saveState() const
{
    DesignerState state;
    state.inputs = inputs().value_or(design_.inputs);
    if (!design_.validity.HasDimensions() && !inputs())
        state.inputs = poles::DefaultInputs();  // nothing typed that reads: keep a design that does
    state.useCorrected = useCorrected_->isChecked();
    state.metal = metal_->currentData().toString();
    if (confirmed_ && confirmed_->first == state.inputs)
        state.confirmed = confirmed_->second;
    state.recentDesigns = designMenu_->recent();
    state.output = designMenu_->outputChoices();
    state.windowGeometry = saveGeometry();
    return store_.Save(state);
}

void DesignerWindow::closeEvent(QCloseEvent* event)
{
    saveState();
    QWidget::closeEvent(event);
}

}  // namespace farrowick::designer
