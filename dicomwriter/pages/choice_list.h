// A drop-down list whose items each stand for a number.
#pragma once

#include <optional>
#include <windows.h>
#include <windowsx.h>

namespace vorn {

struct Choice {
    const wchar_t* name;
    int value;
};

class ChoiceList {
public:
    explicit ChoiceList(HWND list) : m_list(list) {}

    // Each row has a "name", and its value in the member given.
    template <typename Rows, typename Value>
    void Fill(const Rows& rows, Value value) const
    {
        ComboBox_ResetContent(m_list);
        for (const auto& row : rows)
            ComboBox_SetItemData(m_list, ComboBox_AddString(m_list, row.name), row.*value);
    }

    // A value that is not in the list selects nothing, and gives false.
    bool Select(int value) const
    {
        int index = ComboBox_GetCount(m_list) - 1;
        while (index >= 0 && ValueAt(index) != value)
            --index;
        ComboBox_SetCurSel(m_list, index);
        return index >= 0;
    }

    std::optional<int> Selected() const
    {
        const int index = ComboBox_GetCurSel(m_list);
        return index == CB_ERR ? std::nullopt : std::optional(ValueAt(index));
    }

private:
    int ValueAt(int index) const { return int(ComboBox_GetItemData(m_list, index)); }

    HWND m_list;
};

} // namespace vorn
