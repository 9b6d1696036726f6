// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WindowPositionFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "support/TempDirectory.h"
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

using namespace farrowick::testing;  // TempDirectory and its file helpers

// A window that records, in order, every value it is given or asked for.
class RecordingWindow : public WindowBounds {
public:
    RecordingWindow(int left = 0, int top = 0, int width = 0, int height = 0)
        : left_(left), top_(top), width_(width), height_(height)
    {
    }
    int left() const override { return note("left", left_); }
    int top() const override { return note("top", top_); }
    int width() const override { return note("width", width_); }
    int height() const override { return note("height", height_); }
    void setLeft(int value) override { left_ = note("setLeft", value); }
    void setTop(int value) override { top_ = note("setTop", value); }
    void setWidth(int value) override { width_ = note("setWidth", value); }
    void setHeight(int value) override { height_ = note("setHeight", value); }

    mutable std::vector<std::string> calls;

private:
    int note(const char* what, int value) const
    {
        calls.push_back(std::string(what) + " " + std::to_string(value));
        return value;
    }
    int left_, top_, width_, height_;
};

struct LoadCase {
    const char* name;
    const char* file;  // nullptr: no file
    std::vector<std::string> applied;
};

class WindowPositionLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(WindowPositionLoad, AppliesEachValueInOrder)
{
    TempDirectory directory;
    CurrentDirectory inside(directory.path());
    if (GetParam().file)
        WriteFile(directory / "Farset.ini", GetParam().file);
    RecordingWindow window;

    LoadWindowPosition(window);

    EXPECT_EQ(window.calls, GetParam().applied);
}

const LoadCase kLoadCases[] = {
    {"FirstRunUsesDefaults", nullptr, {"setLeft 10", "setTop 10", "setWidth 500", "setHeight 500"}},
    {"StoredValues", "[Position]\r\nLeft=327\r\nTop=-8\r\nWidth=779\r\nHeight=545\r\n",
     {"setLeft 327", "setTop -8", "setWidth 779", "setHeight 545"}},
    {"ZeroXHexLeft", "[Position]\r\nLeft=0x20\r\n", {"setLeft 32", "setTop 10", "setWidth 500", "setHeight 500"}},
    {"DollarHexLeft", "[Position]\r\nLeft=$20\r\n", {"setLeft 32", "setTop 10", "setWidth 500", "setHeight 500"}},
    {"LettersWidth", "[Position]\r\nWidth=abc\r\n", {"setLeft 10", "setTop 10", "setWidth 500", "setHeight 500"}},
    {"EmptyWidth", "[Position]\r\nWidth=\r\nHeight=300\r\n",
     {"setLeft 10", "setTop 10", "setWidth 500", "setHeight 300"}},
    {"OffScreenAppliedUnchecked", "[Position]\r\nLeft=-30000\r\nTop=99999\r\n",
     {"setLeft -30000", "setTop 99999", "setWidth 500", "setHeight 500"}},
    {"OutOfRangeHeight", "[Position]\r\nHeight=2147483648\r\n",
     {"setLeft 10", "setTop 10", "setWidth 500", "setHeight 500"}},
    {"OtherSectionIgnored", "[Window]\r\nLeft=1\r\n[position]\r\nTOP=2\r\n",
     {"setLeft 10", "setTop 2", "setWidth 500", "setHeight 500"}},
};

INSTANTIATE_TEST_SUITE_P(Files, WindowPositionLoad, ::testing::ValuesIn(kLoadCases),
                         support::RowName());

TEST(WindowPositionSave, FirstSaveWritesTheFiveLines)
{
    TempDirectory directory;
    CurrentDirectory inside(directory.path());
    RecordingWindow window(327, -8, 779, 545);

    SaveWindowPosition(window);

    EXPECT_EQ(window.calls, (std::vector<std::string>{"left 327", "top -8", "width 779", "height 545"}));
    EXPECT_EQ(ReadFile(directory / "Farset.ini"), "[Position]\r\nLeft=327\r\nTop=-8\r\nWidth=779\r\nHeight=545\r\n");
}

TEST(WindowPositionSave, ReplacesKeysAndKeepsTheRest)
{
    TempDirectory directory;
    CurrentDirectory inside(directory.path());
    WriteFile(directory / "Farset.ini", "; mine\n[Position]\nHeight=1\nLeft=2\nExtra=3\n\n[Colours]\nBack=7\n");

    SaveWindowPosition(RecordingWindow(5, 6, 7, 8));

    EXPECT_EQ(ReadFile(directory / "Farset.ini"),
              "; mine\n[Position]\nHeight=8\nLeft=5\nExtra=3\nTop=6\nWidth=7\n\n[Colours]\nBack=7\n");
}

TEST(WindowPositionSave, SavedBoundsLoadBack)
{
    TempDirectory directory;
    CurrentDirectory inside(directory.path());
    SaveWindowPosition(RecordingWindow(-8, -8, 1936, 1056));

    RecordingWindow reopened;
    LoadWindowPosition(reopened);

    EXPECT_EQ(reopened.calls,
              (std::vector<std::string>{"setLeft -8", "setTop -8", "setWidth 1936", "setHeight 1056"}));
}

TEST(WindowPositionFile, FollowsTheCurrentDirectoryAtEachCall)
{
    TempDirectory first;
    TempDirectory second;
    {
        CurrentDirectory inside(first.path());
        SaveWindowPosition(RecordingWindow(1, 2, 3, 4));
    }
    CurrentDirectory inside(second.path());
    EXPECT_EQ(WindowPositionFilePath(), (second.path() / "Farset.ini").string());
    RecordingWindow window;
    LoadWindowPosition(window);

    EXPECT_EQ(window.calls, (std::vector<std::string>{"setLeft 10", "setTop 10", "setWidth 500", "setHeight 500"}));
    EXPECT_FALSE(std::filesystem::exists(second / "Farset.ini"));
}

// The first write fails, so no later value is even asked for.
struct UnwritableCase {
    const char* name;
    bool fileIsDirectory;  // else the directory is read-only
};

class WindowPositionUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(WindowPositionUnwritable, RaisesForFirstKeyAndWritesNoMore)
{
    if (!GetParam().fileIsDirectory && RunningAsRoot())
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempDirectory directory;
    CurrentDirectory inside(directory.path());
    const std::string path = (std::filesystem::current_path() / "Farset.ini").string();
    WriteFile(directory / "other.txt", "keep");
    if (GetParam().fileIsDirectory)
        std::filesystem::create_directory(path);
    else
        std::filesystem::permissions(directory.path(), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
    RecordingWindow window(1, 2, 3, 4);

    try {
        SaveWindowPosition(window);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), ("Unable to write to " + path).c_str());
    }

    EXPECT_EQ(window.calls, std::vector<std::string>{"left 1"});
    std::filesystem::permissions(directory.path(), std::filesystem::perms::owner_all);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (GetParam().fileIsDirectory ? std::vector<std::string>{"Farset.ini", "other.txt"}
                                                 : std::vector<std::string>{"other.txt"}));
    EXPECT_EQ(ReadFile(directory / "other.txt"), "keep");
}

INSTANTIATE_TEST_SUITE_P(Obstacles, WindowPositionUnwritable,
                         ::testing::Values(UnwritableCase{"SettingsPathIsDirectory", true},
                                           UnwritableCase{"ReadOnlyDirectory", false}),
                         support::RowName());

}  // namespace
}  // namespace farrowick
