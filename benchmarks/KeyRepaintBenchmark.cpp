// SPDX-License-Identifier: GPL-3.0-or-later
// A key press in the entry until the window shows its effect, in the
// program's window, in the Filter Designer (its frequency entry) and in a
// bare main window, in-process. Run inside a desktop
// (scripts/with-desktop.sh); not part of ctest.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "Quantile.h"
#include "BareWindow.h"
#include "DesktopDirectory.h"
#include "designer/DesignerWindow.h"
#include "designer/NumberEntry.h"
#include "ui/ApplicationSetup.h"
#include "ui/TForm1.h"

namespace {

using farrowick::bench::Quantile;

class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

struct Subject {
    QWidget* window = nullptr;
    QLineEdit* entry = nullptr;
    std::unique_ptr<PaintCounter> entryPaints;
    std::unique_ptr<PaintCounter> windowPaints;  // every widget of the window
};

Subject farrowickSubject;
Subject bareSubject;
Subject designerSubject;
std::vector<Subject*> subjects{&farrowickSubject, &bareSubject, &designerSubject};

void Attach(Subject& subject, QWidget* window, QLineEdit* entry)
{
    subject.window = window;
    subject.entry = entry;
    subject.entryPaints = std::make_unique<PaintCounter>();
    entry->installEventFilter(subject.entryPaints.get());
    subject.windowPaints = std::make_unique<PaintCounter>();
    window->installEventFilter(subject.windowPaints.get());
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(subject.windowPaints.get());
}

// Every pending event, the posted paints included.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool Bring(Subject& subject)
{
    for (Subject* other : subjects) {
        if (other != &subject)
            other->window->hide();
    }
    subject.window->show();
    subject.window->raise();
    subject.window->activateWindow();
    if (!QTest::qWaitForWindowExposed(subject.window) || !QTest::qWaitForWindowActive(subject.window))
        return false;
    subject.entry->setFocus(Qt::OtherFocusReason);
    Settle();
    return true;
}

void SendKey(QLineEdit* entry, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(entry, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(entry, &release);
}

enum class Edit {
    AppendAndErase,  // "435.000" + "1", then Backspace (the program writes "435.000" back each time)
    ReplaceDigit,    // the "5" selected and replaced by "6", then back: every result changes
};

enum class Repaint {
    EventLoop,    // the posted update, as the running program gets it
    Synchronous,  // QWidget::repaint() of the whole window, as an expose would ask
};

double ThreadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_KeyToRepaint(benchmark::State& state, Subject* subject, Edit edit, Repaint repaint)
{
    if (!Bring(*subject)) {
        state.SkipWithError("the window was not exposed and active");
        return;
    }
    QLineEdit* entry = subject->entry;
    entry->setText(QStringLiteral("435.000"));
    entry->end(false);
    Settle();

    double load[1] = {0};
    ::getloadavg(load, 1);
    std::vector<double> samples;
    std::vector<double> cpuSamples;  // this thread's CPU time over the same span
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    bool forward = true;
    long widgetsPainted = 0;
    for (auto _ : state) {
        Qt::Key key;
        QString text;
        QString expected;
        if (edit == Edit::AppendAndErase) {
            key = forward ? Qt::Key_1 : Qt::Key_Backspace;
            text = forward ? QStringLiteral("1") : QStringLiteral("\b");
            expected = forward ? QStringLiteral("435.0001") : QStringLiteral("435.000");
            // The program writes its entry back with three decimals at once.
            if (subject == &farrowickSubject)
                expected = QStringLiteral("435.000");
            // The write-back leaves the caret inside the digits; each key starts from the end.
            entry->end(false);
            Settle();
        } else {
            entry->setSelection(2, 1);
            Settle();
            key = forward ? Qt::Key_6 : Qt::Key_5;
            text = forward ? QStringLiteral("6") : QStringLiteral("5");
            expected = forward ? QStringLiteral("436.000") : QStringLiteral("435.000");
        }
        const int paintsBefore = subject->entryPaints->count;
        const int windowPaintsBefore = subject->windowPaints->count;

        const double cpuStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        SendKey(entry, key, text);
        if (repaint == Repaint::Synchronous) {
            subject->window->repaint();
        } else {
            // The entry is painted in the same pass as everything else its key changed.
            QElapsedTimer guard;
            guard.start();
            while (subject->entryPaints->count == paintsBefore && guard.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        const auto end = std::chrono::steady_clock::now();
        const double cpuEnd = ThreadCpuMs();

        if (subject->entryPaints->count == paintsBefore || entry->text() != expected) {
            state.SkipWithError("the key did not reach the entry, or its repaint never came");
            break;
        }
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e3);
        cpuSamples.push_back(cpuEnd - cpuStart);
        widgetsPainted += subject->windowPaints->count - windowPaintsBefore;
        Settle();  // whatever the key left for later, outside the timing
        forward = !forward;
    }
    if (samples.empty())
        return;
    state.counters["median_ms"] = Quantile(samples, 0.5);
    state.counters["p90_ms"] = Quantile(samples, 0.9);
    state.counters["cpu_median_ms"] = Quantile(cpuSamples, 0.5);
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
    state.counters["paints_per_key"] = static_cast<double>(widgetsPainted) / static_cast<double>(samples.size());
    state.counters["load1"] = load[0];
    const QSize size = subject->window->size();
    state.counters["window_w"] = size.width();
    state.counters["window_h"] = size.height();
}

constexpr int kKeys = 400;

#define FARROWICK_KEY_BENCHMARK(NAME, SUBJECT, EDIT, REPAINT)                          \
    BENCHMARK_CAPTURE(BM_KeyToRepaint, NAME, &SUBJECT, Edit::EDIT, Repaint::REPAINT) \
        ->UseManualTime()                                                              \
        ->Iterations(kKeys)                                                            \
        ->Unit(benchmark::kMillisecond)

FARROWICK_KEY_BENCHMARK(farrowick_append_erase, farrowickSubject, AppendAndErase, EventLoop);
FARROWICK_KEY_BENCHMARK(farrowick_replace_digit, farrowickSubject, ReplaceDigit, EventLoop);
FARROWICK_KEY_BENCHMARK(farrowick_append_erase_repaint, farrowickSubject, AppendAndErase, Synchronous);
FARROWICK_KEY_BENCHMARK(farrowick_replace_digit_repaint, farrowickSubject, ReplaceDigit, Synchronous);
FARROWICK_KEY_BENCHMARK(designer_append_erase, designerSubject, AppendAndErase, EventLoop);
FARROWICK_KEY_BENCHMARK(designer_replace_digit, designerSubject, ReplaceDigit, EventLoop);
FARROWICK_KEY_BENCHMARK(designer_append_erase_repaint, designerSubject, AppendAndErase, Synchronous);
FARROWICK_KEY_BENCHMARK(designer_replace_digit_repaint, designerSubject, ReplaceDigit, Synchronous);
FARROWICK_KEY_BENCHMARK(bare_window_append_erase, bareSubject, AppendAndErase, EventLoop);
FARROWICK_KEY_BENCHMARK(bare_window_replace_digit, bareSubject, ReplaceDigit, EventLoop);
FARROWICK_KEY_BENCHMARK(bare_window_append_erase_repaint, bareSubject, AppendAndErase, Synchronous);
FARROWICK_KEY_BENCHMARK(bare_window_replace_digit_repaint, bareSubject, ReplaceDigit, Synchronous);

#undef FARROWICK_KEY_BENCHMARK

}  // namespace

int main(int argc, char* argv[])
{
    // Checked first: without a display Qt aborts, leaving the directory behind.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("key_repaint_benchmark: no display; run it inside scripts/with-desktop.sh\n", stderr);
        return 1;
    }
    // The program's own set-up, in the same desktop working directory as the start-up probes.
    const farrowick::bench::DesktopDirectory directory;
    if (::chdir(directory.path().c_str()) != 0)
        return 1;
    farrowick::PrepareProcess();
    QApplication application(argc, argv);
    farrowick::SetUpApplication();

    {
        farrowick::TForm1 form;
        farrowick::bench::BareWindow bare;
        // The default design at the designer's default size; its store in the desktop directory.
        farrowick::designer::DesignerWindow designer{farrowick::designer::DesignerStore(QStringLiteral("designer.ini"))};
        designer.setInputs(farrowick::poles::DefaultInputs());
        Attach(farrowickSubject, &form, form.findChild<QLineEdit*>(QStringLiteral("PBNumEdit1")));
        Attach(bareSubject, &bare, bare.entry());
        Attach(designerSubject, &designer, designer.entry(QStringLiteral("CentreFrequency")));

        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // The form is not Destroy()ed: that would save its position, which is no part of this.
    }
    for (Subject* subject : subjects) {
        subject->entryPaints.reset();
        subject->windowPaints.reset();
    }
    return 0;
}
