/*
 * Checks which files load, what a loaded file turns into and what a refused one leaves behind.
 * Real samples are loaded, saved and compared with their originals by a script, while hand-made
 * files, put together from the byte strings below, reach the cases that the samples lack. The
 * pieces are plain concatenations, so a test that needs a broken file leaves out a delimiter or
 * states a wrong length. Loading replaces the content of a data set on success only, and the tests
 * rely on this when they load again and again into the same one.
 */
#include "tests/companions/dicom/data_set.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <map>

namespace vorn::test {
namespace {

using namespace std::string_literals;

const Path kSamples = "/usr/lib/python3/dist-packages/pydicom/data";

// Pieces of hand-made files, in explicit VR little endian.
const std::string kUndefined = "\xFF\xFF\xFF\xFF";
// The value is padded with a space to the even length of 4 that its header states.
const std::string kName = "\x10\0\x10\0PN\4\0Doe "s;
// The literal is split since \0 followed by 42 would be read as one octal escape.
const std::string kCode = "\x08\0\0\1SH\2\0"
                          "42"s;
// SQ and OB have two reserved bytes after the VR and then a length of four bytes, which the user
// of this piece must append.
const std::string kSequence = "\x08\0\x18\x22SQ\0\0"s;
const std::string kItemTag = "\xFE\xFF\0\xE0"s;
const std::string kItemEnd = "\xFE\xFF\x0D\xE0\0\0\0\0"s;
const std::string kSequenceEnd = "\xFE\xFF\xDD\xE0\0\0\0\0"s;
const std::string kPixels = "\xE0\x7F\x10\0OB\0\0"s;

// Puts the 128 bytes of preamble, the DICM mark and a transfer syntax in front of the elements.
// The UID has 19 characters and a null, which makes the 0x14 bytes of its header.
std::string FileWith(const std::string& elements)
{
    return std::string(128, '\0') +
           "DICM\2\0\x10\0UI\x14\0"
           "1.2.840.10008.1.2.1\0"s +
           elements;
}

// Wraps the code in `depth` sequences of one item each. All lengths are undefined, so each level
// must be closed by its own two delimiters.
std::string Nested(int depth)
{
    return depth == 0 ? kCode
                      : kSequence + kUndefined + kItemTag + kUndefined + Nested(depth - 1) + kItemEnd + kSequenceEnd;
}

TEST(DicomLoad, SampleFilesKeepTheirValuesOrAreRefusedForAReason)
{
    // Keyed by file name without folder. A sample that is not listed here must load.
    const std::map<std::string, uint16_t> refused = {
        {"image_dfl.dcm", V_DICOM_ERROR_DEFLATED},
        {"MR_truncated.dcm", V_DICOM_ERROR_TRUNCATED},
        {"rtplan_truncated.dcm", V_DICOM_ERROR_TRUNCATED},
        // These four have no preamble and no meta group.
        {"ExplVR_BigEndNoMeta.dcm", V_DICOM_ERROR_MALFORMED},
        {"ExplVR_LitEndNoMeta.dcm", V_DICOM_ERROR_MALFORMED},
        {"no_meta.dcm", V_DICOM_ERROR_MALFORMED},
        {"rtstruct.dcm", V_DICOM_ERROR_MALFORMED},
    };

    const Scratch scratch;
    std::string pairs;
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSamples)) {
        if (entry.path().extension() != ".dcm")
            continue;
        const std::string name = entry.path().filename().string();
        DataSet dataSet;
        const uint16_t result = dataSet.Load(entry.path());
        EXPECT_EQ(result, refused.contains(name) ? refused.at(name) : 0) << name;
        if (result == V_DICOM_SUCCESS) {
            EXPECT_EQ(dataSet.Save(scratch / name), V_DICOM_SUCCESS) << name;
            // Only files that loaded and were saved are paired, so that one run of the script
            // compares them all.
            pairs += Words(entry.path()).text + '\t' + Words(scratch / name).text + '\n';
            ++count;
        }
    }
    // Without a lower bound, a folder with hardly any samples would pass the test unnoticed.
    EXPECT_GE(count, 80);
    WriteText(scratch / "pairs", pairs);
    EXPECT_EQ(RunTool({kPython, Path(VORN_SOURCE_DIR "/tests/companions/dicom/same_values.py"), scratch / "pairs"}),
              "");
}

