// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace farrowick::bench {

// A fresh working directory as the program finds it on a desktop after a run
// at its designed size: the position file that run saved (a 779 x 545 client
// under the test desktop's frame, as scripts/screenshot.sh sets it), and the
// program file beside it for the version label. Removed again when it goes.
class DesktopDirectory {
public:
    DesktopDirectory()
    {
        char pattern[] = "/tmp/farrowick-window-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            throw std::runtime_error("mkdtemp failed");
        path_ = made;
        std::ofstream(path_ / "Farset.ini") << "[Position]\r\nLeft=20\r\nTop=20\r\nWidth=781\r\nHeight=594\r\n";
        std::filesystem::create_symlink(FARROWICK_PROGRAM, path_ / "Farrowick");
    }
    ~DesktopDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    DesktopDirectory(const DesktopDirectory&) = delete;
    DesktopDirectory& operator=(const DesktopDirectory&) = delete;

    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace farrowick::bench
