/*
 * Follows pixel data from insertion to the saved file, both as native frames and as encapsulated
 * fragments. Frames are spooled to disk as they arrive; a save either turns a large spool into the
 * target file or copies the frames out of it, and several tests exist to tell these two ways
 * apart. pydicom reads the results back, and a private padding element is the sign of a file that
 * was once the spool. Contents are generated from seeds or indexes, so the expected bytes can be
 * made again after the save.
 */
#include "tests/companions/dicom/data_set.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace vorn::test {
namespace {

void Concatenate(Bytes& whole, std::span<const uint8_t> part)
{
    whole.insert(whole.end(), part.begin(), part.end());
}

TEST(DicomPixelData, NativeFramesLoseTheirRowPadding)
{
    const struct {
        // The stride is the number of bytes per row as handed in, which is mostly the row rounded
        // up to a multiple of 4: 5 bytes become 8, and 333 pixels of 3 samples take 999 and become
        // 1000. The 15 is not rounded, so the size of the frame has to tell that there is no
        // padding.
        int columns, rows, samples, bits, stride;
    } kShapes[] = {
        {5, 3, 1, 8, 8},                                // an odd total
        {5, 3, 3, 8, 15},                               // rows that come unpadded
        {3, 2, 1, 16, 8},       {333, 301, 3, 8, 1000}, // more than the spool's buffer, row by row
        {640, 480, 3, 8, 1920},                         // and in one piece
    };
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape.stride);
        DataSet dataSet;
        VDicomElement* const pixelData = dataSet.DescribePixels(shape.columns, shape.rows, shape.samples, shape.bits);
        // An item below native Pixel Data must not disturb it: the saved value is compared with
        // the frames alone.
        dataSet.Insert(kItem, "UL", pixelData);

        Bytes expected;
        for (uint32_t index = 0; index < 3; ++index) {
            const Bytes frame = NoiseBytes(shape.stride * shape.rows, index + 1);
            // One byte too few is refused, and so is an index that would leave a gap. Both are
            // tried before the valid call, so anything they left behind would show in the length
            // and in the file. An index equal to the number of frames so far appends.
            EXPECT_FALSE(V_DicomInsertUncompressedFrame(dataSet, pixelData, frame.data(), frame.size() - 1, index));
            EXPECT_FALSE(V_DicomInsertUncompressedFrame(dataSet, pixelData, frame.data(), frame.size(), index + 1));
            ASSERT_TRUE(V_DicomInsertUncompressedFrame(dataSet, pixelData, frame.data(), frame.size(), index));
            // Keeps the pixels of each row and drops the rest of the stride. For 3 columns of 16
            // bits, that is 6 bytes of every 8.
            for (int row = 0; row < shape.rows; ++row)
                Concatenate(expected, std::span(frame).subspan(row * shape.stride,
                                                               shape.columns * shape.samples * shape.bits / 8));
        }
        EXPECT_EQ(pixelData->length, expected.size());
        // The element's length counts the real bytes, and only the file gets a zero byte to make
        // it even. The first shape gives 3 times 15, so 45 bytes in memory and 46 in the file.
        expected.resize(expected.size() + expected.size() % 2);

        const Scratch scratch;
        ASSERT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
        EXPECT_TRUE(PixelDataOf(scratch / "file") == expected);
    }
}

TEST(DicomPixelData, TheOffsetTableIsFilledOnlyWhenItCanBeRight)
{
    // The table is filled when its item has the VR UL and there are as many fragments as frames.
    // An offset counts the 8 bytes of each item header and the padding: the fragment of 5 bytes
    // takes 8 + 6 = 14, and the next starts 8 + 300000 later, at 300022. In the other cases the
    // table stays empty, which pydicom reports as False and a single 0.
    const struct {
        const char* tableVr;
        const wchar_t* frames;
        const char* expected;
    } kCases[] = {
        {"UL", L"3", "OB 01 (True, [0, 14, 300022]) [6, 300000, 2]"},
        {"UL", L"2", "OB 01 (False, [0]) [6, 300000, 2]"},
        {"OB", L"3", "OB 01 (False, [0]) [6, 300000, 2]"},
    };
    for (const auto& test : kCases) {
        DataSet dataSet;
        dataSet.Set(kTransferSyntax, kJpegBaseline);
        dataSet.Set(kNumberOfFrames, test.frames);
        // Sixteen bits give Pixel Data the VR OW, yet the file must say OB, as encapsulated data
        // requires. The file must also be marked as lossy, which no line here sets.
        VDicomElement* const pixelData = dataSet.DescribePixels(8, 8, 1, 16);
        dataSet.Insert(kItem, test.tableVr, pixelData);
        for (const size_t size : {5, 300000, 2})
            ASSERT_TRUE(
                V_DicomSetBinaryValue(dataSet, dataSet.Insert(kItem, "OW", pixelData), NoiseBytes(size).data(), size));

        const Scratch scratch;
        ASSERT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
        EXPECT_EQ(Pydicom(scratch / "file", R"(
items = pydicom.filebase.DicomBytesIO(ds.PixelData)
items.is_little_endian = True
print(ds['PixelData'].VR, ds.LossyImageCompression, pydicom.encaps.get_frame_offsets(items),
      [len(fragment) for fragment in pydicom.encaps.generate_pixel_data_fragment(items)]))"),
                  test.expected);
    }
}