TEST(DicomLoad, EveryEncodingBecomesExplicitLittleEndian)
{
    for (const char* name : {"MR_small_implicit.dcm", "MR_small_bigendian.dcm"}) {
        DataSet dataSet;
        ASSERT_EQ(dataSet.Load(kSamples / "test_files" / name), V_DICOM_SUCCESS);
        uint32_t flags = 0;
        V_DicomGetInfoDS(dataSet, nullptr, &flags);
        EXPECT_EQ(flags, 0x25u);
        EXPECT_EQ(dataSet.Text(dataSet.Find(kTransferSyntax)), L"1.2.840.10008.1.2.1");
        EXPECT_EQ(dataSet.Text(dataSet.Find(kRows)), L"64");
        // The dictionary allows US or SS for this tag and an implicit file states no VR, so the
        // choice has to follow from the sign of the pixels.
        EXPECT_EQ(dataSet.Find(0x00280107)->vr, Vr("SS")) << "the pixels are signed";
    }
}

TEST(DicomLoad, ASequenceWithoutItsItemIsSavedWellFormed)
{
    const Scratch scratch;
    // The code follows the sequence header with no item around it. The name after the sequence
    // shows whether reading went on at the right place.
    WriteText(scratch / "template", FileWith(kSequence + kUndefined + kCode + kSequenceEnd + kName));
    DataSet dataSet;
    ASSERT_EQ(dataSet.Load(scratch / "template"), V_DICOM_SUCCESS);
    ASSERT_EQ(dataSet.Save(scratch / "template"), V_DICOM_SUCCESS);
    // The saved file must have one item that holds the code.
    EXPECT_EQ(Pydicom(scratch / "template", "print([i.CodeValue for i in ds.AnatomicRegionSequence], ds.PatientName)"),
              "['42'] Doe");
    RunTool({"dcmdump", scratch / "template"});
}

TEST(DicomLoad, ABadFileGivesItsReasonAndChangesNothing)
{
    // The results tell two kinds of damage apart. Data that runs past the end of the file is
    // truncated: a header cut after 7 of its 8 bytes, or a stated length of 0xFFFFFFF0. Data that
    // contradicts itself is malformed: an item of 9 bytes around an element that takes 10,
    // although the file goes on.
    const struct {
        const char* what;
        std::string bytes;
        uint16_t result;
    } kFiles[] = {
        {"text", std::string(500, 'x'), V_DICOM_ERROR_MALFORMED},
        {"cut in a header", FileWith(kName + kName.substr(0, 7)), V_DICOM_ERROR_TRUNCATED},
        {"a 4 GB value", FileWith("\x09\0\0\x10OB\0\0\xF0\xFF\xFF\xFF"s), V_DICOM_ERROR_TRUNCATED},
        {"an open sequence", FileWith(kSequence + kUndefined + kItemTag + kUndefined + kCode), V_DICOM_ERROR_TRUNCATED},
        {"longer than its item", FileWith(kSequence + kUndefined + kItemTag + "\x09\0\0\0"s + kCode + kSequenceEnd),
         V_DICOM_ERROR_MALFORMED},
        {"a stray delimiter", FileWith(kName + kItemEnd), V_DICOM_ERROR_MALFORMED},
        {"an endless fragment", FileWith(kPixels + kUndefined + kItemTag + kUndefined + kSequenceEnd),
         V_DICOM_ERROR_MALFORMED},
        {"too deep", FileWith(Nested(33)), V_DICOM_ERROR_TOO_DEEP},
    };

    const Scratch scratch;
    DataSet dataSet;
    // The pointer is kept over all the failed loads and read after them, so the element itself
    // must survive, not just an equal value.
    VDicomElement* const name = dataSet.Set(kPatientName, L"Kept");
    for (const auto& file : kFiles) {
        WriteText(scratch / "bad", file.bytes);
        EXPECT_EQ(dataSet.Load(scratch / "bad"), file.result) << file.what;
    }
    EXPECT_EQ(dataSet.Load(scratch / "absent"), V_DICOM_ERROR_OPEN);
    EXPECT_EQ(dataSet.Text(name), L"Kept");

    // A depth of 32 is the last that loads, as 33 is refused above. After a load that succeeds,
    // the earlier name is gone.
    for (const std::string& good : {FileWith(Nested(32)), ""s}) {
        WriteText(scratch / "good", good);
        EXPECT_EQ(dataSet.Load(scratch / "good"), V_DICOM_SUCCESS);
        EXPECT_EQ(dataSet.Find(kPatientName), nullptr);
    }
}

} // namespace
} // namespace vorn::test
