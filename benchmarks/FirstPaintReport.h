// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace farrowick::bench {

// Peak and current resident size in kB from /proc/self/status; -1 if unreadable.
inline void ReadResidentSizes(long& peakKb, long& currentKb)
{
    peakKb = currentKb = -1;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            peakKb = std::strtol(line + 6, nullptr, 10);
        else if (std::strncmp(line, "VmRSS:", 6) == 0)
            currentKb = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
}

// Writes one line at the first Paint event of the watched widget and ends the
// process on the spot: the parent times start-up up to that line, and
// teardown is no part of it. With afterFlush the line waits until the event
// that painted has finished, i.e. the whole window is painted and flushed.
class FirstPaintReport : public QObject {
public:
    FirstPaintReport(QWidget* client, bool afterFlush, std::function<bool()> resultsShown)
        : afterFlush_(afterFlush), resultsShown_(std::move(resultsShown))
    {
        client->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || fired_)
            return false;
        fired_ = true;
        const bool shown = !resultsShown_ || resultsShown_();
        const auto painted = std::chrono::steady_clock::now();
        if (afterFlush_)
            QMetaObject::invokeMethod(this, [shown, painted] { Report(shown, painted); }, Qt::QueuedConnection);
        else
            Report(shown, painted);
        return false;
    }

private:
    // since_paint_us: from the client's Paint event to this report.
    [[noreturn]] static void Report(bool resultsShown, std::chrono::steady_clock::time_point painted)
    {
        const auto sincePaint =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - painted);
        long peakKb = 0;
        long currentKb = 0;
        ReadResidentSizes(peakKb, currentKb);
        char line[160];
        const int length =
            std::snprintf(line, sizeof line, "painted results=%d vmhwm_kb=%ld vmrss_kb=%ld since_paint_us=%lld\n",
                          resultsShown ? 1 : 0, peakKb, currentKb, static_cast<long long>(sincePaint.count()));
        // write(2), not stdio: nothing is flushed at _Exit.
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, static_cast<std::size_t>(length));
        std::_Exit(resultsShown ? 0 : 1);
    }

    bool afterFlush_;
    bool fired_ = false;
    std::function<bool()> resultsShown_;
};

inline bool WantsAfterFlush(int argc, char* argv[])
{
    return argc > 1 && std::strcmp(argv[1], "--after-flush") == 0;
}

}  // namespace farrowick::bench
