// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace farrowick::system {

// The program could not be started (no pipe, no fork, or exec refused it);
// the text names the program and the system's reason.
class ChildStartError : public std::runtime_error {
public:
    ChildStartError(const std::string& text, int error) : std::runtime_error(text), error_(error) {}
    int Error() const noexcept { return error_; }  // errno of the failed call

private:
    int error_;
};

// How a child ended.
struct ChildExit {
    bool exited = false;  // by exit(): code is its status
    int code = 0;
    int signal = 0;       // otherwise the signal that ended it
};

// One child process whose standard output and error arrive mixed on one pipe.
// It runs in a process group of its own (a Ctrl-C reaches only us, and we
// end it our way) and is killed if we die. The destructor ends and reaps a
// child that is still there, whatever way the owner leaves: an exception, a
// cancel or a timeout never leaves a process running or a zombie behind.
class ChildProcess {
public:
    // Starts `program` (a path) with `arguments` in `directory` (empty: ours),
    // standard input from /dev/null. Throws ChildStartError.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Appends what the child wrote within `wait` to `text`; returns false once
    // the output has reached its end (the child closed it, usually by ending).
    bool Read(std::string& text, std::chrono::milliseconds wait);

    // Reads to the end of the output, then waits for the child and reaps it.
    // Call after Read returned false, or to discard what is left.
    ChildExit Wait();

    // The child's end if it has ended, without waiting; reaps it.
    std::optional<ChildExit> Poll() noexcept { return Reap(false); }

    // SIGTERM (Terminate) or SIGKILL (Kill) to the child's whole process group.
    void Terminate() noexcept;
    void Kill() noexcept;

    pid_t Pid() const noexcept { return pid_; }

private:
    void Close() noexcept;
    std::optional<ChildExit> Reap(bool block) noexcept;

    pid_t pid_ = -1;
    int output_ = -1;  // the read end of the pipe
    bool reaped_ = false;
};

// A child's output cut into lines as it arrives. A line is kept only up to
// `longest` bytes and the rest counted, so that a child printing without end
// and without a newline costs no more memory than one long line.
class OutputLines {
public:
    using LineHandler = std::function<void(std::string_view line)>;

    // `line` gets each line without its end; a cut one ends in a note of what was cut.
    OutputLines(std::size_t longest, LineHandler line) : longest_(longest), line_(std::move(line)) {}

    void Add(std::string_view chunk);
    // The last line, if the output ended without a newline.
    void Finish();

private:
    void Complete();

    std::size_t longest_;
    LineHandler line_;
    std::string pending_;
    unsigned long long cut_ = 0;  // bytes of the current line beyond `longest_`
};

// How long the destructor lets a child handle SIGTERM before SIGKILL.
inline constexpr std::chrono::milliseconds kTerminateGrace{2000};

}  // namespace farrowick::system
