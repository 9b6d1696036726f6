// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One design run through the whole core (the frequency entry's text, the
// guard, the computation, the eighteen texts with the entry's write-back, the
// verdict or the fault), its outcome as plain data, so that a run on the x87
// and a run on the emulation can be set side by side in one program.
namespace farrowick::agreement {

// An extended value as the x87 stores it.
struct RawValue {
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;
    friend bool operator==(const RawValue&, const RawValue&) = default;
};

struct DesignCase {
    std::string frequencyText;  // read as the window's entry reads it
    char separator = '.';       // of the entry and of every text shown
    RawValue bandwidth, boxDepth, rodDiameter;
};

inline constexpr std::size_t kRecordFields = 20;

struct DesignOutcome {
    std::array<std::string, 18> texts;  // in publishing order; empty when not shown
    std::string verdict;
    std::string error;
    std::array<RawValue, kRecordFields> record{};  // every field of the record, in order
};

// Random designs over every input's whole range (see DesignCases.cpp); the
// same seed gives the same cases on every machine.
std::vector<DesignCase> RandomCases(std::uint64_t seed, std::size_t count);

// Both runs of a batch compared: any text, verdict or error text that differs
// is a disagreement; a record field differing only in its raw bits is counted.
struct Agreement {
    std::size_t designs = 0;
    std::size_t faults = 0;
    std::size_t guarded = 0;
    std::size_t textDisagreements = 0;
    std::size_t designsWithRawDifferences = 0;
    std::array<std::size_t, kRecordFields> rawDifferences{};  // per field
    std::string firstDisagreement;                             // described, for the report
};
void Compare(const DesignCase& c, const DesignOutcome& x87, const DesignOutcome& emulated, Agreement& tally);

// The field names of the record, in the order of DesignOutcome::record.
extern const std::array<const char*, kRecordFields> kRecordFieldNames;

}  // namespace farrowick::agreement

// The same run built on each arithmetic (DesignRun.cpp, compiled twice).
// One of the two is the build's inline namespace; Clang asks for "inline"
// on reopening it, which would make the other one ambiguous here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winline-namespace-reopened-noninline"
#endif
namespace farrowick::arithmetic_x87 {
agreement::DesignOutcome RunDesignCase(const agreement::DesignCase& c);
}
namespace farrowick::arithmetic_mpfr {
agreement::DesignOutcome RunDesignCase(const agreement::DesignCase& c);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
