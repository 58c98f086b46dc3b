// Turns a filter's display name into the names of its help files and pages.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The family has two kinds of components, each with a help file of its own.
enum class HelpKind {
    Filter,
    Transform,
};

// "DICOM Writer (2.0)" is "DICOMWriter2.0" for files and "DICOM-Writer-2-0" on line. Empty for a name that is longer
// than MAX_PATH or has nothing usable.
std::wstring FileTopic(std::wstring_view name, HelpKind kind);
std::wstring OnlineTopic(std::wstring_view name, HelpKind kind);

// The file topic, "_UI" for the page about the user interface, and ".htm"; empty when the topic is.
std::wstring HelpFileName(std::wstring_view name, HelpKind kind, bool userInterface = false);

// Cuts the text before its first "(" and makes the rest one word.
void NormalizeTopicName(std::wstring& text);

std::wstring RemoveChar(std::wstring_view text, wchar_t character);
std::wstring ReplaceChar(std::wstring_view text, wchar_t from, wchar_t to);

// Drops " MF" where it is a word in the middle of the text.
std::wstring RemoveMfMarker(std::wstring_view text);

// Drops what a file name cannot hold, and parentheses and hyphens.
std::wstring RemoveForbiddenChars(std::wstring_view text);

} // namespace vorn
