// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/OutputFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/RowName.h"
#include "support/TempDirectory.h"

namespace farrowick::platform {
namespace {

using support::PrintTo;

using namespace farrowick::testing;  // TempDirectory and its file helpers

namespace fs = std::filesystem;

constexpr const char* kOld = "the old contents\n";
constexpr const char* kNew = "the new contents, longer than the old ones\n";

// Limits the size of files this process may write, as a full disk would;
// the kernel's signal for it is ignored so that the write fails instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t previous_ = SIG_DFL;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One target prepared in a fresh folder, written once, and what must hold after.
struct WriteCase {
    const char* name;
    // Prepares the folder; returns the name to write to.
    std::function<std::string(const TempDirectory&)> prepare;
    const char* cause;  // nullptr: the write succeeds; else a part of the error text
    std::function<void(const TempDirectory&, const std::string&)> check;
    bool needsLimit = false;  // written under a file size limit smaller than the new text
};

class OutputFileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(OutputFileWrite, WritesWholeOrLeavesEverythingAsItWas)
{
    const WriteCase& c = GetParam();
    const TempDirectory directory;
    const mode_t mask = ::umask(022);
    const std::string path = c.prepare(directory);

    std::optional<std::string> error;
    {
        std::optional<FileSizeLimit> limit;
        if (c.needsLimit)
            limit.emplace(20);
        try {
            WriteOutputFile(path, kNew);
        } catch (const OutputFileError& e) {
            error = e.what();
        }
    }
    ::umask(mask);

    if (c.cause) {
        ASSERT_TRUE(error) << "written";
        EXPECT_EQ(error->find("cannot write " + path + ": "), 0u) << *error;
        EXPECT_NE(error->find(c.cause), std::string::npos) << *error;
        EXPECT_EQ(error->find("Unknown error"), std::string::npos) << *error;
    } else {
        EXPECT_FALSE(error) << *error;
    }
    // No temporary file stays behind.
    for (const std::string& name : Names(directory.path()))
        EXPECT_NE(name.rfind(".farrowick-", 0), 0u) << "left behind: " << name;
    c.check(directory, path);
}

std::string OldFile(const TempDirectory& d, const std::string& name, mode_t mode = 0644)
{
    const std::string path = d / name;
    WriteFile(path, kOld);
    ::chmod(path.c_str(), mode);
    return path;
}

void StillOld(const TempDirectory&, const std::string& path)
{
    EXPECT_EQ(ReadFile(path), kOld);
}

const WriteCase kWriteCases[] = {
    {"NewFileGetsTheUsualMode", [](const TempDirectory& d) { return d / "new.csv"; }, nullptr,
     [](const TempDirectory&, const std::string& path) {
         EXPECT_EQ(ReadFile(path), kNew);
         EXPECT_EQ(ModeOf(path), 0644u);
     }},
    {"ExistingFileKeepsItsMode", [](const TempDirectory& d) { return OldFile(d, "old.csv", 0640); }, nullptr,
     [](const TempDirectory&, const std::string& path) {
         EXPECT_EQ(ReadFile(path), kNew);
         EXPECT_EQ(ModeOf(path), 0640u);
     }},
    {"SymbolicLinkIsWrittenThrough",
     [](const TempDirectory& d) {
         fs::create_directory(d.path() / "real");
         const std::string target = OldFile(d, "real/chart.png", 0600);
         fs::create_symlink("real/chart.png", d.path() / "link.png");
         return d / "link.png";
     },
     nullptr,
     [](const TempDirectory& d, const std::string& path) {
         EXPECT_TRUE(fs::is_symlink(path));
         EXPECT_EQ(fs::read_symlink(path), "real/chart.png");
         EXPECT_EQ(ReadFile(d / "real/chart.png"), kNew);
         EXPECT_EQ(ModeOf(d / "real/chart.png"), 0600u);
     }},
    {"LinkToAFileNotYetThereCreatesIt",
     [](const TempDirectory& d) {
         fs::create_symlink("later.s2p", d.path() / "link.s2p");
         return d / "link.s2p";
     },
     nullptr,
     [](const TempDirectory& d, const std::string& path) {
         EXPECT_TRUE(fs::is_symlink(path));
         EXPECT_EQ(ReadFile(d / "later.s2p"), kNew);
     }},
    {"LongestNameTheFileSystemTakes",
     [](const TempDirectory& d) { return OldFile(d, std::string(251, 'n') + ".dxf"); }, nullptr,
     [](const TempDirectory&, const std::string& path) { EXPECT_EQ(ReadFile(path), kNew); }},
    {"FullDiskKeepsTheOldFile", [](const TempDirectory& d) { return OldFile(d, "keep.dxf"); }, "File too large",
     StillOld, true},
    {"NamedPipeIsRefused",
     [](const TempDirectory& d) {
         const std::string path = d / "pipe.pdf";
         ::mkfifo(path.c_str(), 0644);
         return path;
     },
     "named pipe",
     [](const TempDirectory&, const std::string& path) {
         struct stat info {};
         ASSERT_EQ(::lstat(path.c_str(), &info), 0);
         EXPECT_TRUE(S_ISFIFO(info.st_mode));
     }},
    {"LinkToANamedPipeIsRefused",
     [](const TempDirectory& d) {
         ::mkfifo((d / "pipe").c_str(), 0644);
         fs::create_symlink("pipe", d.path() / "out.svg");
         return d / "out.svg";
     },
     "named pipe",
     [](const TempDirectory&, const std::string& path) { EXPECT_TRUE(fs::is_symlink(path)); }},
    {"FolderIsRefused",
     [](const TempDirectory& d) {
         fs::create_directory(d.path() / "taken.json");
         return d / "taken.json";
     },
     "it is a folder", [](const TempDirectory&, const std::string& path) { EXPECT_TRUE(fs::is_directory(path)); }},
    {"MissingFolder", [](const TempDirectory& d) { return d / "missing/x.s2p"; }, "No such file or directory",
     [](const TempDirectory&, const std::string& path) { EXPECT_FALSE(fs::exists(path)); }},
    {"NameTooLong", [](const TempDirectory& d) { return d / std::string(256, 'n'); }, "File name too long",
     [](const TempDirectory&, const std::string&) {}},
};

INSTANTIATE_TEST_SUITE_P(Targets, OutputFileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFile, ReadOnlyFileIsRefusedAndKept)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "the superuser may write any file";
    const TempDirectory directory;
    const std::string path = OldFile(directory, "locked.csv", 0444);
    EXPECT_THROW(WriteOutputFile(path, kNew), OutputFileError);
    EXPECT_EQ(ReadFile(path), kOld);
}

TEST(OutputFile, DeviceIsRefusedBeforeAnythingIsWritten)
{
    // Only the check: a faulty writer run as the superuser would replace the device.
    const std::optional<std::string> problem = OutputFileProblem("/dev/null");
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "cannot write /dev/null: it is a device, not a regular file");