TEST(DicomPixelData, BytesGoWhereTheirOffsetSays)
{
    // Pixel Data and an ordinary element must obey the same rules for offsets.
    for (const uint32_t tag : {kPixelData, 0x00420011u}) {
        DataSet dataSet;
        VDicomElement* const element = dataSet.Insert(tag, "OB");
        // The value grows from both ends and from the middle: 1 6, then 1 6 7 8, then 1 2 5 6 7 8,
        // then 1 to 8, and at last two zeros in front. That makes 10 bytes, so offset 11 below
        // lies past the end.
        for (const auto& [text, offset] :
             {std::pair("\1\6", 0u), {"\7\x08", V_DICOM_AT_END}, {"\2\5", 1}, {"\3\4", 2}, {"\0\0", 0}})
            ASSERT_TRUE(V_DicomInsertBinaryValue(dataSet, element, text, offset, 2));
        EXPECT_FALSE(V_DicomInsertBinaryValue(dataSet, element, "?", 11, 1));
        EXPECT_EQ(dataSet.Text(element), LR"(00\00\01\02\03\04\05\06\07\08)");
    }
}

TEST(DicomPixelData, AValueNeverPassesItsLength)
{
    DataSet dataSet;
    VDicomElement* const pixelData = dataSet.Insert(kPixelData, "OB");
    // These 16 bytes and the 0xFFFFFFFF - 16 claimed below add up to exactly 0xFFFFFFFF, which
    // DICOM reserves for an undefined length. The sum does not overflow 32 bits, so a check for
    // overflow alone would let it through.
    const Bytes bytes = NoiseBytes(16);
    ASSERT_TRUE(dataSet.Append(pixelData, bytes));
    // A refusal comes before any byte is read.
    EXPECT_FALSE(V_DicomInsertBinaryValue(dataSet, pixelData, bytes.data(), V_DICOM_AT_END, 0xFFFFFFFF - 16));
    // Here the claimed size is itself the reserved value. The array has only 16 bytes, so the size
    // must be judged before the data is touched.
    EXPECT_FALSE(V_DicomSetBinaryValue(dataSet, pixelData, bytes.data(), 0xFFFFFFFF));
    EXPECT_EQ(pixelData->length, 16u);
}

TEST(DicomPixelData, ASyntaxThatWouldLoseTheFramesIsRefused)
{
    const Scratch scratch;
    DataSet dataSet;
    dataSet.Set(kTransferSyntax, kJpegBaseline);
    // A compressed syntax needs fragments, but this value has no items.
    ASSERT_TRUE(dataSet.Append(dataSet.Insert(kPixelData, "OB"), NoiseBytes(4)));
    EXPECT_EQ(dataSet.Save(scratch / "file"), V_DICOM_ERROR_PIXEL_DATA);

    dataSet.Set(kTransferSyntax, L"1.2.840.10008.1.2.1");
    // Inserting the tag again empties the element, so the native bytes are gone and the opposite
    // case can be built: items under an uncompressed syntax.
    VDicomElement* const pixelData = dataSet.Insert(kPixelData, "OB");
    dataSet.Insert(kItem, "UL", pixelData);
    ASSERT_TRUE(dataSet.Append(dataSet.Insert(kItem, "OB", pixelData), NoiseBytes(4)));
    EXPECT_EQ(dataSet.Save(scratch / "file"), V_DICOM_ERROR_PIXEL_DATA);
    // The refusal leaves neither a target nor a temporary file in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Folder()));
}

