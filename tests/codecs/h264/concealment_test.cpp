// Damaged streams: a cut or lost slice is reported and hidden, and the frames are exact again from the next IDR.
#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/sliced_streams.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"
#include "tests/codecs/h264/writer/syntax.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn::test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 24;
constexpr int kKeyint = 8; // IDR pictures at frames 0, 8 and 16
constexpr int kSlices = 3;
constexpr std::size_t kFrameBytes = kWidth * kHeight * 3 / 2;

enum class Damage {
    CutSlice,    // the slice ends in the middle of its data
    LostSlice,   // one slice of the picture is missing
    LostPicture, // every slice of the picture is missing
    NoisySlice,  // the slice's data are overwritten
};

struct Case {
    const char* name;
    const char* entropy;
    Damage damage;
};

struct Encoded {
    std::vector<Bytes> units;
    Bytes yuv;
};

Encoded Encode(const char* entropy)
{
    const Scratch scratch;
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    RunTool({"ffmpeg -v error -i", Path(kFootage), "-vf scale=" + size, "-frames:v", kFrames,
             "-pix_fmt yuv420p -f rawvideo", scratch / "source.yuv"});
    RunTool({"x264 --quiet --threads 1 --profile main --bframes 0 --keyint", kKeyint, "--min-keyint", kKeyint,
             "--slices", kSlices, entropy, "--input-res", size, "--dump-yuv", scratch / "x264.yuv", "-o",
             scratch / "stream.264", scratch / "source.yuv"});
    return {SplitAnnexB(ReadBytes(scratch / "stream.264")), ReadBytes(scratch / "x264.yuv")};
}

class H264Concealment : public testing::TestWithParam<Case> {};

TEST_P(H264Concealment, ReportsHidesAndRecoversAtTheNextIdr)
{
    const Case& c = GetParam();
    Encoded encoded = Encode(c.entropy);
    const auto pictures = SlicesByPicture(encoded.units);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
    ASSERT_EQ(pictures[3].size(), static_cast<std::size_t>(kSlices));
    constexpr int kDamaged = 3; // a P picture, referred to by those after it until the IDR at frame 8
    std::vector<Bytes> units = encoded.units;
    Bytes& middle = units[pictures[kDamaged][1]];
    int expectedFrames = kFrames;
    switch (c.damage) {
    case Damage::CutSlice:
        middle.resize(middle.size() / 2);
        break;
    case Damage::NoisySlice:
        for (std::size_t i = 8; i < middle.size(); ++i)
            middle[i] = static_cast<std::uint8_t>(i * 151 + 17);
        break;
    case Damage::LostSlice:
        middle.clear();
        break;
    case Damage::LostPicture:
        for (const std::size_t i : pictures[kDamaged])
            units[i].clear();
        expectedFrames = kFrames - 1;
        break;
    }
    std::erase_if(units, [](const Bytes& unit) { return unit.empty(); });

    const DecodedStream decoded = DecodeAnnexB(h264w::AnnexB(units));
    EXPECT_EQ(decoded.frames, expectedFrames);
    if (c.damage == Damage::CutSlice || c.damage == Damage::NoisySlice) {
        EXPECT_GT(decoded.refusedUnits, 0) << "the damage must be reported";
    }
    // The frames before the damage and from the next IDR on are exact.
    const std::size_t before = kDamaged * kFrameBytes;
    ASSERT_GE(decoded.yuv.size(), before);
    EXPECT_TRUE(std::equal(encoded.yuv.begin(), encoded.yuv.begin() + before, decoded.yuv.begin()));
    const std::size_t tail = (kFrames - kKeyint) * kFrameBytes;
    ASSERT_GE(decoded.yuv.size(), tail);
    EXPECT_TRUE(std::equal(encoded.yuv.end() - tail, encoded.yuv.end(), decoded.yuv.end() - tail));
}

const Case kCases[] = {
    {"CutCavlc", "--no-cabac", Damage::CutSlice},     {"CutCabac", "", Damage::CutSlice},
    {"NoisyCavlc", "--no-cabac", Damage::NoisySlice}, {"NoisyCabac", "", Damage::NoisySlice},
    {"LostSliceCabac", "", Damage::LostSlice},        {"LostPictureCavlc", "--no-cabac", Damage::LostPicture},
    {"LostPictureCabac", "", Damage::LostPicture},
};

