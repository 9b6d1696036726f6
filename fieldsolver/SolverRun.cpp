// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/SolverRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <charconv>
#include <string_view>
#include <thread>
#include <vector>

#include "fieldsolver/Model.h"
#include "system/ChildProcess.h"

namespace fs = std::filesystem;

namespace farrowick::fieldsolver {
namespace {

using Clock = std::chrono::steady_clock;

std::string MissingText(const std::string& what)
{
    return what + ": install the Debian package " + kSolverPackage + " (apt install " + kSolverPackage + ")";
}

bool IsExecutable(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Removes the scratch folder on every way out.
struct Scratch {
    fs::path path;
    Scratch()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/farrowick-solve-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data()))
            throw SolverError("cannot create a scratch folder in " + pattern.substr(0, pattern.rfind('/')) + ": " +
                              std::strerror(errno));
        path = buffer.data();
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

double Seconds(const std::string& text)
{
    // "4s", "1m04s", "2h03m04s"
    double total = 0, number = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
        else if (c == 'h') total += number * 3600, number = 0;
        else if (c == 'm') total += number * 60, number = 0;
        else if (c == 's') total += number, number = 0;
    }
    return total;
}

// Why the run's files could not all be copied, or nothing: a failure here
// must not cost the user the run's answer.
std::string CopyRun(const fs::path& from, const std::string& to)
{
    std::error_code error;
    fs::create_directories(to, error);
    if (error) return "cannot create " + to + ": " + error.message();
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(), fs::copy_options::overwrite_existing,
                      error);
        if (error) return "cannot copy into " + to + ": " + error.message();
    }
    return {};
}

}  // namespace

std::string FindSolver()
{
    if (const char* named = std::getenv(kSolverVariable); named && *named) {
        if (!IsExecutable(named)) throw SolverMissingError(MissingText(std::string("the solver ") + named + " is not an executable file"));
        return named;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/openEMS";
        if (IsExecutable(candidate)) return candidate;
        start = end + 1;
    }
    throw SolverMissingError(MissingText("openEMS is not installed"));
}

namespace {

// Small readers of the solver's status lines: its output is outside input,
// so nothing here throws or reads past the line.
void SkipBlanks(std::string_view line, std::size_t& at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
}

std::string_view Span(std::string_view line, std::size_t& at, std::string_view allowed)
{
    const std::size_t start = at;
    while (at < line.size() && allowed.find(line[at]) != std::string_view::npos)
        ++at;
    return line.substr(start, at - start);
}

bool Expect(std::string_view line, std::size_t& at, std::string_view text)
{
    SkipBlanks(line, at);
    if (line.substr(at, text.size()) != text)
        return false;
    at += text.size();
    return true;
}

template <typename Number>
std::optional<Number> Whole(std::string_view text)
{
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

constexpr std::string_view kDigits = "0123456789";

// "--> 88740 FDTD cells": the number just before the marker.
std::optional<long long> NumberBefore(std::string_view line, std::string_view marker)
{
    std::size_t end = line.find(marker);
    if (end == std::string_view::npos)
        return std::nullopt;
    while (end > 0 && line[end - 1] == ' ')
        --end;
    std::size_t start = end;
    while (start > 0 && kDigits.find(line[start - 1]) != std::string_view::npos)
        --start;
    return Whole<long long>(line.substr(start, end - start));
}

// "Time for 185380 iterations": the number just after the marker.
std::optional<long long> NumberAfter(std::string_view line, std::string_view marker)
{
    std::size_t at = line.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    at += marker.size();
    SkipBlanks(line, at);
    return Whole<long long>(Span(line, at, kDigits));
}

}  // namespace

// "[@ 1m04s] Timestep: 3234 || Speed: ... || Energy: ~1.2e-16 (- 30.52dB)"
bool ParseProgressLine(const std::string& text, RunProgress& p)
{
    const std::string_view line(text);
    std::size_t at = line.find("[@");
    if (at == std::string_view::npos)
        return false;
    at += 2;
    SkipBlanks(line, at);
    const std::string_view elapsed = Span(line, at, "0123456789hms");
    if (elapsed.empty() || !Expect(line, at, "]") || !Expect(line, at, "Timestep:"))
        return false;
    SkipBlanks(line, at);
    const std::optional<long long> step = Whole<long long>(Span(line, at, kDigits));
    if (!step)
        return false;
    at = line.find("Energy:", at);
    if (at == std::string_view::npos)
        return false;
    at += 7;
    SkipBlanks(line, at);
    if (at < line.size() && line[at] == '~')
        ++at;
    SkipBlanks(line, at);
    if (Span(line, at, "-+0123456789.eE").empty() || !Expect(line, at, "(") || !Expect(line, at, "-"))
        return false;
    SkipBlanks(line, at);
    const std::optional<double> db = Whole<double>(Span(line, at, "0123456789."));
    if (!db || !Expect(line, at, "dB") || !Expect(line, at, ")"))
        return false;
    p.elapsedSeconds = Seconds(std::string(elapsed));
    p.timestep = *step;
    p.energyDb = -*db;
    return true;
}

namespace {

void WriteModelFile(const fs::path& folder, const std::string& modelXml)
{
    std::ofstream model(folder / "model.xml", std::ios::binary);
    model << modelXml;
    if (!model.flush()) throw SolverError("cannot write the model into " + folder.string());
}

system::ChildProcess StartSolver(const std::string& solver, const fs::path& folder, int threads)
{
    try {
        return system::ChildProcess(solver, {"model.xml", "--numThreads=" + std::to_string(threads)}, folder.string());
    } catch (const system::ChildStartError& e) {
        if (e.Error() == ENOENT || e.Error() == EACCES || e.Error() == ENOEXEC)
            throw SolverMissingError(MissingText("openEMS (" + solver + ") could not be started"));
        throw SolverError(e.what());
    }
}

// The solver's output as it arrives: kept in the log, its last lines for an
// error message, the mesh size and final step count, and the progress with
// an estimate of the time left from the energy's recent rate of fall.
class SolverOutput {
public:
    SolverOutput(const fs::path& log, const RunOptions& options, Clock::time_point started)
        : log_(log, std::ios::binary), options_(options), started_(started)
    {
        progress_.targetDb = 10 * std::log10(options.endCriterion);
    }