    const TempDirectory directory;
    EXPECT_FALSE(OutputFileProblem(directory / "fine.png"));
    EXPECT_FALSE(OutputFileProblem(OldFile(directory, "old.png")));
    EXPECT_TRUE(OutputFileProblem(directory / "missing/x.png"));
    EXPECT_TRUE(OutputFileProblem(""));
}

struct SameCase {
    const char* name;
    const char* a;
    const char* b;
    bool same;
};

class SameOutput : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameOutput, ComparesFilesNotTexts)
{
    const TempDirectory directory;
    const CurrentDirectory current(directory.path());
    fs::create_directory("sub");
    WriteFile("table.csv", "x");
    fs::create_symlink("table.csv", "link.csv");
    fs::create_hard_link("table.csv", "hard.csv");
    fs::create_symlink("sub", "sublink");
    EXPECT_EQ(SameOutputFile(GetParam().a, GetParam().b), GetParam().same);
    EXPECT_EQ(SameOutputFile(GetParam().b, GetParam().a), GetParam().same);
}

const SameCase kSameCases[] = {
    {"DotSlash", "./x.png", "x.png", true},
    {"ThroughParent", "sub/../x.png", "x.png", true},
    {"FolderLink", "sublink/x.png", "sub/x.png", true},
    {"SymbolicLinkToExisting", "link.csv", "table.csv", true},
    {"HardLink", "hard.csv", "./table.csv", true},
    {"DifferentNames", "x.png", "x.csv", false},
    {"DifferentFolders", "sub/x.png", "x.png", false},
};

INSTANTIATE_TEST_SUITE_P(Names, SameOutput, ::testing::ValuesIn(kSameCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace farrowick::platform