INSTANTIATE_TEST_SUITE_P(Damage, H264Concealment, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A bit flipped in the data of a picture's first slice may make it parse on over the macroblocks of the next slice.
// Ten QCIF frames of four slices from x264, without B frames, and single bit flips past the headers of first slices.
constexpr int kQcifWidthInMbs = kQcifWidth / 16;
constexpr int kQcifFrames = 10;

SlicedStream EncodeSlicedQcif(const char* entropy)
{
    return EncodeQcif(kQcifFrames, std::string("--profile main --bframes 0 --qp 22 --slices 4 ") + entropy);
}

struct BitFlip {
    std::size_t picture;
    std::size_t at; // byte of the picture's first slice
    int bit;
};

// Positions drawn from a fixed seed, past the NAL header and slice header of these slices.
std::vector<BitFlip> FirstSliceFlips(const SlicedStream& s)
{
    constexpr std::size_t kHeaderBytes = 4;
    constexpr int kFlips = 30;
    std::vector<BitFlip> flips;
    std::uint32_t random = 12345;
    for (int flip = 0; flip < kFlips; ++flip) {
        random = random * 1103515245 + 12345;
        const std::size_t picture = (random >> 8) % kQcifFrames;
        const std::size_t size = s.units[s.pictures[picture][0]].size();
        flips.push_back(
            {picture, kHeaderBytes + (random >> 12) % (size - kHeaderBytes), static_cast<int>(random >> 28) % 8});
    }
    return flips;
}

Bytes Damaged(const SlicedStream& s, const BitFlip& flip)
{
    std::vector<Bytes> units = s.units;
    units[s.pictures[flip.picture][0]][flip.at] ^= static_cast<std::uint8_t>(1 << flip.bit);
    return h264w::AnnexB(units);
}

// Whether the macroblock's samples in two frames of the stream are the same.
bool SameMacroblock(const Bytes& a, const Bytes& b, std::size_t frame, int address)
{
    const int x = address % kQcifWidthInMbs;
    const int y = address / kQcifWidthInMbs;
    std::size_t plane = frame * kQcifFrameBytes;
    for (int p = 0; p < 3; ++p) {
        const int size = p == 0 ? 16 : 8;
        const int width = p == 0 ? kQcifWidth : kQcifWidth / 2;
        for (int row = 0; row < size; ++row) {
            const std::size_t at = plane + static_cast<std::size_t>((y * size + row) * width + x * size);
            if (!std::equal(a.begin() + at, a.begin() + at + size, b.begin() + at))
                return false;
        }
        plane += static_cast<std::size_t>(width * (p == 0 ? kQcifHeight : kQcifHeight / 2));
    }
    return true;
}

class H264BitErrors : public testing::TestWithParam<const char*> {};

// Those slices still belong to the damaged picture: FFmpeg's count of frames, and every frame before it exact.
TEST_P(H264BitErrors, InFirstSlicesAddNoFrame)
{
    const SlicedStream s = EncodeSlicedQcif(GetParam());
    ASSERT_EQ(s.pictures.size(), static_cast<std::size_t>(kQcifFrames));
    for (const BitFlip& flip : FirstSliceFlips(s)) {
        const Bytes stream = Damaged(s, flip);
        const DecodedStream decoded = DecodeAnnexB(stream);
        const std::size_t ffmpegFrames = h264w::DecodeWithFfmpeg(stream).yuv.size() / kQcifFrameBytes;
        EXPECT_EQ(static_cast<std::size_t>(decoded.frames), ffmpegFrames)
            << "picture " << flip.picture << ", byte " << flip.at;
        const std::size_t before = flip.picture * kQcifFrameBytes;
        ASSERT_GE(decoded.yuv.size(), before);
        EXPECT_TRUE(std::equal(s.reconstruction.begin(), s.reconstruction.begin() + before, decoded.yuv.begin()))
            << "picture " << flip.picture << ", byte " << flip.at;
    }
}

// A damaged slice keeps to its own macroblocks: those from the next slice's start on are that slice's. Each one whose
// neighbourhood, up to the filter's reach, lies wholly in the later slices is its undamaged decode.
TEST_P(H264BitErrors, InFirstSlicesLeaveTheLaterSlicesTheirMacroblocks)
{
    const SlicedStream s = EncodeSlicedQcif(GetParam());
    ASSERT_EQ(s.pictures.size(), static_cast<std::size_t>(kQcifFrames));
    constexpr int kPictureMbs = kQcifWidthInMbs * (kQcifHeight / 16);
    for (const BitFlip& flip : FirstSliceFlips(s)) {
        const DecodedStream decoded = DecodeAnnexB(Damaged(s, flip));
        ASSERT_EQ(decoded.frames, kQcifFrames) << "picture " << flip.picture << ", byte " << flip.at;
        const int next = ReadSliceHeaderStart(s.units[s.pictures[flip.picture][1]]).firstMb;
        for (int address = next + kQcifWidthInMbs + 1; address < kPictureMbs; ++address)
            EXPECT_TRUE(SameMacroblock(decoded.yuv, s.reconstruction, flip.picture, address))
                << "picture " << flip.picture << ", byte " << flip.at << ", macroblock " << address;
    }
}

INSTANTIATE_TEST_SUITE_P(Entropy, H264BitErrors, testing::Values("--no-cabac", ""),
                         [](const auto& info) { return std::string(*info.param ? "Cavlc" : "Cabac"); });

// Damaged streams that the fuzz target found, one of whose sequence parameter sets describes a frame of 5 by 2062
// macroblocks: a shape that no level allows. Its slices are refused; no frame comes of them, and none beyond the
// stream's pictures.
TEST(H264DamagedStreams, GiveNoFrameBeyondTheLevelsNorMoreThanTheirPictures)
{
    constexpr int kMaxSide = 543 * 16; // Sqrt(8 * MaxFS) macroblocks of the largest level (A.3.1)
    for (const char* name : {"sliver-frame-beyond-the-levels", "sliver-frame-beyond-the-levels-2"}) {
        const Bytes stream = ReadBytes(Path(VORN_H264_FINDINGS) / name);
        const std::vector<Bytes> units = SplitAnnexB(stream);
        const auto pictures = std::ranges::count_if(units, [](const Bytes& unit) {
            const int type = unit.empty() ? 0 : unit[0] & 31;
            return (type == 1 || type == 5) && unit.size() > 1 && (unit[1] & 0x80) != 0; // first_mb_in_slice 0
        });
        int largest = 0;
        const DecodedStream decoded = DecodeAnnexB(stream, [&](const DecodedFrame& frame) {
            largest = std::max({largest, frame.cropWidth, frame.cropHeight});
        });
        EXPECT_GT(decoded.frames, 0) << name;
        EXPECT_LE(decoded.frames, pictures) << name;
        EXPECT_LE(largest, kMaxSide) << name;
    }
}

} // namespace
} // namespace vorn::test
