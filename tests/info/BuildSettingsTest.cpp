// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "info/VersionLabel.h"

namespace farrowick {
namespace {

// The texts were set in the build as
//   Made by "Q" \ co
//   a\b@example.org<line end>"x"
// and must come out character for character.
TEST(BuildSettings, TextsSurviveQuotesBackslashesAndLineEnds)
{
    EXPECT_EQ(CreditLine(), R"(Made by "Q" \ co)");
    EXPECT_EQ(ContactAddress(), "a\\b@example.org\n\"x\"");
}

}  // namespace
}  // namespace farrowick