TEST(DicomPixelData, StreamsOnSeparateThreadsStaySeparate)
{
    constexpr size_t kPacket = 188;
    // pydicom gives the items with their headers. The first is the empty offset table with 8
    // bytes, the second the 8 bytes in front of the stream.
    constexpr size_t kTwoItemHeaders = 16;
    const Scratch scratch;
    const auto streamOf = [](unsigned number) { return NoiseBytes(5000 * kPacket, number); };
    // Runs on three threads at once. Each has its own data set, seed and file name, so whatever
    // they might mix up lies in the library and not in the test.
    const auto record = [&](unsigned number) {
        DataSet dataSet;
        dataSet.Set(kTransferSyntax, kH264);
        VDicomElement* const pixelData = dataSet.Insert(kPixelData, "OB");
        // Marks the value as encapsulated by hand, before its items are inserted.
        pixelData->length = V_DICOM_UNDEFINED_LENGTH;
        dataSet.Insert(kItem, "OB", pixelData);
        VDicomElement* const item = dataSet.Insert(kItem, "OB", pixelData);
        const Bytes stream = streamOf(number);
        // Each offset equals the number of bytes stored so far, so every packet is appended,
        // though by an explicit position.
        for (size_t offset = 0; offset < stream.size(); offset += kPacket)
            ASSERT_TRUE(V_DicomInsertBinaryValue(dataSet, item, &stream[offset], offset, kPacket));

        DataSet copy;
        ASSERT_EQ(V_DicomCopyDS(copy, nullptr, dataSet, nullptr), V_DICOM_SUCCESS);
        // The copy is saved after its source has lost the pixel data, so it must not depend on the
        // source's elements.
        V_DicomDeleteElement(dataSet, pixelData);
        EXPECT_EQ(copy.Save(scratch / std::to_string(number)), V_DICOM_SUCCESS);
    };
    {
        // The threads are joined where this block ends, so the files are complete before the loop
        // below reads them.
        const std::jthread threads[] = {std::jthread(record, 1), std::jthread(record, 2), std::jthread(record, 3)};
    }
    for (const unsigned number : {1, 2, 3}) {
        const Bytes items = PixelDataOf(scratch / std::to_string(number));
        EXPECT_TRUE(std::ranges::equal(std::span(items).subspan(kTwoItemHeaders), streamOf(number)));
    }
}

// What pydicom sees of a file, the private padding aside, and whether there was any.
std::string ContentsOf(const Path& file)
{
    RunTool({"dcmdump", "-q", "+E", file}); // a second reader that finds nothing wrong
    // The output starts with True or False for the private padding, and the callers test that
    // word. Private elements are then removed, so the rest can be compared between a file that was
    // the spool and one that was copied. Pixel Data appears as a hash, since megabytes of it would
    // have to pass through the output.
    return Pydicom(file, R"(
import hashlib
padded = (0x7FDF, 0x1000) in ds
ds.remove_private_tags()
items = pydicom.filebase.DicomBytesIO(ds.PixelData)
items.is_little_endian = True
table = pydicom.encaps.get_frame_offsets(items) if ds.file_meta.TransferSyntaxUID.is_compressed else None
print(padded, table, [(str(e.tag), e.VR, hashlib.md5(e.value).hexdigest() if e.tag == 0x7FE00010 else str(e.value))
                      for e in ds]))");
}

