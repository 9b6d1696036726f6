// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace farrowick::testing {
namespace {

[[noreturn]] void Fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    return RunProcess(program, arguments, ProcessOptions{});
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options)
{
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0)
        Fail("pipe");
    if (pipe(errPipe) != 0)
        Fail("pipe");

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        Fail("fork");
    if (pid == 0) {
        const int out = options.standardOutput.empty() ? outPipe[1] : open(options.standardOutput.c_str(), O_WRONLY);
        if (out < 0)
            _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        // The output must not depend on the user's locale.
        setenv("LC_ALL", "C", 1);
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (options.addressSpaceKiB > 0) {
            const rlimit limit{options.addressSpaceKiB * 1024, options.addressSpaceKiB * 1024};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);

    ProcessResult result;
    // Both pipes are drained together so that neither can fill up and stall the child.
    std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    int open = 2;
    const auto started = std::chrono::steady_clock::now();
    bool interrupted = options.interruptAfterMs < 0 && options.interruptOnceExists.empty();
    while (open > 0) {
        int timeout = -1;
        if (!interrupted && !options.interruptOnceExists.empty()) {
            if (access(options.interruptOnceExists.c_str(), F_OK) == 0) {
                kill(pid, options.interruptSignal);
                interrupted = true;
            } else {
                timeout = 20;
            }
        } else if (!interrupted) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - started).count();
            if (elapsed >= options.interruptAfterMs) {
                kill(pid, options.interruptSignal);
                interrupted = true;
            } else {
                timeout = static_cast<int>(options.interruptAfterMs - elapsed);
            }
        }
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            Fail("poll");
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            Fail("waitpid");
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

}  // namespace farrowick::testing
