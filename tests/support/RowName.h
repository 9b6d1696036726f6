// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace farrowick::support {

// A row of a parameter table: anything with a `name`.
template <typename Row>
concept NamedRow = requires(const Row& row) {
    { row.name } -> std::convertible_to<std::string_view>;
};

// A failing row prints as its name, not as the bytes of its fields. Found by
// argument-dependent lookup once a test file says `using support::PrintTo;`
// in the namespace of its rows.
template <NamedRow Row>
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// The test's name is the row's name (INSTANTIATE_TEST_SUITE_P's last argument).
struct RowName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        return std::string(info.param.name);
    }
};

}  // namespace farrowick::support
