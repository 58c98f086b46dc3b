// The streams of the conformance suite, held to the MD5 of their published decoded frames.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>

namespace vorn::test {
namespace {

// The folder comes from the environment, or else from the build setting.
Path ConformanceFolder()
{
    if (const char* folder = std::getenv("VORN_H264_CONFORMANCE"); folder && *folder)
        return folder;
    return VORN_H264_CONFORMANCE;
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

// The tools that each stream needs beyond I slices and CAVLC; a stream is held to its digest once they are built.
struct Stream {
    const char* name;
    const char* needs; // null: nothing more
};

const Stream kStreams[] = {
    {"BA1_Sony_D.jsv", "P slices"}, {"BAMQ2_JVC_C.264", "P slices"}, {"BA_MW_D.264", "P slices"},
    {"CI_MW_D.264", "P slices"},    {"MIDR_MW_D.264", "P slices"},   {"MPS_MW_A.264", "P slices"},
    {"MR1_BT_A.h264", "P slices"},  {"MR1_MW_A.264", "P slices"},    {"MR2_MW_A.264", "P slices"},
    {"NRF_MW_E.264", "P slices"},   {"SVA_BA2_D.264", "P slices"},   {"SVA_Base_B.264", "P slices"},
    {"SVA_FM1_E.264", "P slices"},  {"SVA_NL2_E.264", "P slices"},
};

// Built so far: the stream layer alone, without the macroblock layer.
constexpr bool kMacroblockLayerBuilt = false;

class H264Conformance : public testing::TestWithParam<Stream> {};

TEST_P(H264Conformance, GivesThePublishedDigest)
{
    const Path folder = ConformanceFolder();
    if (folder.empty() || !exists(folder / "decoded.md5"))
        GTEST_SKIP() << "not run: no conformance folder (set VORN_H264_CONFORMANCE to the folder of the streams and "
                        "their decoded.md5)";
    const Stream& stream = GetParam();
    const auto digests = PublishedDigests(folder);
    const auto published = digests.find(stream.name);
    if (published == digests.end() || !exists(folder / stream.name))
        GTEST_SKIP() << "not run: " << stream.name << " is not in " << folder;
    if (!kMacroblockLayerBuilt || stream.needs)
        GTEST_SKIP() << "not run: the decoder lacks " << (stream.needs ? stream.needs : "the macroblock layer");

    const DecodedStream decoded = DecodeAnnexB(ReadBytes(folder / stream.name));
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_EQ(Md5(decoded.yuv), published->second);
}

INSTANTIATE_TEST_SUITE_P(Suite, H264Conformance, testing::ValuesIn(kStreams), [](const auto& info) {
    std::string name = info.param.name;
    std::ranges::replace_if(
        name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

} // namespace
} // namespace vorn::test
