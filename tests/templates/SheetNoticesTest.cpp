// SPDX-License-Identifier: GPL-3.0-or-later
// What every sheet tells the builder besides the holes: the verdict, a rod
// fitted into the box, the true values, and the paper and formats a deep box
// still gets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "design/ResultText.h"
#include "templates/SheetPlan.h"
#include "templates/TemplateWriter.h"
#include "support/ChildProcess.h"
#include "support/DrawnDesigns.h"
#include "support/TempDirectory.h"

namespace farrowick::templates {
namespace {

using farrowick::testing::ReadFile;
using farrowick::testing::RunProcess;
using farrowick::testing::TempDirectory;

TemplateOptions Options()
{
    TemplateOptions options;
    options.version = "test";
    return options;
}

// Blanks and line breaks as one space, so that wrapped paragraphs read whole.
std::string Flat(std::string text)
{
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The text of each page of the PDF.
std::vector<std::string> PdfPages(const std::string& pdf)
{
    const farrowick::testing::ProcessResult run = RunProcess(FARROWICK_PDFTOTEXT, {pdf, "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> pages;
    std::size_t from = 0;
    for (std::size_t feed = run.out.find('\f'); feed != std::string::npos; feed = run.out.find('\f', from)) {
        pages.push_back(Flat(run.out.substr(from, feed - from)));
        from = feed + 1;
    }
    return pages;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct NoticeCase {
    const char* name;
    poles::PoleDesign design;
    std::optional<long double> rodGiven;
    std::vector<std::string> says;     // on every sheet, in every format
    std::vector<std::string> warnings;  // parts of DesignWarnings, in order
};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }

class SheetNotices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(SheetNotices, EverySheetOfEveryFormatSaysIt)
{
    const NoticeCase& c = GetParam();
    TemplateOptions options = Options();
    options.rodDiameterGiven = c.rodGiven;

    const std::vector<std::string> warnings = DesignWarnings(c.design, options);
    ASSERT_EQ(warnings.size(), c.warnings.size());
    for (std::size_t i = 0; i < warnings.size(); ++i)
        EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];

    const TempDirectory directory;
    const SheetPlan plan = PlanSheets(c.design, options, Layout::Pages);
    WriteTemplates(directory / "set.pdf", Format::Pdf, c.design, options);
    const std::vector<std::string> pages = PdfPages(directory / "set.pdf");
    ASSERT_EQ(pages.size(), plan.sheets.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        for (const std::string& text : c.says)
            EXPECT_NE(pages[i].find(text), std::string::npos) << "page " << i + 1 << " lacks " << text;
    }

    WriteTemplates(directory / "set.svg", Format::Svg, c.design, options);
    // The text of the drawing, its wrapped lines joined again.
    const std::string svg = Flat(std::regex_replace(*ReadFile(directory / "set.svg"), std::regex("<[^>]*>"), " "));
    const SheetPlan canvas = PlanSheets(c.design, options, Layout::Canvas);
    for (const std::string& text : c.says)
        EXPECT_GE(Count(svg, text), canvas.sheets.size()) << text;

    WriteTemplates(directory / "set.dxf", Format::Dxf, c.design, options);
    const std::string dxf = *ReadFile(directory / "set.dxf");
    for (const std::string& text : c.says)
        EXPECT_NE(dxf.find(text), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Designs, SheetNotices,
    ::testing::Values(
        NoticeCase{"Valid", designs::ComputedDesign(435, 8, 19.05L, 9.52L), 9.52L,
                   {"Verdict: Design is VALID for these Parameters."},
                   {}},
        NoticeCase{"BandTooWide", designs::ComputedDesign(435, 100, 19.05L, 9.52L), std::nullopt,
                   {"Verdict: Design is NOT VALID ... bandwidth is too large", "check the design before drilling"},
                   {"NOT VALID"}},
        // The rod asked for is thicker than the box is deep: drawn 1 mm thinner than the depth.
        NoticeCase{"RodFittedIntoTheBox", designs::ComputedDesign(435, 8, 19.05L, 30), 30,
                   {"Rod size is too large for box depth", "check the design before drilling",
                    "The rod diameter of 30.00 mm does not fit", "drawn as 18.05 mm."},
                   {"NOT VALID", "the rod diameter of 30.00 mm does not fit the box 19.05 mm deep: drawn as 18.05 mm"}}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

struct PoleVerdictCase {
    const char* name;
    poles::PoleInputs inputs;
    std::string verdict;  // as the notices begin
    bool notValid;
};

void PrintTo(const PoleVerdictCase& c, std::ostream* out) { *out << c.name; }

poles::PoleInputs PoleInputs(long double f, long double b, long double h, long double d, int n)
{
    poles::PoleInputs in;
    in.centreFrequency = f;
    in.bandwidth = b;
    in.boxDepth = h;
    in.rodDiameter = d;
    in.poles = n;
    return in;
}

class PoleSheetVerdicts : public ::testing::TestWithParam<PoleVerdictCase> {};

// A design of any number of rods is judged by its own rules, which see faults
// the window's bandwidth and rod rules do not.
TEST_P(PoleSheetVerdicts, TheSheetsJudgeAsTheDesignDoes)
{
    const PoleVerdictCase& c = GetParam();
    const poles::PoleDesign design = poles::Design(c.inputs);
    // On a canvas: the deep box of the long design fits no paper. Drills
    // that fit the thinnest rod (1.9 mm) and the shallowest box (3 mm) here.
    TemplateOptions options = Options();
    options.mountingDrill = options.tuningDrill = options.connectorDrill = 1;
    const SheetPlan plan = PlanSheets(design, options, Layout::Canvas);
    EXPECT_EQ(plan.notValid, c.notValid);
    const std::string notices = farrowick::templates::SheetNotices(plan);
    EXPECT_EQ(notices.rfind(c.verdict, 0), 0u) << notices;
    EXPECT_EQ(notices.find("check the design before drilling") != std::string::npos, c.notValid);

    const std::string dxf = DxfFile(plan);
    EXPECT_NE(dxf.find(c.verdict), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, PoleSheetVerdicts,
    ::testing::Values(
        PoleVerdictCase{"BoxTooLong", PoleInputs(435, 2.2L, 200, 100, 10),
                        "Verdict: Design is NOT VALID (the box is 3553.6 mm long, more than 1000 mm", true},
        PoleVerdictCase{"RodsTooClose", PoleInputs(100, 20, 3, 1.9L, 2),
                        "Verdict: Design is NOT VALID ... bandwidth is too large; rods 1 and 2 are 0.46 mm apart, less than 0.5 mm",
                        true},
        PoleVerdictCase{"BandTooWide", PoleInputs(435, 100, 19.05L, 9.52L, 3),
                        "Verdict: Design is NOT VALID ... bandwidth is too large", true},
        PoleVerdictCase{"Valid", PoleInputs(435, 8, 19.05L, 9.52L, 5),
                        "Verdict: Design is VALID for these Parameters.", false}),
    [](const ::testing::TestParamInfo<PoleVerdictCase>& info) { return std::string(info.param.name); });

// The assembly sheet gives the computed values to two decimals, as the wall
// sheets do, not the window's four significant digits; and says so once.
TEST(SheetValues, AssemblyPrintsTheTrueValuesOfTheWallSheets)
{
    const FilterDesign record = designs::Computed(435, 8, 19.05L, 9.52L);
    const TemplateOptions options = Options();
    const TempDirectory directory;
    WriteTemplates(directory / "set.pdf", Format::Pdf, poles::FromRecord(record), options);
    const std::vector<std::string> pages = PdfPages(directory / "set.pdf");
    ASSERT_FALSE(pages.empty());
    const std::string& assembly = pages.front();
    EXPECT_EQ(Count(assembly, "the window rounds them to four significant digits"), 1u) << assembly;

    struct Value {
        const char* what;
        long double mm;
        ResultField field;
    };
    const Value values[] = {
        {"box width", record.BoxWidth, ResultField::Panel23},
        {"spacing 1-2", record.Spacing12, ResultField::Panel14},
        {"spacing 2-3", record.Spacing23, ResultField::Panel15},
        {"end clearance", record.EndClearance, ResultField::Panel13},
        {"rod length", record.RodLength, ResultField::Panel20},
        {"tap height", record.TapHeight, ResultField::Panel18},
        {"quarter wave", record.QuarterWave, ResultField::Panel2},
    };
    for (const Value& value : values) {
        const std::string truth = LengthWithUnit(value.mm, options);
        EXPECT_NE(assembly.find(truth), std::string::npos) << value.what << " " << truth;
        const std::string window = ResultText(record, value.field, '.');
        if (window != truth) {
            EXPECT_EQ(assembly.find(window), std::string::npos) << value.what << " as the window shows it";
        }
    }
    // The wall sheets carry the same box width as the part's inside length.
    const std::string width = LengthText(record.BoxWidth, options);
    EXPECT_NE(pages.at(1).find(width), std::string::npos) << pages.at(1);
}

// A box too deep for the paper still gets its SVG and DXF, which have none.
TEST(DeepBox, DxfAndSvgAreWrittenThePdfIsRefusedClearly)
{
    const poles::PoleDesign deep = designs::ComputedDesign(435, 8, 170, 9.52L);
    const TempDirectory directory;
    EXPECT_NO_THROW(WriteTemplates(directory / "deep.dxf", Format::Dxf, deep, Options()));
    EXPECT_NO_THROW(WriteTemplates(directory / "deep.svg", Format::Svg, deep, Options()));
    EXPECT_NE(ReadFile(directory / "deep.dxf")->find("EOF"), std::string::npos);
    try {
        WriteTemplates(directory / "deep.pdf", Format::Pdf, deep, Options());
        ADD_FAILURE() << "a PDF of a box 170 mm deep on A4";
    } catch (const TemplateError& error) {
        EXPECT_STREQ(error.what(), "The box is too deep for an A4 sheet (the SVG and DXF have no paper)");
    }
    EXPECT_FALSE(ReadFile(directory / "deep.pdf"));
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The locale's paper: Letter for a United States locale, A4 for others.
// The locales are compiled into a folder of the test's own.
TEST(DefaultPaper, FollowsLcPaper)
{
    if (std::string(FARROWICK_LOCALEDEF).empty())
        GTEST_SKIP() << "no localedef to make the locales with";
    const TempDirectory locales;
    for (const char* locale : {"en_US", "de_DE"}) {
        const farrowick::testing::ProcessResult made =
            RunProcess(FARROWICK_LOCALEDEF, {"-i", locale, "-f", "UTF-8", locales / (std::string(locale) + ".UTF-8")});
        if (made.exitCode != 0 && made.exitCode != 1)  // 1: made, with warnings
            GTEST_SKIP() << "localedef cannot make " << locale << ": " << made.err;
    }
    const ScopedEnvironment path("LOCPATH", locales.path().string());
    const ScopedEnvironment all("LC_ALL", std::nullopt);
    {
        const ScopedEnvironment paper("LC_PAPER", "en_US.UTF-8");
        EXPECT_EQ(DefaultPaper(), Paper::Letter);
    }
    {
        const ScopedEnvironment paper("LC_PAPER", "de_DE.UTF-8");
        EXPECT_EQ(DefaultPaper(), Paper::A4);
    }
    {
        const ScopedEnvironment paper("LC_PAPER", "C");
        EXPECT_EQ(DefaultPaper(), Paper::A4);
    }
}

}  // namespace
}  // namespace farrowick::templates
