// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace farrowick::testing {
namespace {

// No display of any kind: a program that tried to open its window would fail.
ProcessOptions NoDisplay()
{
    ProcessOptions options;
    options.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    return options;
}

TEST(ProgramInformation, HelpIsPrintedWithoutAWindow)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"}, {"-platform", "xcb", "--help"}}) {
        const ProcessResult result = RunProcess(FARROWICK_PATH, arguments, NoDisplay());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(result.out.starts_with("Usage: Farrowick")) << result.out;
        for (const char* word : {"--help", "--version", "farrowick-calc"})
            EXPECT_NE(result.out.find(word), std::string::npos) << word;
        EXPECT_EQ(result.err, "");
    }
}

TEST(ProgramInformation, VersionIsPrintedWithoutAWindow)
{
    const ProcessResult result = RunProcess(FARROWICK_PATH, {"--version"}, NoDisplay());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with(std::string("Farrowick ") + FARROWICK_EXPECTED_VERSION + "\nLicense "))
        << result.out;
    EXPECT_EQ(result.err, "");
}

TEST(ProgramInformation, FullStandardOutputIsReported)
{
    ProcessOptions options = NoDisplay();
    options.standardOutput = "/dev/full";
    const ProcessResult result = RunProcess(FARROWICK_PATH, {"--version"}, options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot write the standard output"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace farrowick::testing
