// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to the first painted frame, and the peak resident size then, of
// the program's window and of a bare main window. Each iteration starts a
// probe and times from just before the spawn until its one line is read.
// Run inside a desktop (scripts/with-desktop.sh); not part of ctest.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Quantile.h"
#include "DesktopDirectory.h"

extern char** environ;

namespace {

using farrowick::bench::Quantile;

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;     // the probe's user + system time
    long peakKb = -1;     // VmHWM at the first paint, as the probe read it
    long maxRssKb = -1;   // the kernel's peak for the whole probe run
    double paintToReportMs = 0;  // in the probe: client Paint to the line
    bool ok = false;
    std::string error;
};

// One for all starts; removed at exit.
const std::string& ProbeDirectory()
{
    static const farrowick::bench::DesktopDirectory directory;
    static const std::string path = directory.path();
    return path;
}

double Milliseconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

Sample RunProbe(const char* probe, bool afterFlush)
{
    Sample sample;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        sample.error = "pipe2 failed";
        return sample;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, ProbeDirectory().c_str());
    char flag[] = "--after-flush";
    char* argv[] = {const_cast<char*>(probe), afterFlush ? flag : nullptr, nullptr};

    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&pid, probe, &actions, nullptr, argv, environ);
    ::close(pipeEnds[1]);
    std::string line;
    if (spawned == 0) {
        char buffer[256];
        while (line.find('\n') == std::string::npos) {
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(got));
        }
    }
    const auto end = std::chrono::steady_clock::now();
    ::close(pipeEnds[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        sample.error = std::string("cannot start ") + probe;
        return sample;
    }

    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    sample.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    sample.cpuMs = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
    sample.maxRssKb = usage.ru_maxrss;
    int results = 0;
    long currentKb = 0;
    long long sincePaintUs = 0;
    if (std::sscanf(line.c_str(), "painted results=%d vmhwm_kb=%ld vmrss_kb=%ld since_paint_us=%lld", &results,
                    &sample.peakKb, &currentKb, &sincePaintUs) != 4) {
        sample.error = "no first-paint line (is DISPLAY set?)";
        return sample;
    }
    if (results != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        sample.error = "the window was painted before its results were shown";
        return sample;
    }
    sample.paintToReportMs = static_cast<double>(sincePaintUs) / 1e3;
    sample.ok = true;
    return sample;
}

// What the starts of one probe came to.
struct Series {
    std::vector<double> wall, cpu, paintToReport;
    std::vector<long> peak, maxRss;

    void add(const Sample& sample)
    {
        wall.push_back(sample.wallMs);
        cpu.push_back(sample.cpuMs);
        paintToReport.push_back(sample.paintToReportMs);
        peak.push_back(sample.peakKb);
        maxRss.push_back(sample.maxRssKb);
    }

    void report(benchmark::State& state, const std::string& prefix, bool afterFlush) const
    {
        state.counters[prefix + "wall_median_ms"] = Quantile(wall, 0.5);
        state.counters[prefix + "wall_p10_ms"] = Quantile(wall, 0.1);
        state.counters[prefix + "wall_p90_ms"] = Quantile(wall, 0.9);
        state.counters[prefix + "cpu_median_ms"] = Quantile(cpu, 0.5);
        if (afterFlush)
            state.counters[prefix + "paint_to_flushed_ms"] = Quantile(paintToReport, 0.5);
        state.counters[prefix + "vmhwm_kb"] = Quantile(peak, 0.5);
        state.counters[prefix + "maxrss_kb"] = Quantile(maxRss, 0.5);
    }
};

void ReportLoad(benchmark::State& state)
{
    double load[1] = {0};
    ::getloadavg(load, 1);
    state.counters["load1"] = load[0];
}

void BM_StartUpToFirstPaint(benchmark::State& state, const char* probe, bool afterFlush)
{
    // One start first, so that every timed one finds the files in the page cache.
    if (const Sample warm = RunProbe(probe, afterFlush); !warm.ok) {
        state.SkipWithError(warm.error.c_str());
        return;
    }
    Series series;
    for (auto _ : state) {
        const Sample sample = RunProbe(probe, afterFlush);
        if (!sample.ok) {
            state.SkipWithError(sample.error.c_str());
            break;
        }
        state.SetIterationTime(sample.wallMs / 1e3);
        series.add(sample);
    }
    if (series.wall.empty())
        return;
    series.report(state, "", afterFlush);
    ReportLoad(state);
}

// Both programs, one start of each per iteration in alternating order, so a
// change of the machine's load falls on both alike. The time is the
// program's; the *_ratio counters are the program's medians over the bare
// window's, pair_wall_ratio the median of the pairs' own ratios.
void BM_StartUpPaired(benchmark::State& state, bool afterFlush)
{
    for (const char* probe : {FARROWICK_STARTUP_PROBE, BARE_WINDOW_STARTUP_PROBE}) {
        if (const Sample warm = RunProbe(probe, afterFlush); !warm.ok) {
            state.SkipWithError(warm.error.c_str());
            return;
        }
    }
    Series program, bare;
    std::vector<double> pairRatios;
    bool programFirst = true;
    for (auto _ : state) {
        Sample programSample, bareSample;
        if (programFirst) {
            programSample = RunProbe(FARROWICK_STARTUP_PROBE, afterFlush);
            bareSample = RunProbe(BARE_WINDOW_STARTUP_PROBE, afterFlush);
        } else {
            bareSample = RunProbe(BARE_WINDOW_STARTUP_PROBE, afterFlush);
            programSample = RunProbe(FARROWICK_STARTUP_PROBE, afterFlush);
        }
        programFirst = !programFirst;
        if (!programSample.ok || !bareSample.ok) {
            state.SkipWithError((programSample.ok ? bareSample : programSample).error.c_str());
            break;
        }
        state.SetIterationTime(programSample.wallMs / 1e3);
        program.add(programSample);
        bare.add(bareSample);
        pairRatios.push_back(programSample.wallMs / bareSample.wallMs);
    }
    if (program.wall.empty())
        return;
    program.report(state, "farrowick_", afterFlush);
    bare.report(state, "bare_", afterFlush);
    state.counters["wall_ratio"] = Quantile(program.wall, 0.5) / Quantile(bare.wall, 0.5);
    state.counters["cpu_ratio"] = Quantile(program.cpu, 0.5) / Quantile(bare.cpu, 0.5);
    state.counters["pair_wall_ratio"] = Quantile(pairRatios, 0.5);
    state.counters["vmhwm_ratio"] = Quantile(program.peak, 0.5) / Quantile(bare.peak, 0.5);
    ReportLoad(state);
}

constexpr int kStarts = 30;

BENCHMARK_CAPTURE(BM_StartUpToFirstPaint, farrowick, FARROWICK_STARTUP_PROBE, false)
    ->UseManualTime()->Iterations(kStarts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpToFirstPaint, bare_window, BARE_WINDOW_STARTUP_PROBE, false)
    ->UseManualTime()->Iterations(kStarts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpToFirstPaint, farrowick_flushed, FARROWICK_STARTUP_PROBE, true)
    ->UseManualTime()->Iterations(kStarts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpToFirstPaint, bare_window_flushed, BARE_WINDOW_STARTUP_PROBE, true)
    ->UseManualTime()->Iterations(kStarts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpPaired, first_paint, false)
    ->UseManualTime()->Iterations(kStarts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpPaired, flushed, true)
    ->UseManualTime()->Iterations(kStarts)->Unit(benchmark::kMillisecond);

}  // namespace
