// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FieldSolverCheck.h"

#include <QCoreApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "numbers/NumberText.h"
#include "platform/SaveFileDialog.h"
#include "response/ResponseWriters.h"
#include "response/Touchstone.h"
#include "system/OutputFile.h"

namespace farrowick {

namespace {

// Every bit of the input: a double's 17 digits would give the calculator a
// box a few ulps off, and dimensions a hundredth apart from the window's.
QString Number(long double value)
{
    return QString::fromStdString(ShortestText(value));
}

}  // namespace

QString FieldSolverCheck::DefaultCalculator()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath("farrowick-calc");
    if (QFileInfo(beside).isExecutable()) return beside;
    const QString onPath = QStandardPaths::findExecutable("farrowick-calc");
    // With neither found, the path beside the program is returned all the same; starting it then
    // fails and is reported as any other failed start.
    return onPath.isEmpty() ? beside : onPath;
}

FieldSolverCheck::FieldSolverCheck(QWidget* parent, const FilterDesign& design, QString calculator,
                                   std::function<void(const FieldSolverResult&)> done)
    : FieldSolverCheck(parent, design, {}, std::move(calculator), std::move(done))
{
}

FieldSolverCheck::FieldSolverCheck(QWidget* parent, const FilterDesign& design, const QStringList& designOptions,
                                   QString calculator, std::function<void(const FieldSolverResult&)> done,
                                   FieldSolverRun run)
    : QObject(parent), parent_(parent), process_(new QProcess(this)), done_(std::move(done))
{
    const bool confirm = run == FieldSolverRun::Confirm;
    title_ = confirm ? tr("Confirm in Field Solver") : tr("Check with Field Solver");
    auto* folder = new QTemporaryDir;
    // correct --confirm writes the model's curve to -o and the solver's beside it.
    const QString output = folder->filePath(confirm ? "model.s2p" : "simulated.s2p");
    touchstone_ = confirm ? folder->filePath("model.solver.s2p") : output;
    if (confirm)
        dimensions_ = folder->filePath("dimensions.txt");
    connect(this, &QObject::destroyed, [folder] { delete folder; });

    progress_ = new QProgressDialog(tr("Solving the filter with openEMS…"), tr("Cancel"), 0, 100, parent);
    progress_->setWindowTitle(title_);
    // The run belongs to the design it was started for: nothing in the
    // window changes under it, and Escape stops the run, not the window.
    progress_->setWindowModality(Qt::WindowModal);
    // Room for the title beside the frame's icon and buttons, which the
    // progress text alone left too narrow to read.
    progress_->setMinimumWidth(progress_->fontMetrics().horizontalAdvance(title_) + 160);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        cancelled_ = true;
        progress_->setLabelText(tr("Stopping the solver…"));
        process_->terminate();  // the calculator stops the solver and removes its files
    });
    connect(process_, &QProcess::readyReadStandardError, this, &FieldSolverCheck::readProgress);
    connect(process_, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { finished(code, static_cast<int>(status)); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finished(-1, QProcess::CrashExit);
    });
    const QStringList command = confirm ? QStringList{"correct", "--confirm", "--dimensions", dimensions_}
                                        : QStringList{"simulate"};
    clock_ = std::make_unique<QElapsedTimer>();
    clock_->start();
    // Everything after "--" is a number to the calculator, so "-o" comes first.
    process_->start(calculator, command + designOptions +
                                    QStringList{"-o", output, "--", Number(design.CentreFrequency),
                                                Number(design.Bandwidth), Number(design.BoxDepth),
                                                Number(design.RodDiameter)});
}

FieldSolverCheck::~FieldSolverCheck()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    // QProcess's own destructor would SIGKILL the calculator, which then
    // leaves its solvers running and their scratch behind.
    process_->disconnect(this);
    process_->terminate();
    // The calculator's stop waits up to twice its solver's grace (5 s each).
    if (!process_->waitForFinished(15000)) {
        process_->kill();
        process_->waitForFinished();
    }
}

namespace {

// The whole run's share done, from a stage such as "run 2 of 2, mesh 1 of 3
// (0.95 mm)" and its own percentage: each "K of N" a part of the one before.
double OverallFraction(const QString& stage, int stagePercent)
{
    static const QRegularExpression part(R"((\d+) of (\d+))");
    std::vector<std::pair<int, int>> parts;
    for (auto it = part.globalMatch(stage); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int k = m.captured(1).toInt(), n = m.captured(2).toInt();
        if (n > 0 && k >= 1 && k <= n)
            parts.emplace_back(k, n);
    }
    double done = stagePercent / 100.0;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        done = (it->first - 1 + done) / it->second;
    return done;
}

}  // namespace