// A large recording's spool becomes its file, which holds what a copy would, and a private padding element more.
TEST(DicomPixelData, ALargeRecordingBecomesItsFileWithoutACopy)
{
    for (const bool encapsulated : {true, false}) {
        // A native frame must have exactly 1000 * 1000 * 3 bytes, while a fragment may have any
        // length.
        const size_t kFrameSize = encapsulated ? 3'000'001 : 3'000'000; // fragments of odd length are padded
        SCOPED_TRACE(encapsulated);
        DataSet dataSet;
        dataSet.Set(kNumberOfFrames, L"4");
        if (encapsulated)
            dataSet.Set(kTransferSyntax, kJpegBaseline);
        VDicomElement* const pixelData = dataSet.DescribePixels(1000, 1000, 3);
        if (encapsulated)
            dataSet.Insert(kItem, "UL", pixelData);
        // Adds one frame in the way of the current round: as the value of a new item, or as a
        // native frame at the end.
        const auto addFrame = [&](unsigned seed) {
            const Bytes frame = NoiseBytes(kFrameSize, seed);
            return encapsulated ? V_DicomSetBinaryValue(dataSet, dataSet.Insert(kItem, "OB", pixelData), frame.data(),
                                                        kFrameSize) != 0
                                : V_DicomInsertUncompressedFrame(dataSet, pixelData, frame.data(), kFrameSize,
                                                                 V_DICOM_AT_END) != 0;
        };
        for (unsigned seed = 1; seed <= 4; ++seed)
            ASSERT_TRUE(addFrame(seed));

        const Scratch scratch;
        WriteText(scratch / "in place", "earlier");
#ifdef _WIN32
        {
            // On Windows the open stream keeps the file from being replaced. The save that fails
            // here must leave the spool usable for the one after it.
            const std::ifstream lock(scratch / "in place");
            EXPECT_EQ(dataSet.Save(scratch / "in place"), V_DICOM_ERROR_REPLACE);
        }
        EXPECT_EQ(ReadText(scratch / "in place"), "earlier");
#endif
        // The order matters: the first save that succeeds uses up the spool, so the second has to
        // copy the frames. Swapped, the two names would be wrong.
        ASSERT_EQ(dataSet.Save(scratch / "in place"), V_DICOM_SUCCESS);
        ASSERT_EQ(dataSet.Save(scratch / "copied"), V_DICOM_SUCCESS);
        const std::string inPlace = ContentsOf(scratch / "in place");
        const std::string copied = ContentsOf(scratch / "copied");
        EXPECT_TRUE(inPlace.starts_with("True ")) << inPlace;
        // Cuts off "True" and "False", so all else must be equal, the offset table and the hash of
        // the pixels included.
        EXPECT_EQ(inPlace.substr(4), copied.substr(5));
        if (encapsulated) {
            // Each fragment takes 8 bytes of header, 3000001 of data and 1 of padding, so the
            // offsets are 3000010 apart.
            EXPECT_THAT(copied, testing::HasSubstr("(True, [0, 3000010, 6000020, 9000030])"));
        }
        // Just the two targets, so no temporary file was left beside them.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Folder()), {}), 2);

        // The file is no longer the data set's to change; what it holds still is.
        const Bytes more(16);
        // Bytes are offered to a new, empty item or to the native value itself, and both must
        // refuse them.
        VDicomElement* const item = encapsulated ? dataSet.Insert(kItem, "OB", pixelData) : pixelData;
        EXPECT_FALSE(V_DicomInsertBinaryValue(dataSet, item, more.data(), V_DICOM_AT_END, more.size()));
        // The empty item would count as a fifth fragment and change the file, so it goes before
        // the last save.
        if (encapsulated)
            V_DicomDeleteElement(dataSet, item);
        EXPECT_EQ(dataSet.Save(scratch / "copied"), V_DICOM_SUCCESS);
        EXPECT_EQ(ContentsOf(scratch / "copied"), copied);
    }
}

#ifndef _WIN32

// A spool that cannot be moved onto the target, here since it lies in another file system, is copied.
TEST(DicomPixelData, ALargeRecordingOnAnotherVolumeIsCopied)
{
    // An unset variable and an empty one are treated alike, and both end up unset again.
    const std::string earlier = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", "/dev/shm", 1);
    DataSet dataSet;
    VDicomElement* const pixelData = dataSet.DescribePixels(1000, 1000, 3);
    const Bytes frame = NoiseBytes(3'000'000);
    for (int index = 0; index < 3; ++index)
        ASSERT_TRUE(V_DicomInsertUncompressedFrame(dataSet, pixelData, frame.data(), frame.size(), index));
    // Set back as soon as the frames are spooled and before the Scratch is made, so that the
    // target's folder is not moved to /dev/shm as well.
    earlier.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", earlier.c_str(), 1);

    const Scratch scratch;
    ASSERT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
    // No private padding, so the file is not the former spool.
    EXPECT_TRUE(ContentsOf(scratch / "file").starts_with("False "));
}

#endif

