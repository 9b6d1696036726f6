// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/SolverRun.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <charconv>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace farrowick::fieldsolver {
namespace {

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

RunResult RunSolver(const std::string& modelXml, const RunOptions& options)
{
    const std::string solver = FindSolver();
    Scratch scratch;
    {
        std::ofstream model(scratch.path / "model.xml", std::ios::binary);
        model << modelXml;
        if (!model.flush()) throw SolverError("cannot write the model into " + scratch.path.string());
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw SolverError(std::string("cannot create a pipe: ") + std::strerror(errno));
    const std::string threads = "--numThreads=" + std::to_string(options.threads);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw SolverError(std::string("cannot start the solver: ") + std::strerror(errno));
    }
    if (child == 0) {
        // Its own process group, so a Ctrl-C reaches only us and we stop it
        // cleanly; and it dies with us if we are killed.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (::chdir(scratch.path.c_str()) != 0) ::_exit(126);
        ::execl(solver.c_str(), solver.c_str(), "model.xml", threads.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(child, child);
    ::close(pipeFds[1]);

    std::ofstream log(scratch.path / "solver.log", std::ios::binary);
    std::deque<std::string> lastLines;
    std::string pending;
    RunProgress progress;
    progress.targetDb = 10 * std::log10(options.endCriterion);
    std::deque<std::pair<double, double>> history;  // (seconds, dB) after the pulse
    long long cells = 0;
    bool cancelled = false;
    std::chrono::steady_clock::time_point abortAt{};
    int stage = 0;  // 0 running, 1 asked to abort, 2 terminated, 3 killed
    long long finalSteps = 0;

    auto handleLine = [&](const std::string& line) {
        log << line << '\n';
        lastLines.push_back(line);
        if (lastLines.size() > 6) lastLines.pop_front();
        if (line.find("-->") != std::string::npos)
            if (const std::optional<long long> n = NumberBefore(line, "FDTD cells"))
                cells = *n;
        if (line.find(" iterations") != std::string::npos)
            if (const std::optional<long long> n = NumberAfter(line, "Time for"))
                finalSteps = *n;
        if (!ParseProgressLine(line, progress)) return;
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        progress.elapsedSeconds = secs;
        progress.fraction = std::clamp(progress.energyDb / progress.targetDb, 0.0, 1.0);
        if (progress.energyDb < -3) history.emplace_back(secs, progress.energyDb);
        while (history.size() > 2 && history.front().first < secs / 2) history.pop_front();
        progress.secondsLeft.reset();
        if (history.size() >= 2) {
            const double rate = (history.back().second - history.front().second) /
                                (history.back().first - history.front().first);  // dB per second, < 0
            if (rate < 0)
                progress.secondsLeft = std::max(0.0, (progress.targetDb - progress.energyDb) / rate);
        }
        if (options.progress) options.progress(progress);
    };

    int status = 0;
    bool exited = false;
    char buffer[4096];
    bool pipeOpen = true;
    while (!exited) {
        if (pipeOpen) {
            pollfd pfd{pipeFds[0], POLLIN, 0};
            const int ready = ::poll(&pfd, 1, 200);
            if (ready > 0) {
                const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
                if (n > 0) {
                    pending.append(buffer, static_cast<std::size_t>(n));
                    std::size_t nl;
                    while ((nl = pending.find('\n')) != std::string::npos) {
                        handleLine(pending.substr(0, nl));
                        pending.erase(0, nl + 1);
                    }
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    pipeOpen = false;
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) exited = true;

        const auto now = std::chrono::steady_clock::now();
        if (!cancelled && options.cancel && options.cancel->load()) {
            cancelled = true;
            std::ofstream(scratch.path / "ABORT").put('\n');
            abortAt = now;
            stage = 1;
        }
        if (cancelled && !exited) {
            const double waited = std::chrono::duration<double>(now - abortAt).count();
            if (stage == 1 && waited > 5) {
                ::kill(-child, SIGTERM);
                stage = 2;
            } else if (stage == 2 && waited > 8) {
                ::kill(-child, SIGKILL);
                stage = 3;
            }
        }
    }
    ::close(pipeFds[0]);
    if (!pending.empty()) handleLine(pending);
    log.close();

    if (cancelled) throw SolverCancelled();
    auto tail = [&] {
        std::string text;
        for (const std::string& line : lastLines) text += "\n  " + line;
        return text;
    };
    if (WIFSIGNALED(status))
        throw SolverError("openEMS was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                          strsignal(WTERMSIG(status)) + ")" + tail());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        throw SolverMissingError(MissingText("openEMS (" + solver + ") could not be started"));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw SolverError("openEMS failed with exit status " + std::to_string(WEXITSTATUS(status)) + tail());

    RunResult result;
    result.cells = cells;
    result.timesteps = finalSteps > 0 ? finalSteps : progress.timestep;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto probe = [&](const std::string& name) {
        const fs::path file = scratch.path / name;
        if (!fs::exists(file)) throw SolverError("openEMS wrote no " + name + " probe file" + tail());
        return ReadProbeFile(file.string());
    };
    result.port1 = {probe("port_ut_1"), probe("port_it_1")};
    result.port2 = {probe("port_ut_2"), probe("port_it_2")};
    if (!options.keepDirectory.empty()) result.keepProblem = CopyRun(scratch.path, options.keepDirectory);
    return result;
}

}  // namespace farrowick::fieldsolver
