#include "tests/support/scratch.h"

#include <random>

namespace vorn::test {

Scratch::Scratch()
{
    // Under Wine this is on the drive that mirrors the host's root, where the checkers find it too.
    const Path parent = std::filesystem::absolute("/tmp").make_preferred();
    std::random_device random;
    do
        m_folder = parent / ("vorn-" + std::to_string(random()));
    while (!std::filesystem::create_directory(m_folder));
}

Scratch::~Scratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

} // namespace vorn::test
