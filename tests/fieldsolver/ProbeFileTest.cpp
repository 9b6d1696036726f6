// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fieldsolver/ProbeFile.h"
#include "support/TempDirectory.h"

namespace farrowick::fieldsolver {
namespace {

constexpr const char* kGood =
    "% time-domain voltage integration by openEMS v0.0.35\n"
    "% start-coordinates: (0,0.0195287,0.009025) m -> [0,12,7]\n"
    "% t/s\tvoltage\n"
    "0\t-0\n"
    "1.91252360078e-10\t7.060442897e-09\n"
    "3.82504720156e-10\t-1.32039247092e-07\n";

// Hostile inputs as small changes to a good file.
TEST(ProbeFile, ReadsGoodFilesAndRefusesBrokenOnes)
{
    const std::string good = kGood;
    const struct {
        const char* name;
        std::string text;
        std::size_t samples;       // 0: refused
        const char* errorPart;
    } rows[] = {
        {"as written by the solver", good, 3, nullptr},
        {"windows line ends and no final newline", "0 1\r\n1e-10 2\r\n2e-10 3", 3, nullptr},
        {"empty", "", 0, "fewer than two samples"},
        {"header only (run stopped before the first sample)", good.substr(0, good.find("0\t-0")), 0,
         "fewer than two samples"},
        {"truncated inside the last line", good.substr(0, good.size() - 22), 0, "line 6"},
        {"garbled text", good + "voltage\tgarbage\n", 0, "line 7"},
        {"value not finite", good + "5e-10\tnan\n", 0, "finite"},
        {"value overflows", good + "5e-10\t1e400\n", 0, "finite"},
        {"time runs backwards", good + "1e-10\t0\n", 0, "time does not increase"},
        {"third column", good + "5e-10\t1\t2\n", 0, "more than two columns"},
        {"NUL byte", good + std::string("5e-10\t1\0\n", 9), 0, "NUL"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.samples) {
            const ProbeSeries s = ParseProbe(row.text, "port_ut_1");
            EXPECT_EQ(s.time.size(), row.samples);
            EXPECT_EQ(s.value.size(), row.samples);
        } else {
            try {
                ParseProbe(row.text, "port_ut_1");
                ADD_FAILURE() << "accepted";
            } catch (const ProbeFileError& e) {
                EXPECT_NE(std::string(e.what()).find("port_ut_1"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(row.errorPart), std::string::npos) << e.what();
            }
        }
    }
    EXPECT_DOUBLE_EQ(ParseProbe(good, "p").value[2], -1.32039247092e-07);
}

TEST(ProbeFile, RefusesAHugeFileUnreadAndAMissingOne)
{
    const farrowick::testing::TempDirectory temp;
    const std::filesystem::path& dir = temp.path();
    const std::string huge = (dir / "port_it_1").string();
    std::ofstream(huge) << kGood;
    std::filesystem::resize_file(huge, kMaxProbeBytes + 1);  // sparse: costs no memory or disk
    EXPECT_THROW(
        {
            try {
                ReadProbeFile(huge);
            } catch (const ProbeFileError& e) {
                EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos);
                throw;
            }
        },
        ProbeFileError);
    EXPECT_THROW(ReadProbeFile((dir / "absent").string()), ProbeFileError);
    // A folder in a probe file's place is named as one, not as a huge file.
    std::filesystem::create_directory(dir / "port_ut_1");
    try {
        ReadProbeFile((dir / "port_ut_1").string());
        ADD_FAILURE() << "a folder was read";
    } catch (const ProbeFileError& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with("port_ut_1 is a folder")) << e.what();
    }
    std::ofstream(dir / "good") << kGood;
    EXPECT_EQ(ReadProbeFile((dir / "good").string()).time.size(), 3u);
}

}  // namespace
}  // namespace farrowick::fieldsolver
