/*
 * Checks the JPEG file functions on real files inside a scratch directory. A helper writes a known
 * twelve-byte text, and the tests then reopen, resize, seek, read and delete files, comparing the
 * returned values and what std::filesystem reports afterwards. Handles and names pass from one
 * call to the next, so the order of calls within a test matters: expected sizes and positions
 * follow from the calls before them.
 */
#include "codecs/jpeg/platform/files.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorn::jpeg {
namespace {

using namespace test;

constexpr int kShareAll = kPermitRead | kPermitWrite;
constexpr std::string_view kText = "twelve bytes";

// A failed ASSERT_NE returns from this helper only; the calling test carries on with its next
// statement.
void WriteText(const Path& path)
{
    const JpegFileHandle file = JpegFileOpen(path.string().c_str(), kOpenCreate | kOpenWrite, kShareAll);
    ASSERT_NE(file, kInvalidFile);
    EXPECT_EQ(JpegFileWrite(file, kText.data(), kText.size()), static_cast<int>(kText.size()));
    EXPECT_EQ(JpegFileClose(file), 0);
}

TEST(JpegFiles, OpenFlagsCreateTruncateOrKeepTheFile)
{
    const Scratch scratch;
    const struct {
        int openFlags;
        bool opens;
        std::uintmax_t sizeAfter;
    } kCases[] = {
        {kOpenRead, true, kText.size()},
        {kOpenReadWrite, true, kText.size()},
        {kOpenCreate | kOpenReadWrite, true, 0},
        {kOpenTruncate | kOpenWrite, true, 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.openFlags);
        const Path path = scratch / "existing.jpg";
        // Written afresh for every row because the create and truncate rows leave the file empty,
        // while the rows that keep it expect all 12 bytes.
        WriteText(path);
        const JpegFileHandle file = JpegFileOpen(path.string().c_str(), row.openFlags, kShareAll);
        ASSERT_NE(file, kInvalidFile);
        EXPECT_EQ(JpegFileClose(file), 0);
        EXPECT_EQ(std::filesystem::file_size(path), row.sizeAfter);
    }

    const std::string missing = (scratch / "missing.jpg").string();
    EXPECT_EQ(JpegFileOpen(missing.c_str(), kOpenReadWrite, kShareAll), kInvalidFile);
    EXPECT_EQ(JpegFileOpen(missing.c_str(), kOpenTruncate | kOpenWrite, kShareAll), kInvalidFile);
    EXPECT_EQ(JpegFileOpen(nullptr, kOpenRead, kShareAll), kInvalidFile);
    EXPECT_EQ(JpegFileDelete(missing.c_str()), -1);
    EXPECT_EQ(JpegFileDelete(nullptr), -1);
}

TEST(JpegFiles, ReadsWritesSeeksAndEndsAFile)
{
    const Scratch scratch;
    const std::string name = (scratch / "data.bin").string();
    const JpegFileHandle file = JpegFileOpen(name.c_str(), kOpenCreate | kOpenReadWrite, kShareAll);
    ASSERT_NE(file, kInvalidFile);
    EXPECT_EQ(JpegFileWrite(file, kText.data(), kText.size()), 12);
    EXPECT_EQ(JpegFileWrite(file, nullptr, 1), -1);

    // Past the end, a truncation lengthens the file; a short read then finds its end.
    EXPECT_EQ(JpegFileTruncate(file, 20), 0);
    EXPECT_EQ(JpegFileSeekEnd(file, 0), 20);
    EXPECT_EQ(JpegFileTruncate(file, 6), 0);
    char read[8] = {};
    EXPECT_EQ(JpegFileSeekEnd(file, -6), 0); // the start: position 0, which also stands for a failure
    // Asking for 8 bytes with 6 left gives the count read, not -1.
    EXPECT_EQ(JpegFileRead(file, read, sizeof read), 6);
    EXPECT_EQ(std::string_view(read, 6), "twelve");
    EXPECT_EQ(JpegFileRead(file, nullptr, 1), -1);
    EXPECT_EQ(JpegFileTruncate(file, -1), -1);

    // Positions beyond 4 GB: a byte written there makes a sparse file of that size.
    constexpr std::int64_t kBeyond4Gb = (std::int64_t{5} << 30) + 3;
    // The file holds 6 bytes here, so 6 + (kBeyond4Gb - 7) is kBeyond4Gb - 1, and one byte written
    // there makes the size exactly kBeyond4Gb. Cut to 32 bits, the position 5368709122 would come
    // back as 1073741826.
    EXPECT_EQ(JpegFileSeekEnd(file, kBeyond4Gb - 7), kBeyond4Gb - 1);
    EXPECT_EQ(JpegFileWrite(file, "x", 1), 1);
    EXPECT_EQ(JpegFileSeekEnd(file, 0), kBeyond4Gb);
    EXPECT_EQ(JpegFileClose(file), 0);
    EXPECT_EQ(JpegFileDelete(name.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(JpegFiles, TemporaryFilesAreReservedOrGoneWithTheirHandle)
{
    char name[4096];
    // The call also creates the file, empty, which is what reserves the name.
    ASSERT_EQ(JpegFileTempName(name, sizeof name), 0);
    const Path reserved = name;
    EXPECT_TRUE(reserved.filename().string().starts_with("VD")) << name;
    EXPECT_EQ(std::filesystem::file_size(reserved), 0u);
    char tooSmall[4];
    EXPECT_EQ(JpegFileTempName(tooSmall, sizeof tooSmall), -1);

    // Opens the name reserved above; from here the file lasts only as long as the handle, so no
    // JpegFileDelete follows the close.
    const JpegFileHandle file = JpegFileCreateTempRW(name);
    ASSERT_NE(file, kInvalidFile);
    EXPECT_EQ(JpegFileWrite(file, kText.data(), kText.size()), 12);
    EXPECT_EQ(JpegFileSeekEnd(file, -12), 0);
    char read[12];
    EXPECT_EQ(JpegFileRead(file, read, sizeof read), 12);
    EXPECT_EQ(JpegFileClose(file), 0);
    EXPECT_FALSE(std::filesystem::exists(reserved));
}

} // namespace
} // namespace vorn::jpeg
