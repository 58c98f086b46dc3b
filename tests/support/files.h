// Whole files in and out. Failures throw, which fails the test or ends the driver.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vorn::test {

using Bytes = std::vector<std::uint8_t>;
using Path = std::filesystem::path;

Bytes ReadBytes(const Path& path);
std::string ReadText(const Path& path);
void WriteBytes(const Path& path, std::span<const std::uint8_t> bytes);
void WriteText(const Path& path, std::string_view text);

} // namespace vorn::test