    void Add(std::string_view chunk) { lines_.Add(chunk); }
    void Finish()
    {
        lines_.Finish();
        log_.close();
    }
    // The last lines, each on a line of its own, indented.
    std::string Tail() const
    {
        std::string text;
        for (const std::string& line : last_) text += "\n  " + line;
        return text;
    }
    long long cells = 0;
    long long Timesteps() const { return finalSteps_ > 0 ? finalSteps_ : progress_.timestep; }

private:
    static constexpr std::size_t kTailLines = 8;
    // The solver's own lines are a few hundred bytes; a solver gone wrong
    // may print without end, to memory and to the log on disk.
    static constexpr std::size_t kLongestLine = 4096;
    static constexpr unsigned long long kLongestLog = 16ull << 20;

    void Line(const std::string& line)
    {
        Log(line);
        last_.push_back(line);
        if (last_.size() > kTailLines) last_.pop_front();
        if (line.find("-->") != std::string::npos)
            if (const std::optional<long long> n = NumberBefore(line, "FDTD cells")) cells = *n;
        if (line.find(" iterations") != std::string::npos)
            if (const std::optional<long long> n = NumberAfter(line, "Time for")) finalSteps_ = *n;
        if (ParseProgressLine(line, progress_)) Progress();
    }
    void Log(const std::string& line)
    {
        if (logged_ > kLongestLog)
            return;
        logged_ += line.size() + 1;
        if (logged_ <= kLongestLog)
            log_ << line << '\n';
        else
            log_ << "[the log ends here: the solver wrote more than " << (kLongestLog >> 20) << " MiB]\n";
    }
    void Progress()
    {
        const double secs = std::chrono::duration<double>(Clock::now() - started_).count();
        progress_.elapsedSeconds = secs;
        progress_.fraction = std::clamp(progress_.energyDb / progress_.targetDb, 0.0, 1.0);
        if (progress_.energyDb < -3) history_.emplace_back(secs, progress_.energyDb);
        while (history_.size() > 2 && history_.front().first < secs / 2) history_.pop_front();
        progress_.secondsLeft.reset();
        if (history_.size() >= 2) {
            const double rate = (history_.back().second - history_.front().second) /
                                (history_.back().first - history_.front().first);  // dB per second, < 0
            if (rate < 0) progress_.secondsLeft = std::max(0.0, (progress_.targetDb - progress_.energyDb) / rate);
        }
        if (options_.progress) options_.progress(progress_);
    }

