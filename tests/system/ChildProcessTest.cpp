// SPDX-License-Identifier: GPL-3.0-or-later
// The runner's promises: all output before the exit status, and no child
// left running or unreaped, whichever way its owner lets go of it.

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/ChildProcess.h"
#include "support/RowName.h"

namespace farrowick::system {
namespace {

using namespace std::chrono_literals;

ChildProcess Shell(const std::string& script) { return ChildProcess("/bin/sh", {"-c", script}); }

// Nothing with this process id: ended and reaped.
bool Gone(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

// Reads until `marker` has arrived (or the output ends).
std::string ReadUntil(ChildProcess& child, const std::string& marker)
{
    std::string text;
    while (text.find(marker) == std::string::npos && child.Read(text, 100ms)) {}
    return text;
}

TEST(ChildProcess, ReadsEveryByteBeforeTheExitStatus)
{
    // Far more than a pipe holds, written by a child that ends at once.
    ChildProcess child = Shell("head -c 300000 /dev/zero | tr '\\0' x; printf '\\nlast words\\n' >&2; exit 3");
    std::string text;
    while (child.Read(text, 1000ms)) {}
    const ChildExit exit = child.Wait();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 3);
    EXPECT_EQ(text.size(), 300000u + 12u);
    EXPECT_EQ(text.substr(text.size() - 12), "\nlast words\n");
}

TEST(ChildProcess, ReportsTheSignalThatEndedIt)
{
    ChildProcess child = Shell("kill -9 $$");
    const ChildExit exit = child.Wait();
    EXPECT_FALSE(exit.exited);
    EXPECT_EQ(exit.signal, SIGKILL);
}

TEST(ChildProcess, RunsInTheGivenFolderWithNoInput)
{
    ChildProcess child("/bin/sh", {"-c", "pwd; cat; echo end"}, "/");
    std::string text;
    while (child.Read(text, 1000ms)) {}
    EXPECT_EQ(text, "/\nend\n");
    EXPECT_EQ(child.Wait().code, 0);
}

TEST(ChildProcess, AProgramThatCannotStartThrowsWithTheReason)
{
    try {
        ChildProcess child("/nonexistent/solver", {});
        FAIL() << "started";
    } catch (const ChildStartError& e) {
        EXPECT_EQ(e.Error(), ENOENT);
        EXPECT_NE(std::string(e.what()).find("/nonexistent/solver"), std::string::npos) << e.what();
    }
}

// The owner lets go in the middle of the output (a cancel, a timeout, an
// exception): the destructor ends the child, even one that ignores SIGTERM
// and SIGPIPE, and reaps it.
struct LetGoCase {
    const char* name;
    const char* script;
    bool throwing;
};

class LetGo : public ::testing::TestWithParam<LetGoCase> {};

TEST_P(LetGo, TheDestructorEndsAndReapsTheChild)
{
    const LetGoCase& c = GetParam();
    pid_t pid = -1;
    const auto started = std::chrono::steady_clock::now();
    try {
        ChildProcess child = Shell(c.script);
        pid = child.Pid();
        const std::string text = ReadUntil(child, "line");
        ASSERT_NE(text.find("line"), std::string::npos) << text;
        if (c.throwing) throw std::runtime_error("the owner failed");
    } catch (const std::runtime_error&) {
        EXPECT_TRUE(c.throwing);
    }
    EXPECT_TRUE(Gone(pid)) << "child " << pid << " still there";
    EXPECT_LT(std::chrono::steady_clock::now() - started, kTerminateGrace + 3s);
}

INSTANTIATE_TEST_SUITE_P(
    Children, LetGo,
    ::testing::Values(LetGoCase{"CancelInTheMiddleOfOutput", "while :; do echo line; done", false},
                      LetGoCase{"ExceptionWhileItWaits", "echo line; exec sleep 60", true},
                      LetGoCase{"IgnoresTheStopRequest",
                                "trap '' TERM PIPE; echo line; while :; do sleep 0.05; done", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The output arrives in chunks that end anywhere; each line is kept up to
// the cap (here 8 bytes) and says how much of it was not.
struct LinesCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
};

using support::PrintTo;

class Lines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(Lines, KeepsEachLineUpToTheCap)
{
    std::vector<std::string> lines;
    OutputLines splitter(8, [&](std::string_view line) { lines.emplace_back(line); });
    for (const std::string& chunk : GetParam().chunks)
        splitter.Add(chunk);
    splitter.Finish();
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, Lines,
    ::testing::Values(
        LinesCase{"WholeLines", {"one\ntwo\n"}, {"one", "two"}},
        LinesCase{"LineAcrossChunks", {"o", "ne\nt", "wo\n"}, {"one", "two"}},
        LinesCase{"EmptyLinesKept", {"\n\na\n"}, {"", "", "a"}},
        LinesCase{"LastLineWithoutItsEnd", {"one\ntwo"}, {"one", "two"}},
        LinesCase{"NothingAtAll", {}, {}},
        LinesCase{"ExactlyTheCap", {"12345678\n"}, {"12345678"}},
        LinesCase{"LongLineCut", {"1234567890\nnext\n"}, {"12345678 [2 more bytes of this line not kept]", "next"}},
        LinesCase{"LongLineCutAcrossChunks",
                  {"12345", "67890", "abc", "\nx"},
                  {"12345678 [5 more bytes of this line not kept]", "x"}},
        LinesCase{"EndlessLineCutAtTheEnd", {"1234567890", "1234567890"}, {"12345678 [12 more bytes of this line not kept]"}}),
    support::RowName());

}  // namespace
}  // namespace farrowick::system
