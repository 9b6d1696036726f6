// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace farrowick::system {
namespace {

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Only async-signal-safe calls between fork and exec. The exec's failure is
// written to `report`, which closes on a successful exec.
[[noreturn]] void StartInChild(const char* program, char* const* argv, const char* directory, int output,
                               int report)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input >= 0) ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(output, 2);
    int error = 0;
    if (*directory && ::chdir(directory) != 0) error = errno;
    if (error == 0) {
        ::execv(program, argv);
        error = errno;
    }
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int output[2], report[2];
    if (::pipe2(output, O_CLOEXEC) != 0) throw ChildStartError(Reason("cannot create a pipe for " + program, errno), errno);
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(output[0]);
        ::close(output[1]);
        throw ChildStartError(Reason("cannot create a pipe for " + program, error), error);
    }
    pid_ = ::fork();
    if (pid_ == 0) StartInChild(program.c_str(), argv.data(), directory.c_str(), output[1], report[1]);
    const int forkError = errno;
    ::close(output[1]);
    ::close(report[1]);
    output_ = output[0];
    if (pid_ < 0) {
        ::close(report[0]);
        Close();
        throw ChildStartError(Reason("cannot start " + program, forkError), forkError);
    }
    ::setpgid(pid_, pid_);  // both sides, so the group exists before either signals it

    int error = 0;
    ssize_t got;
    do got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        Reap(true);
        Close();
        throw ChildStartError(Reason("cannot start " + program, error), error);
    }
}

ChildProcess::~ChildProcess()
{
    Close();  // a child still writing now gets SIGPIPE
    if (reaped_ || pid_ <= 0) return;
    if (Reap(false)) return;
    Terminate();
    const auto deadline = std::chrono::steady_clock::now() + kTerminateGrace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Reap(false)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    Reap(true);
}

bool ChildProcess::Read(std::string& text, std::chrono::milliseconds wait)
{
    if (output_ < 0) return false;
    pollfd pfd{output_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(wait.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) return true;
    char buffer[16384];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    Close();
    return false;
}

ChildExit ChildProcess::Wait()
{
    std::string discarded;
    while (Read(discarded, std::chrono::milliseconds(1000))) discarded.clear();
    if (const std::optional<ChildExit> exit = Reap(true)) return *exit;
    return {};
}

void ChildProcess::Terminate() noexcept
{
    if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGTERM);
}

void ChildProcess::Kill() noexcept
{
    if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGKILL);
}

void ChildProcess::Close() noexcept
{
    if (output_ >= 0) ::close(output_);
    output_ = -1;
}

void OutputLines::Add(std::string_view chunk)
{
    while (!chunk.empty()) {
        const std::size_t end = chunk.find('\n');
        const std::string_view part = chunk.substr(0, end);
        const std::size_t room = longest_ - std::min(longest_, pending_.size());
        pending_.append(part.substr(0, room));
        cut_ += part.size() - std::min(room, part.size());
        if (end == std::string_view::npos)
            return;
        Complete();
        chunk.remove_prefix(end + 1);
    }
}

void OutputLines::Finish()
{
    if (!pending_.empty() || cut_ > 0)
        Complete();
}

void OutputLines::Complete()
{
    if (cut_ > 0)
        pending_ += " [" + std::to_string(cut_) + " more bytes of this line not kept]";
    line_(pending_);
    pending_.clear();
    cut_ = 0;
}

std::optional<ChildExit> ChildProcess::Reap(bool block) noexcept
{
    if (reaped_ || pid_ <= 0) return std::nullopt;
    int status = 0;
    pid_t done;
    do done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == 0) return std::nullopt;
    reaped_ = true;  // or waitpid failed: nothing left to reap
    if (done < 0) return std::nullopt;
    ChildExit exit;
    exit.exited = WIFEXITED(status);
    exit.code = exit.exited ? WEXITSTATUS(status) : 0;
    exit.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return exit;
}

}  // namespace farrowick::system
