/*
 * Builds shell commands from words and quoted paths, runs them and captures their output in a
 * scratch file. RunTool rests on TryTool, and that on RunShell: TryTool throws only for a missing
 * program, RunTool for every non-zero status.
 */
#include "tests/support/checkers.h"

#include "tests/support/scratch.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace vorn::test {
namespace {

constexpr int kCommandNotFound = 127;

#ifdef _WIN32

// CreateProcess can start a program of the host but cannot wait for it; Wine's own call can.
int RunShell(const std::string& script)
{
    using Spawn = LONG WINAPI(const char* const* arguments, int wait);
    // Wine's ntdll has this export and that of Windows does not, so null means there is no host
    // shell to reach.
    const FARPROC spawn = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp");
    if (!spawn)
        throw std::runtime_error("the checkers can only be run under Wine");
    const char* const arguments[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    return reinterpret_cast<Spawn*>(reinterpret_cast<void*>(spawn))(arguments, TRUE);
}

#else

int RunShell(const std::string& script)
{
    const int status = std::system(script.c_str());
    // A shell ended by a signal gives -1, which RunTool treats as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

std::string Join(const std::vector<Words>& command)
{
    std::string line;
    for (const Words& words : command)
        line += words.text + ' ';
    return line;
}

} // namespace

Words::Words(const Path& path) : text("'")
{
    // Leaving out the root name drops a drive such as Z:, so that the host's shell can use the
    // path. A quote closes the word, stands escaped and opens it again: it's becomes 'it'\''s'.
    for (const char8_t unit : (path.root_directory() / path.relative_path()).generic_u8string())
        text += unit == '\'' ? "'\\''" : std::string(1, static_cast<char>(unit));
    text += '\'';
}

Outcome TryTool(const std::vector<Words>& command)
{
    const Scratch scratch;
    const Path output = scratch / "output";
    // The parentheses make the redirections cover the whole command, even one with several parts,
    // and confine an exit in it to the subshell.
    const int status = RunShell(Join({"(", Join(command), ") </dev/null >", output, "2>&1"}));
    if (status == kCommandNotFound)
        throw std::runtime_error(ReadText(output));
    return {status, ReadText(output)};
}

std::string RunTool(const std::vector<Words>& command)
{
    const Outcome outcome = TryTool(command);
    if (outcome.status != 0)
        throw std::runtime_error(Join(command) + "failed:\n" + outcome.output);
    return outcome.output;
}

Image Photograph(int width, int height, int channels, int bits)
{
    const Scratch scratch;
    const Path file = scratch / (channels == 3 ? "photograph.ppm" : "photograph.pgm");
    RunTool({"ffmpeg -v error -i", kPhotograph, "-s", std::to_string(width) + 'x' + std::to_string(height), "-pix_fmt",
             channels == 3 ? "rgb48be" : "gray16be", file});
    Image image = ReadPnm(file);
    // Keeps the top bits: 0xABCD at 16 bits becomes 0xAB at 8. The shift needs the depth as read,
    // so image.bits changes only after the loop.
    for (std::uint16_t& sample : image.samples)
        sample >>= image.bits - bits;
    image.bits = bits;
    return image;
}

} // namespace vorn::test