// Pixel data that was changed after it was spooled is copied, as it is now.
TEST(DicomPixelData, ALargeValueThatWasChangedIsCopied)
{
    DataSet dataSet;
    dataSet.Set(kTransferSyntax, kJpegBaseline);
    VDicomElement* const pixelData = dataSet.DescribePixels(8, 8, 1);
    dataSet.Insert(kItem, "UL", pixelData);
    Bytes expected;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const Bytes frame = NoiseBytes(3'000'000, seed);
        VDicomElement* const item = dataSet.Insert(kItem, "OB", pixelData);
        ASSERT_TRUE(V_DicomSetBinaryValue(dataSet, item, frame.data(), frame.size()));
        // The second frame is deleted after its bytes were accepted, so the spool no longer
        // matches the value and cannot serve as the file. The frames 1, 3 and 4 must remain, in
        // this order.
        if (seed == 2)
            V_DicomDeleteElement(dataSet, item);
        else
            expected.insert(expected.end(), frame.begin(), frame.end());
    }
    const Scratch scratch;
    ASSERT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
    EXPECT_TRUE(ContentsOf(scratch / "file").starts_with("False "));
    // The += adds to the file name without a separator, so the script finds the expected bytes
    // next to its own argument.
    WriteBytes(Path(scratch / "file") += ".expected", expected);
    // The comparison is made inside Python, so that only one word of output has to come back
    // instead of 9 MB.
    EXPECT_EQ(Pydicom(scratch / "file", "items = pydicom.filebase.DicomBytesIO(ds.PixelData)\n"
                                        "items.is_little_endian = True\n"
                                        "print(b''.join(pydicom.encaps.generate_pixel_data_fragment(items)) == "
                                        "open(sys.argv[1] + '.expected', 'rb').read())"),
              "True");
}

#ifndef _WIN32

// The high-water mark of this process's memory.
size_t PeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes.
    return size_t(usage.ru_maxrss) * 1024;
}

TEST(DicomPixelData, MoreThanFourGibibytesOfFramesPassThroughFlatMemory)
{
    constexpr size_t kFrameSize = size_t{64} << 20;
    // With its header a frame takes 67108872 bytes, so the one with index 64 starts at 4294967808,
    // which is 512 more than 32 bits can count.
    constexpr int kFrames = 66; // 4.125 GiB
    const Scratch scratch;
    // The mark never falls, so it is read before any frame exists and the difference is what this
    // test added.
    const size_t peakBefore = PeakMemory();
    {
        DataSet dataSet;
        dataSet.Set(kTransferSyntax, kJpegBaseline);
        dataSet.Set(kNumberOfFrames, std::to_wstring(kFrames));
        VDicomElement* const pixelData = dataSet.DescribePixels(8, 8, 1);
        // The total does not fit a length of 32 bits, so the length is left undefined.
        pixelData->length = V_DICOM_UNDEFINED_LENGTH;
        dataSet.Insert(kItem, "UL", pixelData);
        Bytes frame(kFrameSize);
        for (int index = 0; index < kFrames; ++index) {
            // Every byte of a frame is its index, so the script can tell from the first and last
            // byte that the fragments are whole and in order.
            std::ranges::fill(frame, uint8_t(index));
            ASSERT_TRUE(dataSet.Append(dataSet.Insert(kItem, "OB", pixelData), frame)) << index;
        }
        ASSERT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
    }
    // The test's own frame buffer takes 64 MiB of the 256 allowed, which leaves room for a few
    // buffers but not for the recording.
    EXPECT_LT(PeakMemory() - peakBefore, size_t{256} << 20) << "the frames wait on disk";

    // Fragment by fragment, since no one value holds them all. Offsets past 4 GiB do not fit the table.
    WriteText(scratch / "walk.py", R"(
import os, sys, pydicom
ds = pydicom.dcmread(sys.argv[1], defer_size=1024)
file = pydicom.filebase.DicomFile(sys.argv[1], 'rb')
file.is_little_endian, file.is_implicit_VR = True, False
start = open(sys.argv[1], 'rb').read(4096).rindex(b'\xe0\x7f\x10\x00OB\0\0\xff\xff\xff\xff') + 12
file.seek(start)
table = pydicom.encaps.get_frame_offsets(file)
fragments = [(len(fragment), fragment[0], fragment[-1]) for fragment in pydicom.encaps.generate_pixel_data_fragment(file)]
items = sum(8 + size for size, _, _ in fragments)
print(table, len(fragments), set(size for size, _, _ in fragments), all(a == b == i for i, (_, a, b) in enumerate(fragments)),
      os.path.getsize(sys.argv[1]) - start - 8 - items, ds.NumberOfFrames))");
    // In turn: an empty table, 66 fragments of 64 MiB, the right bytes in each, the 8 bytes of the
    // delimiter after the last one, and the number of frames.
    EXPECT_EQ(RunTool({kPython, scratch / "walk.py", scratch / "file"}), "(False, [0]) 66 {67108864} True 8 66\n")
        << "the table, the fragments and the delimiter";
}

#endif

} // namespace
} // namespace vorn::test
