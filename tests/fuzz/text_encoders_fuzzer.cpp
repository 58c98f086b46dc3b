// Decodes any bytes with each text encoder, and holds each to its round trip and to the caller's room.
#include "tests/common/settings/text_encoding.h"

#include <cstdlib>
#include <vector>

using namespace vorn;
using namespace vorn::test;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// What fits into a small room is the beginning of the whole.
template <class Encoder>
void DecodeBothWays(std::string_view text, int room)
{
    std::vector<char> output(room);
    const int size = Encoder().Decode(text.data(), static_cast<int>(text.size()), output.data(), room);
    Require(size <= room && Decoded(Encoder(), text).starts_with(std::string_view(output.data(), size)));
}

bool LinesFit(std::string_view text, std::size_t length)
{
    for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != text.npos; start = end + 1) {
        if (end - start > length)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int room = data[0] + 1;
    std::string input(data + 1, data + size);

    DecodeBothWays<CVXBase64Encoder>(input, room);
    DecodeBothWays<CVXBinaryEncoder>(input, room);
    DecodeBothWays<CVXQPEncoder>(input, room);
    Require(Decoded(CVXBase64Encoder(), Encoded(CVXBase64Encoder(), input)) == input);
    Require(Decoded(CVXBinaryEncoder(), Encoded(CVXBinaryEncoder(), input)) == input);

    const LineLayout layout;
    const std::string quoted = Encoded(CVXQPEncoder(layout, {.from = true, .dot = true}), input);
    std::erase(input, '\r');
    Require(LinesFit(quoted, layout.length) && Decoded(CVXQPEncoder(), quoted) == input);
    return 0;
}
