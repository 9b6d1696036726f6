// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/TuneWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>

#include "numbers/FixedText.h"
#include "designer/InputFile.h"
#include "designer/TopView.h"
#include "response/Touchstone.h"
#include "responseview/ResponseWindow.h"
#include "tuning/Advice.h"
#include "tuning/MeasurementFit.h"

namespace farrowick::designer {
namespace {

// The shift gives 67,108,864 bytes (64 MiB), which refit hands to ReadInputFile as the size limit.
constexpr qint64 kLargestMeasurement = 64 << 20;  // an analyser's file is a few megabytes at most
constexpr int kSettleMs = 200;                    // after the last change: a file being written settles

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString Fixed(double value, int decimals) { return Q(FixedText(value, decimals, '.')); }

// Gives the measurement's own frequencies in MHz, so that refit can evaluate both model curves at
// exactly the measured points.
std::vector<double> FrequenciesOf(const response::SParameterCurve& curve)
{
    std::vector<double> f;
    for (const response::SParameterSample& s : curve)
        f.push_back(static_cast<double>(s.frequencyMHz));
    return f;
}

// Takes a rod counted from 0. A rod without a screw in the layout gets the default thread's pitch;
// that lookup is dereferenced unchecked, so kDefaultScrewThread must name a thread that
// FindScrewThread knows.
double PitchOf(const geometry::FilterGeometry& layout, std::size_t rod)
{
    return static_cast<double>(rod < layout.screws.size()
                                   ? layout.screws[rod].thread.pitch
                                   : geometry::FindScrewThread(geometry::kDefaultScrewThread)->pitch);
}

// The row must already exist, so setRowCount comes first. The table owns the items and deletes the
// one it replaces, which lets each fit write over the last.
void SetRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int column = 0; column < cells.size(); ++column)
        table->setItem(row, column, new QTableWidgetItem(cells[column]));
}

}  // namespace

// The design's top view with each screw's advice beside its head, in turns:
// + in, - out, 0 to leave it.
class ScrewMarksView : public QWidget {
public:
    explicit ScrewMarksView(QWidget* parent) : QWidget(parent) { setMinimumSize(320, 200); }

    // The marks are left as they were; a caller that changes the design has to replace or clear
    // them itself, as TuneWindow::setDrawing does.
    void setDesign(const poles::PoleDesign& design, std::vector<long double> depths)
    {
        design_ = design;
        depths_ = std::move(depths);
        update();
    }
    void setMarks(QStringList marks)
    {
        marks_ = std::move(marks);
        update();
    }
    const QStringList& marks() const { return marks_; }

protected:
    // The picture is laid out afresh from the current size at each paint, so a resize needs no
    // handling of its own.
    void paintEvent(QPaintEvent*) override
    {
        if (!design_)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        // The margins are wider above and below because the marks are drawn beyond the screws'
        // outer ends.
        const TopViewPicture picture = LayOutTopView(*design_, QRectF(rect()).adjusted(8, 24, -8, -24), font(), '.',
                                                     poles::Millimetres::Hundredths, depths_);
        PaintTopView(painter, picture, font(), palette().color(QPalette::WindowText));
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(QColor(0xb0, 0x20, 0x20));
        // Neighbours on one wall take turns a line further out, so that
        // marks of close rods stay apart.
        int onSide[2] = {0, 0};
        const double line = QFontMetricsF(bold).height();
        // Marks and screws are paired by index. The lists can differ in length, as when the marks
        // have been cleared for a new design, so the loop stops at the shorter one.
        for (qsizetype i = 0; i < marks_.size() && i < static_cast<qsizetype>(picture.screws.size()); ++i) {
            const QRectF screw = picture.screws[static_cast<std::size_t>(i)];
            // Painter coordinates grow downwards, so a smaller y means the upper wall.
            const bool above = screw.center().y() < picture.inside.center().y();
            // Each wall has its own count, raised after use: with a line height of 16, three
            // screws on one wall get offsets of 0, 16 and 0.
            const double out = line * (onSide[above ? 0 : 1]++ % 2);
            // The box is 80 px wide, centred on the screw. Above, its lower edge lies at
            // screw.top() - out; below, its upper edge lies at screw.bottom() + out.
            const QRectF box(screw.center().x() - 40, above ? screw.top() - line - out : screw.bottom() + out, 80, line);
            painter.drawText(box, Qt::AlignCenter, marks_[i]);
        }
    }

private:
    std::optional<poles::PoleDesign> design_;
    std::vector<long double> depths_;
    QStringList marks_;
};

