/*
 * Reads and writes whole files in binary mode, so line endings stay as they are. ReadText goes
 * through ReadBytes and WriteBytes through WriteText, which leaves one place for each direction's
 * error check.
 */
#include "tests/support/files.h"

#include <fstream>
#include <stdexcept>

namespace vorn::test {

Bytes ReadBytes(const Path& path)
{
    Bytes bytes(std::filesystem::file_size(path));
    std::ifstream file(path, std::ios::binary);
    // Also fails when the file has become shorter since its size was taken.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

std::string ReadText(const Path& path)
{
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

void WriteBytes(const Path& path, std::span<const std::uint8_t> bytes)
{
    WriteText(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void WriteText(const Path& path, std::string_view text)
{
    std::ofstream file(path, std::ios::binary);
    // Without the flush, an error in writing the buffered bytes would surface only in the
    // destructor, which does not report it.
    if (!file.write(text.data(), static_cast<std::streamsize>(text.size())).flush())
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace vorn::test
