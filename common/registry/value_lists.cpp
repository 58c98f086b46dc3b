#include "common/registry/value_lists.h"

#include "common/registry/registry.h"
#include "dshow/hresult.h"

#include <algorithm>
#include <optional>

namespace vorn {

namespace {

std::optional<int> NumberOf(const std::wstring& name)
{
    constexpr std::size_t kMostDigits = 9;
    if (name.empty() || name.size() > kMostDigits || name.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    return std::stoi(name);
}

HRESULT DeleteValue(HKEY key, const std::wstring& name)
{
    const LSTATUS status = RegDeleteValueW(key, name.c_str());
    return HRESULT_FROM_WIN32(status);
}

// S_FALSE when there is no value to copy.
HRESULT CopyValue(HKEY key, const std::wstring& from, const std::wstring& to)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, from.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return S_FALSE;
    std::vector<BYTE> bytes(size);
    LSTATUS status = RegQueryValueExW(key, from.c_str(), nullptr, &type, bytes.data(), &size);
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key, to.c_str(), 0, type, bytes.data(), size);
    return HRESULT_FROM_WIN32(status);
}

} // namespace

int NextValueNumber(HKEY key, int first)
{
    int next = first;
    for (const std::wstring& name : ValueNames(key))
        next = std::max(next, NumberOf(name).value_or(-1) + 1);
    return next;
}

std::vector<std::wstring> FindTextValues(HKEY key, const std::function<bool(const std::wstring& text)>& test)
{
    std::vector<std::wstring> names = ValueNames(key);
    std::erase_if(names, [&](const std::wstring& name) {
        std::wstring text;
        return FAILED(RegReadString(key, nullptr, name.c_str(), text)) || !test(text);
    });
    return names;
}

bool FindNumberedValue(HKEY key, const std::wstring& text, int& index)
{
    const int next = NextValueNumber(key);
    index = next;
    for (const std::wstring& name : FindTextValues(key, [&](const std::wstring& value) { return value == text; }))
        index = std::min(index, NumberOf(name).value_or(next));
    return index < next;
}

HRESULT AddNumberedValue(HKEY key, const std::wstring& text)
{
    int index = 0;
    return FindNumberedValue(key, text, index) ? S_OK : SetStringValue(key, std::to_wstring(index).c_str(), text);
}

HRESULT RemoveNumberedValue(HKEY key, const std::wstring& text)
{
    int index = 0;
    if (!FindNumberedValue(key, text, index))
        return S_OK;
    for (;; ++index) {
        const HRESULT hr = CopyValue(key, std::to_wstring(index + 1), std::to_wstring(index));
        RETURN_IF_FAILED(hr);
        if (hr == S_FALSE)
            return DeleteValue(key, std::to_wstring(index));
    }
}

HRESULT DeleteValuesMatching(HKEY key, std::span<const std::wstring> texts)
{
    const auto matches = [&](const std::wstring& value) {
        return std::ranges::any_of(texts, [&](const std::wstring& text) {
            return value.find(text) != std::wstring::npos || text.find(value) != std::wstring::npos;
        });
    };
    return ComGuard([&] {
        for (const std::wstring& name : FindTextValues(key, matches))
            RETURN_IF_FAILED(DeleteValue(key, name));
        return S_OK;
    });
}

} // namespace vorn