void FieldSolverCheck::readProgress()
{
    if (!progress_)
        return;
    static const QRegularExpression percent(R"((\S.*?) \[[#-]*\] (\d+)% (.*))");
    const QStringList lines = QString::fromUtf8(process_->readAllStandardError()).split('\n');
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = percent.match(line);
        if (m.hasMatch()) {
            // One bar for the whole run, never going back, and one estimate
            // of it; the solver's own is of the stage it is in, and says so.
            fraction_ = std::max(fraction_, OverallFraction(m.captured(1), m.captured(2).toInt()));
            overall_ = static_cast<int>(fraction_ * 100);
            QString rest = m.captured(3);
            rest.replace(QStringLiteral(" left"), tr(" left in this stage"));
            const std::optional<double> left = estimate_.update(fraction_, clock_->elapsed() / 1000.0);
            const QString whole = left ? tr("The whole run: %1 left").arg(QString::fromStdString(DurationText(*left)))
                                       : tr("The whole run: estimating the time left\u2026");
            progress_->setLabelText(m.captured(1) + "\n" + rest + "\n" + whole);
            // A modal dialog's setValue runs the event loop, which may end the run.
            progress_->setValue(overall_);
            if (!progress_)
                return;
        } else if (!line.trimmed().isEmpty()) {
            errorText_ = line.trimmed();
        }
    }
}

void FieldSolverCheck::finished(int exitCode, int exitStatus)
{
    if (!progress_) return;
    readProgress();
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
    const QString summary = QString::fromUtf8(process_->readAllStandardOutput());
    if (cancelled_) {
        deleteLater();
        return;
    }
    // A confirmation the solver does not bear out ends with exit 1 but
    // writes its curves and a set marked unconfirmed: that is an answer too.
    const bool unconfirmed = !dimensions_.isEmpty() && exitCode == 1 && QFile::exists(dimensions_);
    if (exitStatus == QProcess::NormalExit && (exitCode == 0 || unconfirmed)) {
        QFile file(touchstone_);
        try {
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the simulated curve was not written");
            FieldSolverResult result{response::ParseTouchstone(file.readAll().toStdString()), summary, title_, {}};
            if (!dimensions_.isEmpty()) {
                QFile handed(dimensions_);
                if (!handed.open(QIODevice::ReadOnly) ||
                    !(result.dimensions = correction::ParseDimensionsFile(handed.readAll().toStdString())))
                    throw std::runtime_error("the confirmed dimensions were not written");
            }
            done_(result);
        } catch (const std::exception& e) {
            QMessageBox::warning(parent_, title_, QString::fromStdString(e.what()));
        }
    } else {
        QString text = errorText_.isEmpty() ? tr("The field-solver check could not run.") : errorText_;
        text.remove(QRegularExpression("^farrowick-calc: "));
        QMessageBox::warning(parent_, title_, text);
    }
    deleteLater();
}

void ShowFieldSolverSummary(QWidget* parent, const FieldSolverResult& result)
{
    QDialog box(parent);
    box.setObjectName("FieldSolverSummary");
    box.setWindowTitle(result.title);
    auto* heading = new QLabel(result.heading.isEmpty() ? QObject::tr("The field solver's answer for this design:")
                                                        : result.heading,
                               &box);
    heading->setWordWrap(true);
    QString summary = result.summary;  // its last line end off, its first line's indent kept
    while (!summary.isEmpty() && summary.back().isSpace()) summary.chop(1);
    auto* text = new QLabel(summary);
    text->setObjectName("Summary");
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setMargin(6);
    auto* scroll = new QScrollArea(&box);
    scroll->setWidget(text);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Base);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QPushButton* copy = buttons->addButton(QObject::tr("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName("CopySummary");
    QObject::connect(copy, &QPushButton::clicked, &box, [summary] { QGuiApplication::clipboard()->setText(summary); });
    if (result.curve.size() >= 2) {
        QPushButton* save = buttons->addButton(QObject::tr("&Save\u2026"), QDialogButtonBox::ActionRole);
        save->setObjectName("SaveRun");
        save->setToolTip(QObject::tr("The solved curve as a Touchstone file, this summary in its header"));
        QObject::connect(save, &QPushButton::clicked, &box, [&box, &result] {
            const QString path = platform::AskSavePath(&box, QObject::tr("Save Field-Solver Run"),
                                                       QStringLiteral("field-solver-run.s2p"),
                                                       {{QObject::tr("Touchstone two-port (*.s2p)"), QStringLiteral("s2p")}});
            if (path.isEmpty())
                return;
            if (const QString error = SaveFieldSolverRun(path, result); !error.isEmpty())
                QMessageBox::warning(&box, QObject::tr("Save Field-Solver Run"), error);
        });
    }
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(heading);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);

    // Opened on the whole text where the screen has room for it, then free
    // to be made smaller.
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for a bar either way, or each bar's room makes the other needed.
    QSize wanted = text->sizeHint() + QSize(2 * scroll->frameWidth() + bar, 2 * scroll->frameWidth() + bar);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableSize() * 0.8);
    scroll->setMinimumSize(wanted);
    box.adjustSize();
    scroll->setMinimumSize(200, 100);
    box.exec();
}

QString SaveFieldSolverRun(const QString& path, const FieldSolverResult& result)
{
    std::vector<std::string> comments{result.title.toStdString() + ": the field solver's curve"};
    if (!result.heading.isEmpty())
        comments.push_back(result.heading.toStdString());
    for (const QString& line : result.summary.split(QLatin1Char('\n')))
        comments.push_back(line.toStdString());
    while (!comments.empty() && comments.back().empty())
        comments.pop_back();
    try {
        system::WriteOutputFile(path.toStdString(), response::PassiveTouchstoneText(result.curve, comments));
    } catch (const std::exception& error) {
        QString text = QString::fromStdString(error.what());
        return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
    }
    return {};
}

}  // namespace farrowick
