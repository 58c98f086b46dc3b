// The streams of the conformance suite, held to the MD5 of their published decoded frames.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace vorn::test {
namespace {

// The folder comes from the environment, or else from the build setting, or else it is the shared folder beside the
// source tree, looked for when the test runs: a build made before the folder came finds it too.
Path ConformanceFolder()
{
    if (const char* folder = std::getenv("VORN_H264_CONFORMANCE"); folder && *folder)
        return folder;
    if (*VORN_H264_CONFORMANCE)
        return VORN_H264_CONFORMANCE;
    return VORN_H264_SHARED_CONFORMANCE;
}

std::map<std::string, std::string> PublishedDigests(const Path& folder)
{
    std::map<std::string, std::string> digests;
    std::ifstream list(folder / "decoded.md5");
    std::string digest;
    std::string name;
    while (list >> digest >> name)
        digests[name] = digest;
    return digests;
}

std::string Md5(const Bytes& bytes)
{
    const Scratch scratch;
    WriteBytes(scratch / "decoded.yuv", bytes);
    return RunTool({"md5sum", scratch / "decoded.yuv"}).substr(0, 32);
}

// Every stream that the folder's list names, so that the suite's other streams can join it.
TEST(H264Conformance, EveryStreamGivesItsPublishedDigest)
{
    const Path folder = ConformanceFolder();
    if (!exists(folder / "decoded.md5"))
        GTEST_SKIP() << "not run: no decoded.md5 in " << folder.string()
                     << " (set VORN_H264_CONFORMANCE to the folder of the streams and their decoded.md5)";
    const auto digests = PublishedDigests(folder);
    ASSERT_FALSE(digests.empty());
    for (const auto& [name, digest] : digests) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(exists(folder / name));
        const DecodedStream decoded = DecodeAnnexB(ReadBytes(folder / name));
        EXPECT_EQ(decoded.refusedUnits, 0);
        EXPECT_EQ(Md5(decoded.yuv), digest);
    }
}

} // namespace
} // namespace vorn::test
