/*
 * Checks what a save writes around the data and what remains when it fails. A save must put a
 * complete file in place of the target or leave the target as it was, with no temporary file
 * beside it, so most tests count the entries of their folder. After a failure the data set must
 * still be usable: the frames stay on disk, more can be added, and a later save writes them all.
 * Failures are provoked by missing folders, by locked files on Windows and by a limit on file size
 * elsewhere.
 */
#include "build_settings.h"
#include "tests/companions/dicom/data_set.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace vorn::test {
namespace {

// Counts folders as well as files, but does not look inside them.
ptrdiff_t FilesIn(const Scratch& scratch)
{
    return std::distance(std::filesystem::directory_iterator(scratch.Folder()), {});
}

TEST(DicomSave, TheMetaGroupIsCompleteAndTheDataSetUntouched)
{
    DataSet dataSet;
    // These values contradict the data set or come from another writer. The save must write its
    // own version, class, instance and implementation, drop the foreign version name and keep only
    // the title SCOPE.
    dataSet.Set(0x00020001, L"01\\00");
    dataSet.Set(0x00020002, L"1.9");
    dataSet.Set(0x00020012, L"1.8");
    dataSet.Set(0x00020013, L"ANOTHER WRITER");
    dataSet.Set(0x00020016, L"SCOPE");
    dataSet.Set(kTransferSyntax, kH264);
    dataSet.Set(kSopClass, L"1.2.3");
    dataSet.Set(kSopInstance, L"1.2.34");
    // The file must say 01, since the syntax is lossy, while the data set keeps its 00.
    VDicomElement* const lossy = dataSet.Set(0x00282110, L"00");
    // With the VR US a length has only 16 bits in the file, and 131072 bytes do not fit. The
    // element is therefore written as UN, which has a length of 32 bits.
    dataSet.Append(dataSet.Insert(0x00283006, "US"), Bytes(1 << 17));

    const Scratch scratch;
    const Path file = scratch / "file";
    WriteText(file, "to be replaced");
    ASSERT_EQ(dataSet.Save(file), V_DICOM_SUCCESS);
    EXPECT_EQ(FilesIn(scratch), 1);
    EXPECT_EQ(dataSet.Text(lossy), L"00");
    // The group length counts from the end of its own element: 128 bytes of preamble, 4 of DICM
    // and 12 of the element make 144. Added to the length, this must give the place of the first
    // element after the group.
    EXPECT_EQ(Pydicom(file, R"(
length, *others = ds.file_meta
print(144 + length.value == open(sys.argv[1], 'rb').read().index(b'\x08\0\x16\0UI'),
      *(element.value for element in others),
      ds.LossyImageCompression, ds.get_item('LUTData').VR, ds.get_item('LUTData').length))"),
              std::string(R"(True b'\x00\x01' 1.2.3 1.2.34 1.2.840.10008.1.2.4.102 )") +
                  build::kImplementationClassUid + " SCOPE 01 UN 131072");
}

TEST(DicomSave, ATargetThatCannotBeHadLeavesNothingBehind)
{
    const Scratch scratch;
    DataSet dataSet;
    EXPECT_EQ(dataSet.Save(scratch / "absent" / "file"), V_DICOM_ERROR_OPEN);
    std::filesystem::create_directory(scratch / "folder");
    EXPECT_EQ(dataSet.Save(scratch / "folder"), V_DICOM_ERROR_REPLACE);
    // The one entry is the folder that could not be replaced.
    EXPECT_EQ(FilesIn(scratch), 1);
}

// The name of the file that V_DicomGetKeptFile gives, or nothing.
std::optional<Path> KeptFile(DataSet& dataSet)
{
    // Called without a buffer, the function gives the length of the name without its terminator,
    // hence the size + 1 of the second call.
    std::wstring name(V_DicomGetKeptFile(dataSet, nullptr, 0), L'\0');
    if (name.empty())
        return std::nullopt;
    EXPECT_EQ(V_DicomGetKeptFile(dataSet, name.data(), name.size() + 1), name.size());
    return Path(name);
}

// The spool is the only copy on disk of frames that no save has written, so it outlives the data set until one does.
TEST(DicomSave, AFailedSaveKeepsTheFramesOnDiskUntilOneSucceeds)
{
    const Scratch scratch;
    for (const bool saved : {false, true}) {
        // Declared outside the block, since the file is looked for again after the data set is
        // gone.
        std::optional<Path> kept;
        {
            DataSet dataSet;
            VDicomElement* const pixelData = dataSet.DescribePixels(1000, 1000, 1);
            const Bytes frame = NoiseBytes(1000 * 1000);
            ASSERT_TRUE(V_DicomInsertUncompressedFrame(dataSet, pixelData, frame.data(), frame.size(), 0));
            // Before a save has failed, no file is reported as kept.
            EXPECT_EQ(KeptFile(dataSet), std::nullopt);
            EXPECT_EQ(dataSet.Save(scratch / "absent" / "file"), V_DICOM_ERROR_OPEN);
            kept = KeptFile(dataSet);
            ASSERT_TRUE(kept && exists(*kept));
            if (saved) {
                ASSERT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
                EXPECT_EQ(KeptFile(dataSet), std::nullopt);
                EXPECT_TRUE(PixelDataOf(scratch / "file") == frame);
            }
        }
        // After a save that succeeded, the spool has gone by the time the data set ends; otherwise
        // it must still be there.
        EXPECT_EQ(exists(*kept), !saved);
        if (!saved) {
            const Bytes spooled = ReadBytes(*kept);
            const Bytes frame = NoiseBytes(1000 * 1000);
            // The frame is searched for, so the test does not depend on where in the spool it
            // lies.
            EXPECT_NE(std::search(spooled.begin(), spooled.end(), frame.begin(), frame.end()), spooled.end());
            std::filesystem::remove(*kept);
        }
    }
}

#ifdef _WIN32

TEST(DicomSave, ALockedFileStaysAsItWas)
{
    const Scratch scratch;
    const Path file = scratch / L"\u5185\u8996\u93E1";
    WriteText(file, "earlier");
    {
        const std::ifstream lock(file);
        // The data set is an empty temporary, as only the fate of the target matters here.
        EXPECT_EQ(DataSet().Save(file), V_DICOM_ERROR_REPLACE);
        EXPECT_EQ(ReadText(file), "earlier");
    }
    EXPECT_EQ(DataSet().Save(file), V_DICOM_SUCCESS);
    EXPECT_EQ(FilesIn(scratch), 1);
}

#else

// While it lives, no file of the process can grow beyond a size.
class FullDisk {
public:
    explicit FullDisk(rlim_t size)
    {
        // A write beyond the limit raises this signal, which would end the process. Ignored, it
        // lets the write fail with an error, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without privileges.
        const rlimit limit = {size, m_before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &m_before); }

private:
    rlimit m_before{};
};

TEST(DicomSave, AFullDiskLosesNothingThatWasAccepted)
{
    constexpr size_t kDiskSize = 1'500'000;

    // Frames smaller than the spool's buffer, larger ones with padded rows, and larger ones in one piece.
    for (const int side : {12, 601, 600}) {
        const Scratch scratch;
        WriteText(scratch / "file", "earlier");
        DataSet dataSet;
        VDicomElement* const pixelData = dataSet.DescribePixels(side, 600, 1);
        // Rounds up to a multiple of 4, so 601 becomes 604 while 12 and 600 stay.
        const size_t stride = (side + 3) / 4 * 4;
        Bytes expected;
        // Adds a frame and extends the expected bytes only if it was accepted. The seed follows
        // from their size, so each accepted frame differs from the one before.
        const auto addFrame = [&] {
            const Bytes frame = NoiseBytes(stride * 600, expected.size() + 1);
            if (!V_DicomInsertUncompressedFrame(dataSet, pixelData, frame.data(), frame.size(), V_DICOM_AT_END))
                return false;
            for (auto row = frame.begin(); row != frame.end(); row += stride)
                expected.insert(expected.end(), row, row + side);
            return true;
        };
        {
            const FullDisk full(kDiskSize);
            // Runs until a frame is refused. The bound ends the loop if the limit has no effect.
            while (addFrame())
                ASSERT_LT(expected.size(), 2 * kDiskSize);
            // The refused frame must not have left a part of itself in the value.
            EXPECT_EQ(pixelData->length, expected.size());
        }
        {
            // Half the size is too little for what was accepted, so the save fails while it
            // writes.
            const FullDisk fuller(kDiskSize / 2);
            EXPECT_EQ(dataSet.Save(scratch / "file"), V_DICOM_ERROR_WRITE);
        }
        EXPECT_EQ(ReadText(scratch / "file"), "earlier");
        EXPECT_EQ(FilesIn(scratch), 1);

        // With the limit lifted, the same data set takes another frame, and the file must hold it
        // behind all the earlier ones.
        ASSERT_TRUE(addFrame());
        ASSERT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
        EXPECT_TRUE(PixelDataOf(scratch / "file") == expected) << side;
    }
}

#endif

} // namespace
} // namespace vorn::test
