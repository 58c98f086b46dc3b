// A disk that fills: while it lives, no file of this process can grow beyond the given size.
#pragma once

#include "tests/support/checkers.h"

#include <string>

namespace vorn::test {

class FullDisk {
public:
    explicit FullDisk(std::size_t size) { Limit(std::to_string(size)); }
    ~FullDisk() { Limit("unlimited"); }

    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    // The tool's shell is a child of this process. A write past the limit fails, since scripts/with-wine ignores the
    // signal that would otherwise end the program.
    static void Limit(const std::string& size) { RunTool({"prlimit --pid $PPID --fsize=" + size + ':'}); }
};

} // namespace vorn::test
