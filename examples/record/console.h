// Talking to the user: failures in words, progress, Ctrl+C, and the writer's message boxes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace record {

void SetUpConsole();
// True once the user has pressed Ctrl+C.
bool Interrupted();

// These throw "<what>: <reason>", the first for a failure and the second for anything but S_OK.
void Check(HRESULT hr, const std::string& what);
void Require(HRESULT hr, const std::string& what);

// Replaces the line of progress; an empty text clears it.
void ShowProgress(const std::string& text);

// Does the work with each message box printed and declined, since nobody may be there to close it.
void Unattended(const std::function<void()>& work);

std::string Utf8(const std::wstring& text);
std::string SizeText(std::uint64_t bytes);

} // namespace record
