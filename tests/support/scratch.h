#pragma once

#include "tests/support/files.h"

namespace vorn::test {

// A new, empty folder that goes away with its contents.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const Path& Folder() const { return m_folder; }
    Path operator/(const Path& name) const { return m_folder / name; }

private:
    Path m_folder;
};

} // namespace vorn::test