TuneWindow::TuneWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Tune from Measurement"));
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    chart_ = new responseview::ChartView(this);
    chart_->setMinimumSize(560, 360);
    advice_ = new QTableWidget(0, 3, this);
    advice_->setHorizontalHeaderLabels({tr(""), tr("Fitted"), tr("Advice")});
    advice_->verticalHeader()->hide();
    advice_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    advice_->horizontalHeader()->setStretchLastSection(true);
    advice_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    advice_->setWordWrap(true);
    marks_ = new ScrewMarksView(this);
    auto* side = new QSplitter(Qt::Vertical, this);
    side->addWidget(marks_);
    side->addWidget(advice_);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(chart_);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(splitter, 1);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] { refit(); });
    // Starting a running timer restarts it, so a burst of notifications from one save ends in a
    // single refit, once they have stopped for kSettleMs.
    const auto changed = [this] { settle_->start(); };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    resize(1200, 640);
}

TuneWindow::~TuneWindow() = default;

// Replaces the design, layout and model together, since refit reads all three and they must
// describe the same filter. The model is kept between fits, so a newly saved measurement does not
// rebuild it.
void TuneWindow::setDrawing(const poles::PoleDesign& design, const geometry::FilterGeometry& layout,
                            long double conductivity)
{
    design_ = design;
    layout_ = layout;
    std::vector<long double> depths;
    for (const geometry::TuningScrew& screw : layout.screws)
        depths.push_back(screw.depth);
    marks_->setDesign(design, depths);
    // The old marks belong to the previous design's screws. They stay cleared unless the refit
    // below succeeds.
    marks_->setMarks({});
    model_ = std::make_unique<asdrawn::AsDrawnModel>(layout, conductivity);
    if (!path_.isEmpty())
        refit();
}

bool TuneWindow::openMeasurement(const QString& path)
{
    // The path is kept even when the fit fails, so a later save of the same file is tried again.
    path_ = path;
    setWindowTitle(tr("Tune from Measurement: %1").arg(QFileInfo(path).fileName()));
    return refit();
}

QString TuneWindow::statusText() const { return status_->text(); }

QStringList TuneWindow::screwMarks() const { return marks_->marks(); }

// The file and its folder: a file saved by replacing it drops out of the
// watch, and its folder's change brings it back.
void TuneWindow::watch()
{
    // All earlier paths go first, so a measurement opened before is no longer followed. The
    // emptiness checks avoid Qt's warning about removing an empty list.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    // While a file is being replaced it may be missing for a moment; the folder, watched
    // regardless, then reports its return.
    if (QFileInfo::exists(path_)) watcher_.addPath(path_);
    watcher_.addPath(QFileInfo(path_).absolutePath());
}

// Changes the status text only; chart, table and marks are not touched here. A problem counts in
// fitsShown_ just as a fit does, and the count rises before the signal so that a listener sees the
// new value.
void TuneWindow::showProblem(const QString& text)
{
    status_->setText(text);
    ++fitsShown_;
    emit refreshed();
}