    std::ofstream log_;
    const RunOptions& options_;
    Clock::time_point started_;
    system::OutputLines lines_{kLongestLine, [this](std::string_view line) { Line(std::string(line)); }};
    unsigned long long logged_ = 0;  // bytes offered to the log
    std::deque<std::string> last_;
    RunProgress progress_;
    std::deque<std::pair<double, double>> history_;  // (seconds, dB) after the pulse
    long long finalSteps_ = 0;
};

// A cancel asks the solver to stop through its ABORT file, then, if it has
// not ended within the grace time, terminates its process group, then kills it.
class StopRequest {
public:
    StopRequest(const RunOptions& options, const fs::path& folder) : options_(options), folder_(folder) {}

    bool Requested() const { return stage_ > 0; }

    void Check(system::ChildProcess& child)
    {
        const auto now = Clock::now();
        if (stage_ == 0 && Asked()) {
            std::ofstream(folder_ / "ABORT").put('\n');
            asked_ = now;
            stage_ = 1;
        }
        const double waited = std::chrono::duration<double>(now - asked_).count();
        if (stage_ == 1 && waited > options_.stopGraceSeconds) {
            child.Terminate();
            stage_ = 2;
        } else if (stage_ == 2 && waited > 2 * options_.stopGraceSeconds) {
            child.Kill();
            stage_ = 3;
        }
    }

private:
    bool Asked() const
    {
        return (options_.cancel && options_.cancel->load()) || (options_.abandon && options_.abandon->load());
    }

    const RunOptions& options_;
    fs::path folder_;
    int stage_ = 0;  // 0 running, 1 asked to abort, 2 terminated, 3 killed
    Clock::time_point asked_{};
};

// Reads the output to its end, then waits for the solver's end, handling a
// cancel all along (a solver may close its output and go on running).
system::ChildExit Follow(system::ChildProcess& child, SolverOutput& output, StopRequest& stop)
{
    constexpr std::chrono::milliseconds kTick{200};
    std::string chunk;
    while (child.Read(chunk, kTick)) {
        output.Add(chunk);
        chunk.clear();
        stop.Check(child);
    }
    output.Finish();
    for (;;) {
        if (const std::optional<system::ChildExit> exit = child.Poll()) return *exit;
        stop.Check(child);
        std::this_thread::sleep_for(kTick / 2);
    }
}

void CheckExit(const system::ChildExit& exit, const std::string& solver, const SolverOutput& output)
{
    if (exit.signal != 0)
        throw SolverError("openEMS was killed by signal " + std::to_string(exit.signal) + " (" +
                          strsignal(exit.signal) + ")" + output.Tail());
    if (exit.exited && exit.code == 127)
        throw SolverMissingError(MissingText("openEMS (" + solver + ") could not be started"));
    if (!exit.exited || exit.code != 0)
        throw SolverError("openEMS failed with exit status " + std::to_string(exit.code) + output.Tail());
}

PortSignals ReadPort(const fs::path& folder, int port, const SolverOutput& output)
{
    auto probe = [&](const std::string& name) {
        const fs::path file = folder / name;
        if (!fs::exists(file)) throw SolverError("openEMS wrote no " + name + " probe file" + output.Tail());
        return ReadProbeFile(file.string());
    };
    return {probe(VoltageProbeName(port)), probe(CurrentProbeName(port))};
}

}  // namespace

RunResult RunSolver(const std::string& modelXml, const RunOptions& options)
{
    const std::string solver = FindSolver();
    Scratch scratch;
    WriteModelFile(scratch.path, modelXml);
    const auto started = Clock::now();
    SolverOutput output(scratch.path / "solver.log", options, started);
    StopRequest stop(options, scratch.path);
    system::ChildProcess child = StartSolver(solver, scratch.path, options.threads);
    const system::ChildExit exit = Follow(child, output, stop);
    if (stop.Requested()) throw SolverCancelled();
    CheckExit(exit, solver, output);

    RunResult result;
    result.cells = output.cells;
    result.timesteps = output.Timesteps();
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    result.port1 = ReadPort(scratch.path, 1, output);
    result.port2 = ReadPort(scratch.path, 2, output);
    if (!options.keepDirectory.empty()) result.keepProblem = CopyRun(scratch.path, options.keepDirectory);
    return result;
}

}  // namespace farrowick::fieldsolver
