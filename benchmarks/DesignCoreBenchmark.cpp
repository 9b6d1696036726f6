// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "design/DesignInputs.h"
#include "design/Recalculate.h"
#include "numbers/NumberText.h"
#include "design/ResultText.h"

namespace farrowick {
namespace {

// Keeps the eighteen texts as a window does, skipping a write of an equal
// text. The entry starts with the defaults' own write-back, so no run nests.
class StoringDisplay final : public DesignDisplay {
public:
    StoringDisplay() { texts_[static_cast<std::size_t>(ResultField::PBNumEdit1)] = "435.000"; }

    void ShowResult(ResultField field, const std::string& text) override
    {
        std::string& shown = texts_[static_cast<std::size_t>(field)];
        if (shown != text)
            shown = text;
    }
    void ShowVerdict(const Verdict& verdict) override { verdict_ = verdict; }
    char DecimalSeparator() const override { return '.'; }

    const std::array<std::string, kPublishOrder.size()>& Texts() const { return texts_; }

private:
    std::array<std::string, kPublishOrder.size()> texts_;
    Verdict verdict_{};
};

void BM_RecalculateWithEighteenTexts(benchmark::State& state)
{
    FilterDesign design;
    LoadDefaultDesign(design);
    StoringDisplay display;
    for (auto _ : state) {
        benchmark::DoNotOptimize(design);
        Recalculate(design, display);
        benchmark::DoNotOptimize(display.Texts().data());
    }
}
BENCHMARK(BM_RecalculateWithEighteenTexts);

struct FormatCase {
    long double value;
    int precision;
    int decimals;
};

// A dimension, the fractional bandwidth, a band edge in exponent form, the
// frequency write-back in fixed and in exponent form.
constexpr std::array<FormatCase, 5> kFormatCases = {{
    {172.29482758620689655804L, 4, 2},
    {0.03678160919540229885L, 4, 4},
    {10337, 4, 1},
    {435, 8, 3},
    {123456789.5L, 8, 3},
}};

void BM_FormatFixed(benchmark::State& state)
{
    const FormatCase c = kFormatCases[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        long double value = c.value;
        benchmark::DoNotOptimize(value);
        std::string text = FormatFixed(value, c.precision, c.decimals, '.');
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatFixed)->ArgName("case")->DenseRange(0, kFormatCases.size() - 1);

void BM_ParseNumber(benchmark::State& state, std::string_view text)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        ParsedNumber parsed = ParseNumber(text, '.');
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK_CAPTURE(BM_ParseNumber, fixed, std::string_view("435.000"));
BENCHMARK_CAPTURE(BM_ParseNumber, exponent, std::string_view("1.5e-3"));

}  // namespace
}  // namespace farrowick
