/*
 * Has ffmpeg turn the footage into raw QCIF frames and x264 encode them, then returns the split
 * units, x264's own reconstruction and an index of the slices by picture. Grouping needs only a
 * peek at each slice's first header bit.
 */
#include "tests/codecs/h264/sliced_streams.h"

#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

namespace vorn::test {

HeaderStart ReadSliceHeaderStart(const Bytes& unit)
{
    std::size_t bit = 8;
    // Bits are taken from the highest of each byte down. The left side of >> is evaluated first
    // (C++17), so bit / 8 is read before the increment.
    const auto next = [&] { return (unit[bit / 8] >> (7 - bit++ % 8)) & 1; };
    const auto ue = [&] {
        int zeros = 0;
        while (next() == 0)
            ++zeros;
        int value = 1;
        // The bits 00101 give two zeros, then 1, 2, 5, and so the value 4.
        while (zeros-- > 0)
            value = 2 * value + next();
        return value - 1;
    };
    HeaderStart start;
    start.firstMb = ue();
    start.sliceType = ue() % 5;
    ue(); // pic_parameter_set_id
    start.frameNumBit = bit;
    return start;
}

bool IsSlice(const Bytes& unit)
{
    const int type = unit[0] & 31;
    return type == 1 || type == 5;
}

std::vector<std::vector<std::size_t>> SlicesByPicture(const std::vector<Bytes>& units)
{
    std::vector<std::vector<std::size_t>> pictures;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!IsSlice(units[i]))
            continue;
        const bool first = (units[i][1] & 0x80) != 0; // first_mb_in_slice 0 is the code 1
        if (first)
            pictures.emplace_back();
        pictures.back().push_back(i);
    }
    return pictures;
}

SlicedStream EncodeQcif(int frames, const std::string& options)
{
    const Scratch scratch;
    RunTool({"ffmpeg -v error -i", Path(kFootage), "-vf scale=176x144 -frames:v", frames,
             "-pix_fmt yuv420p -f rawvideo", scratch / "source.yuv"});
    RunTool({"x264 --quiet --threads 1 --input-res 176x144", options, "--dump-yuv", scratch / "x264.yuv", "-o",
             scratch / "stream.264", scratch / "source.yuv"});
    SlicedStream s{SplitAnnexB(ReadBytes(scratch / "stream.264")), ReadBytes(scratch / "x264.yuv"), {}};
    s.pictures = SlicesByPicture(s.units);
    return s;
}

} // namespace vorn::test
