// SPDX-License-Identifier: GPL-3.0-or-later
// A million random designs through the core on the x87 and on its MPFR
// emulation (tests/design/agreement): every text, verdict and error text
// compared, raw last-bit differences counted per field. Run by hand; the
// test command runs the same comparison on 100,000 designs.
//   arithmetic_agreement_run [DESIGNS [SEED]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "DesignRun.h"

int main(int argc, char** argv)
{
    using namespace farrowick;
    const std::size_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    constexpr std::size_t kBatch = 100'000;

    agreement::Agreement tally;
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t done = 0, batch = 0; done < total; done += kBatch, ++batch) {
        const auto cases = agreement::RandomCases(seed * 1000 + batch, std::min(kBatch, total - done));
        for (const agreement::DesignCase& c : cases)
            agreement::Compare(c, arithmetic_x87::RunDesignCase(c), arithmetic_mpfr::RunDesignCase(c), tally);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("%zu designs in %.1f s: %zu faults, %zu below the guard, %zu shown\n", tally.designs, seconds,
                tally.faults, tally.guarded, tally.designs - tally.faults - tally.guarded);
    std::printf("texts, verdicts or error texts differing: %zu\n", tally.textDisagreements);
    if (tally.textDisagreements != 0)
        std::printf("  first: %s\n", tally.firstDisagreement.c_str());
    std::printf("designs with a raw value differing in its last bit: %zu\n", tally.designsWithRawDifferences);
    for (std::size_t i = 0; i < agreement::kRecordFields; ++i) {
        if (tally.rawDifferences[i] != 0)
            std::printf("  %-20s %zu\n", agreement::kRecordFieldNames[i], tally.rawDifferences[i]);
    }
    return tally.textDisagreements == 0 ? 0 : 1;
}
