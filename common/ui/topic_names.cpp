/*
 * Derives file names and address parts from display names by dropping or replacing characters.
 * File and online topics share the cleaning step, and part ways over spaces: files lose them,
 * while addresses get hyphens. An empty string stands for an unusable name and is passed on as
 * such.
 */
#include "common/ui/topic_names.h"

#include <algorithm>
#include <windows.h>

namespace vorn {

namespace {

std::wstring RemoveAnyOf(std::wstring_view text, std::wstring_view characters)
{
    std::wstring kept(text);
    std::erase_if(kept, [&](wchar_t character) { return characters.find(character) != characters.npos; });
    return kept;
}

std::wstring Cleaned(std::wstring_view name, HelpKind kind)
{
    if (name.size() > MAX_PATH)
        return {};
    return RemoveForbiddenChars(kind == HelpKind::Transform ? RemoveMfMarker(name) : name);
}

} // namespace

std::wstring FileTopic(std::wstring_view name, HelpKind kind)
{
    return RemoveChar(Cleaned(name, kind), L' ');
}

std::wstring OnlineTopic(std::wstring_view name, HelpKind kind)
{
    std::wstring topic = Cleaned(name, kind);
    // Cleaning has already removed parentheses, so nothing is cut here: "DICOM Writer (2.0)"
    // arrives as "DICOM Writer 2.0" and leaves as "DICOM-Writer-2-0".
    NormalizeTopicName(topic);
    return topic;
}

std::wstring HelpFileName(std::wstring_view name, HelpKind kind, bool userInterface)
{
    const std::wstring topic = FileTopic(name, kind);
    return topic.empty() ? topic : topic + (userInterface ? L"_UI.htm" : L".htm");
}

void NormalizeTopicName(std::wstring& text)
{
    if (const std::size_t parenthesis = text.find(L'('); parenthesis != text.npos) {
        text.resize(parenthesis);
        // Removes the spaces that stood before the parenthesis. If only spaces are left, npos + 1
        // wraps to 0 and the text becomes empty.
        text.resize(text.find_last_not_of(L' ') + 1);
    }
    // Square brackets become parentheses only after the cut above, so text in brackets is kept.
    constexpr std::pair<wchar_t, wchar_t> kReplacements[] = {
        {' ', '-'}, {'/', '-'}, {'.', '-'}, {'[', '('}, {']', ')'}};
    for (const auto& [from, to] : kReplacements)
        text = ReplaceChar(text, from, to);
}

std::wstring RemoveChar(std::wstring_view text, wchar_t character)
{
    return RemoveAnyOf(text, {&character, 1});
}

std::wstring ReplaceChar(std::wstring_view text, wchar_t from, wchar_t to)
{
    std::wstring replaced(text);
    std::ranges::replace(replaced, from, to);
    return replaced;
}

std::wstring RemoveMfMarker(std::wstring_view text)
{
    constexpr std::wstring_view kMarker = L" MF ";
    std::wstring kept(text);
    // The search resumes at the space just put in, since that may begin the next marker: "A MF MF
    // B" becomes "A MF B", then "A B".
    for (std::size_t place = 0; (place = kept.find(kMarker, place)) != kept.npos;)
        kept.replace(place, kMarker.size(), L" ");
    return kept;
}

std::wstring RemoveForbiddenChars(std::wstring_view text)
{
    return RemoveAnyOf(text, L"\\/:*?\"<>|()-");
}

} // namespace vorn
