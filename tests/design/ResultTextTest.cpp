// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "design/DesignComputation.h"
#include "design/DesignInputs.h"
#include "design/ResultText.h"
#include "support/DefaultDesignTexts.h"
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

struct TextCase {
    const char* name;
    long double frequency;
    long double bandwidth;
    char separator;
    std::map<ResultField, std::string> expected;
};

class ResultTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ResultTextTest, FieldTextsForTheDefaultBox)
{
    const TextCase& c = GetParam();
    FilterDesign design;
    LoadDefaultDesign(design);
    design.CentreFrequency = c.frequency;
    design.Bandwidth = c.bandwidth;
    ComputeDesign(design);
    for (const auto& [field, text] : c.expected)
        EXPECT_EQ(ResultText(design, field, c.separator), text) << FieldName(field);
}

// Every field's text for the default design, from the shared fixture.
std::map<ResultField, std::string> DefaultTexts()
{
    std::map<ResultField, std::string> texts;
    for (const ResultField field : kPublishOrder)
        texts[field] = std::string(support::DefaultDesignText(FieldName(field)));
    return texts;
}

using F = ResultField;
INSTANTIATE_TEST_SUITE_P(
    Designs, ResultTextTest,
    testing::Values(
        TextCase{"Defaults", 435, 8, '.', DefaultTexts()},
        TextCase{"DefaultsWithComma", 435, 8, ',',
                 {{F::Panel2, "172,30 mm"}, {F::Label23, "\xC2\xB1 31,0 MHz"},
                  {F::Label22, "404,0 ... 466,0 MHz"}, {F::PBNumEdit1, "435,000"},
                  {F::Panel1, "\xC2\xB1 8,0MHz"}}},
        TextCase{"TwoMetres", 144, 2, '.',
                 {{F::Label23, "\xC2\xB1 7.8 MHz"}, {F::Label22, "136.3 ... 151.8 MHz"},
                  {F::Panel1, "\xC2\xB1 2.0MHz"}, {F::Panel2, "520.50 mm"}}},
        TextCase{"NegativeLowerEdge", 100, 30, '.',
                 {{F::Label22, "-16.3 ... 216.3 MHz"}, {F::Panel21, "0.6000"}}},
        TextCase{"ThreeCentimetres", 10368, 8, '.',
                 {{F::Label22, "1.034E4 ... 1.04E4 MHz"}, {F::PBNumEdit1, "10368.000"}}},
        TextCase{"HundredMillionIsExponentForm", 100000000, 8, '.', {{F::PBNumEdit1, "1E008"}}}),
    support::RowName());

}  // namespace
}  // namespace farrowick