// Reads the file at path_, parses it, fits the model to it and derives the advice, then fills
// chart, table, marks and status in that order. Failures it catches go through showProblem, so
// each call that returns has emitted refreshed once.
bool TuneWindow::refit()
{
    // Done before any early return, so a file that cannot be read or fitted is still watched, and
    // a save made during the fit brings another one.
    watch();
    if (!model_ || !layout_) {
        showProblem(tr("No design to fit the measurement to."));
        return false;
    }
    QByteArray bytes;
    try {
        bytes = ReadInputFile(path_, kLargestMeasurement, "measurement file");
    } catch (const InputFileError& error) {
        showProblem(tr("%1 cannot be read: %2.").arg(path_, QString::fromStdString(error.what())));
        return false;
    }
    try {
        // The view does not own the text: bytes must stay alive and unchanged while it is parsed.
        const response::TouchstoneData measured = response::ReadTouchstone(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            response::TouchstonePortsOfName(path_.toStdString()));
        const tuning::BuiltFilter built(*model_);
        // The design's bandwidth is used as the distance from the centre to each edge: a centre of
        // 145 MHz with a bandwidth of 2 MHz gives edges at 143 and 147 MHz.
        const double centre = static_cast<double>(design_.inputs.centreFrequency),
                     halfWidth = static_cast<double>(design_.inputs.bandwidth);
        const tuning::MeasurementFit fit = tuning::FitMeasurement(built, measured, {centre, halfWidth, std::nullopt, 3, 0});
        const tuning::Advice advice = tuning::AdviseFrom(built, *model_, *layout_, fit);
        const std::vector<double> f = FrequenciesOf(measured.curve);
        // These are copies because the port delays are reset for the chart, in both curves alike,
        // while the table below still reads the untouched fit.
        tuning::Deviations fitted = fit.deviations, after = advice.after;
        fitted.portDelayNs = after.portDelayNs = {};
        responseview::ChartContent content;
        content.curve = built.Curve(after, f);
        content.curveName = tr("after the advice");
        content.asDrawn = built.Curve(fitted, f);
        content.asDrawnName = tr("fitted model");
        content.overlay = measured.curve;
        content.overlayName = tr("measured");
        content.lower3dBMHz = centre - halfWidth;
        content.upper3dBMHz = centre + halfWidth;
        content.title = tr("%1: fit %2 dB rms").arg(QFileInfo(path_).fileName(), Fixed(fit.fitRmsDb, 2));
        chart_->setContent(std::move(content));
        const int rods = static_cast<int>(advice.screws.size());
        const int spacings = static_cast<int>(advice.spacings.size());
        // Screws come first, then two taps, the spacings, the unloaded Q and the order. Three rods
        // with two spacings make 9 rows: screws in 0 to 2, taps in 3 and 4, spacings in 5 and 6, Q
        // in 7, order in 8.
        advice_->setRowCount(rods + spacings + 4);
        for (int i = 0; i < rods; ++i) {
            const tuning::ScrewAdvice& s = advice.screws[static_cast<std::size_t>(i)];
            // The fitted resonance is looked up by row while the label shows s.rod, so the advice
            // must list its screws in the same order as resonatorMHz.
            SetRow(advice_, i, {tr("Screw %1").arg(s.rod), tr("%1 MHz").arg(Fixed(fit.deviations.resonatorMHz[static_cast<std::size_t>(i)], 3)),
                                Q(tuning::TurnsText(s.turns, PitchOf(*layout_, static_cast<std::size_t>(i)))) +
                                    (s.beyond ? QStringLiteral("; ") + Q(*s.beyond) : QString())});
        }
        for (int port = 0; port < 2; ++port)
            SetRow(advice_, rods + port, {port == 0 ? tr("Input tap") : tr("Output tap"),
                                          tr("Qe %1 (drawn %2)").arg(Fixed(advice.taps[port].externalQ, 2), Fixed(advice.taps[port].drawnExternalQ, 2)),
                                          Q(tuning::TapText(advice.taps[port]))});
        for (int k = 0; k < spacings; ++k) {
            const tuning::SpacingAdvice& a = advice.spacings[static_cast<std::size_t>(k)];
            // The coupling change is a fraction: 0.034 is shown as 3.4 %.
            SetRow(advice_, rods + 2 + k, {tr("Rods %1-%2").arg(a.rods[0]).arg(a.rods[1]),
                                           tr("%1 mm, coupling %2 %").arg(Fixed(a.offsetMm, 2), Fixed(100 * a.couplingChange, 1)),
                                           Q(tuning::SpacingText(a))});
        }
        // The empty last cell is written too, as it may hold text from an earlier fit with another
        // number of rods.
        SetRow(advice_, rods + spacings + 2, {tr("Unloaded Q"), Fixed(fit.unloadedQ, 0), QString()});
        QStringList marks;
        for (int i = 0; i < rods; ++i) {
            const tuning::ScrewAdvice& s = advice.screws[static_cast<std::size_t>(i)];
            // "in 1 1/4 turns (1.25 mm)" as "+1 1/4", "out 1/2 turn" as "-1/2".
            QString text = Q(tuning::TurnsText(s.turns, 1));
            // Cutting at " turn" covers singular and plural. "leave it" has no such part: indexOf
            // gives -1, for which left returns the whole text, and the comparison below turns it
            // into 0.
            text = text.left(text.indexOf(QStringLiteral(" turn")));
            text.replace(QStringLiteral("in "), QStringLiteral("+")).replace(QStringLiteral("out "), QStringLiteral("-"));
            marks << (text == QStringLiteral("leave it") ? QStringLiteral("0") : text);
        }
        marks_->setMarks(marks);
        QStringList order;
        // The order holds indices into advice.screws, so each is translated to the rod number
        // shown in the table.
        for (const std::size_t i : advice.order) order << QString::number(advice.screws[i].rod);
        SetRow(advice_, rods + spacings + 3, {tr("Order"), QString(), tr("screws %1, then the taps").arg(order.join(QStringLiteral(", ")))});
        advice_->resizeRowsToContents();
        status_->setText(tr("%1: %2-port, %3 frequencies; fit %4 dB rms over the pass band. Turn, save the new "
                            "measurement over this file, and the advice follows.")
                             .arg(path_)
                             .arg(measured.ports)
                             .arg(measured.curve.size())
                             .arg(Fixed(fit.fitRmsDb, 2)));
    } catch (const response::TouchstoneError& error) {
        showProblem(tr("%1: %2").arg(path_, Q(error.what())));
        return false;
    } catch (const tuning::FitRefused& refused) {
        showProblem(tr("The measurement cannot be fitted: %1.").arg(Q(refused.what())));
        return false;
    } catch (const std::exception& error) {
        // Handlers are tried in turn, so this general one has to stay last or it would take
        // exceptions meant for more specific ones derived from std::exception.
        showProblem(tr("The measurement cannot be fitted: %1.").arg(Q(error.what())));
        return false;
    }
    // Signalled only after every widget is filled, so a listener can read the new chart, table and
    // marks at once.
    ++fitsShown_;
    emit refreshed();
    return true;
}

}  // namespace farrowick::designer
