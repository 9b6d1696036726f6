// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "design/DesignInputs.h"
#include "numbers/FloatingPointError.h"
#include "design/Recalculate.h"

namespace farrowick {
namespace {

// A display whose frequency entry behaves like the window's: replacing its
// text runs the entry's change handler at once, nested inside the write.
class EntryDisplay : public DesignDisplay {
public:
    explicit EntryDisplay(FilterDesign& design) : design_(design) {}

    void ShowResult(ResultField field, const std::string& text) override
    {
        if (field != ResultField::PBNumEdit1) {
            if (texts[field] != text) {
                texts[field] = text;
                ++writes;
            }
            return;
        }
        if (entry == text)
            return;
        entry = text;
        ++nestedRuns;
        EntryChanged();
    }
    void ShowVerdict(const Verdict& v) override { verdict = v; }
    char DecimalSeparator() const override { return '.'; }

    // The user (or the write-back) changed the entry's text.
    void Type(const std::string& text)
    {
        entry = text;
        EntryChanged();
    }
    void EntryChanged()
    {
        ApplyFrequencyText(design_, entry, '.');
        Recalculate(design_, *this);
    }

    std::map<ResultField, std::string> texts;
    std::string entry = "0.000";
    Verdict verdict{"Panel25", VerdictColour::Black, std::nullopt};
    int nestedRuns = 0;
    int writes = 0;

private:
    FilterDesign& design_;
};

class RecalculateTest : public testing::Test {
protected:
    void SetUp() override
    {
        LoadDefaultDesign(design);
        Recalculate(design, display);
    }
    FilterDesign design;
    EntryDisplay display{design};
};

TEST_F(RecalculateTest, FirstRunWritesBackTheFrequencyOnce)
{
    EXPECT_EQ(display.entry, "435.000");
    EXPECT_EQ(display.nestedRuns, 1);
    EXPECT_EQ(display.texts[ResultField::Panel2], "172.30 mm");
    EXPECT_EQ(display.texts[ResultField::Panel1], "\xC2\xB1 8.0MHz");
    EXPECT_EQ(display.verdict.text, "Design is VALID for these Parameters");
}

TEST_F(RecalculateTest, TypedDigitsAreReplacedByTheDisplayFormat)
{
    display.Type("4");  // 4 MHz stops at the guard: the entry keeps the typing
    EXPECT_EQ(display.entry, "4");
    EXPECT_EQ(display.verdict.text, "Design is NOT VALID ... frequency too small");
    display.Type("43");
    EXPECT_EQ(display.entry, "43.000");
    EXPECT_EQ(design.CentreFrequency, 43);
    EXPECT_EQ(display.nestedRuns, 2);
}

TEST_F(RecalculateTest, DanglingExponentReadsAsTheDigits)
{
    display.Type("435.000E");
    EXPECT_EQ(display.entry, "435000.000");
    EXPECT_EQ(design.CentreFrequency, 435000);
}

TEST_F(RecalculateTest, ExponentFormWriteBackNestsOnlyOnce)
{
    const int before = display.nestedRuns;
    display.Type("123456789");
    EXPECT_EQ(display.entry, "1.2345679E008");
    EXPECT_EQ(design.CentreFrequency, 123456790);
    EXPECT_EQ(display.nestedRuns, before + 1);
}

TEST_F(RecalculateTest, GuardLeavesEveryResultAsItWas)
{
    const auto texts = display.texts;
    const int writes = display.writes;
    display.Type("");
    EXPECT_EQ(design.CentreFrequency, 0.00001L);
    EXPECT_EQ(display.texts, texts);
    EXPECT_EQ(display.writes, writes);
    EXPECT_EQ(display.entry, "");
    EXPECT_EQ(display.verdict.text, "Design is NOT VALID ... frequency too small");
    EXPECT_FALSE(display.verdict.noteColour.has_value());
}

TEST_F(RecalculateTest, FaultLeavesTheScreenAndKeepsTheInput)
{
    for (int i = 0; i < 225; ++i)
        StepUp(design, SpinInput::BandwidthCoarse);
    Recalculate(design, display);
    const auto texts = display.texts;
    const Verdict verdict = display.verdict;
    StepUp(design, SpinInput::BandwidthCoarse);
    EXPECT_THROW(Recalculate(design, display), FloatingPointError);
    EXPECT_EQ(design.Bandwidth, 234);
    EXPECT_EQ(display.texts, texts);
    EXPECT_EQ(display.verdict, verdict);
    StepDown(design, SpinInput::BandwidthCoarse);
    Recalculate(design, display);
    EXPECT_EQ(display.texts[ResultField::Panel1], "\xC2\xB1 233.0MHz");
}

TEST_F(RecalculateTest, SpinStepWithUnchangedFrequencyDoesNotNest)
{
    const int before = display.nestedRuns;
    StepDown(design, SpinInput::BoxDepthFine);
    Recalculate(design, display);
    EXPECT_EQ(display.nestedRuns, before);
    EXPECT_EQ(display.texts[ResultField::Panel26], "19.04 mm");
}

// An entry that never shows what it was given: every write-back changes its
// text, so every write runs the change handler again.
class RestlessDisplay : public EntryDisplay {
public:
    using EntryDisplay::EntryDisplay;

    void ShowResult(ResultField field, const std::string& text) override
    {
        if (field == ResultField::PBNumEdit1) {
            ++runs;
            Type(text + "0");  // "435.000" reads back as 435.0000, written again as "435.000"
            return;
        }
        EntryDisplay::ShowResult(field, text);
    }

    int runs = 0;
};

TEST(RecalculateWriteBack, NeverSettlingEntryIsStoppedAndTheDisplayRecovers)
{
    FilterDesign design;
    LoadDefaultDesign(design);
    RestlessDisplay display(design);
    try {
        Recalculate(design, display);
        FAIL() << "a write-back that never settles must be stopped";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "The frequency write-back does not settle");
    }
    // The outer run and kMaxNestedRecalculations nested ones reached their write-back.
    EXPECT_EQ(display.runs, kMaxNestedRecalculations + 1);

    // The count unwound with the error: the next run nests as deep again.
    display.runs = 0;
    EXPECT_THROW(Recalculate(design, display), std::logic_error);
    EXPECT_EQ(display.runs, kMaxNestedRecalculations + 1);
}

}  // namespace
}  // namespace farrowick
