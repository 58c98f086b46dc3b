// Tables that give codes their names, and the lookup in them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace vorn {

struct CodeName {
    std::uint32_t code;
    const char* text;
};

// Rows in ascending order of their codes, no code twice.
using CodeTable = std::span<const CodeName>;

constexpr bool IsAscending(CodeTable table)
{
    return std::adjacent_find(table.begin(), table.end(), [](const CodeName& row, const CodeName& next) {
               return row.code >= next.code;
           }) == table.end();
}

// Null when the table has no row for the code.
constexpr const CodeName* FindCodeName(std::uint32_t code, CodeTable table)
{
    const auto row =
        std::lower_bound(table.begin(), table.end(), code,
                         [](const CodeName& candidate, std::uint32_t wanted) { return candidate.code < wanted; });
    return row != table.end() && row->code == code ? &*row : nullptr;
}

// In the Windows build only.
extern const CodeTable kHResultNames;
extern const CodeTable kWinsockErrorNames;
extern const CodeTable kEventNames;
extern const CodeTable kWindowMessageNames;

} // namespace vorn
