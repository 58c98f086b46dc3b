/*
 * Checks the DICOM library's built-in tables against what independent tools say: DCMTK's
 * dictionary file, pydicom's code lists and the validator dciodvfy. The first two tests compare
 * look-ups by tag and by code with those lists. The later ones create data sets from the object
 * definitions and look at what V_DicomInitDS puts in and V_DicomDeleteModule takes out. In the
 * last test each data set passes from V_DicomInitDS through AddRecording and Save to dciodvfy,
 * whose output ErrorsIn boils down to one comparable string.
 */
#include "tests/companions/dicom/data_set.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>

#include <regex>
#include <set>
#include <sstream>

namespace vorn::test {
namespace {

TEST(DicomTables, TheDictionaryAgreesWithDcmtk)
{
    // Its lines read "(0028,0010)<tab>US<tab>Rows...". A VR in small letters is a choice among several.
    std::istringstream lines(
        RunTool({R"(grep -hP '^\(\w{4},\w{4}\)\t[A-Z]{2}\t.*\tDICOM' /usr/share/libdcmtk*/dicom.dic)"}));
    int agreed = 0;
    int missing = 0;
    for (std::string line; std::getline(lines, line);) {
        // The two halves of the tag sit on either side of the comma: "(0028,0010)" gives "0028"
        // and "0010", read together as 0x00280010. The VR then starts at index 12, just after the
        // tab.
        const VDicomTag* const entry = V_DicomFindTag(std::stoul(line.substr(1, 4) + line.substr(6, 4), nullptr, 16));
        // A tag that the table lacks is merely counted, but one with a different VR fails at once
        // and prints its line.
        if (!entry)
            ++missing;
        else if (entry->vr == Vr(&line[12]))
            ++agreed;
        else
            ADD_FAILURE() << line;
    }
    // The lower bound also catches a grep that finds nothing: the loop would not run, and without
    // this check the test would pass empty.
    EXPECT_GT(agreed, 4700);
    EXPECT_LT(missing, 50) << "the editions differ a little";

    // Groups 6000 and up repeat in even steps, so 6002 has to be found through a range rather than
    // an exact tag, while the odd group 6001 must not fall into that range.
    EXPECT_EQ(V_DicomFindTag(0x60023000)->vr, Vr("OW"));
    EXPECT_EQ(V_DicomFindTag(0x60013000), nullptr);
    EXPECT_EQ(V_DicomFindTag(0x00100011), nullptr);
}

TEST(DicomTables, TheAudioSourceCodesAreThoseOfTheStandard)
{
    ASSERT_EQ(V_DicomLoadContextGroup(L"CID 3000"), V_DICOM_SUCCESS);
    EXPECT_NE(V_DicomLoadContextGroup(L"CID 4"), V_DICOM_SUCCESS);
    const VDicomContextGroup* const group = V_DicomFindContextGroup(L"CID 3000");
    std::wstring meanings;
    // The codes are walked upwards because the Python side sorts its tuples by code value first;
    // both lists then come in the same order, one meaning to a line.
    for (int code = 109110; code <= 109115; ++code)
        meanings +=
            V_DicomFindCodedConcept(group, L"DCM", std::to_wstring(code).c_str())->codeMeaning + std::wstring(L"\n");
    EXPECT_EQ(std::string(meanings.begin(), meanings.end()),
              RunTool({kPython, "-c 'from pydicom.sr.codedict import codes\n"
                                "for code in sorted(map(tuple, codes.cid3000.concepts.values())): print(code[2])'"}));
    // The coding scheme is part of the key: 109110 exists under DCM but must not be found under
    // SCT.
    EXPECT_EQ(V_DicomFindCodedConcept(group, L"SCT", L"109110"), nullptr);
}

TEST(DicomTables, AnOptionalModuleGoesWithoutWhatOthersNeed)
{
    constexpr uint32_t kManufacturer = 0x00080070;
    const VDicomIod* const iod = V_DicomFindClassIOD(V_DICOM_CLASS_SC_TRUE_COLOR);
    EXPECT_EQ(V_DicomFindIOD(iod, 0x00081030, V_DICOM_IOD_ELEMENT, 0)->usage, 7) << "Study Description";
    EXPECT_EQ(V_DicomFindIOD(iod, 0x00280301, V_DICOM_IOD_ELEMENT, 0)->usage, V_DICOM_TYPE_1) << "Burned In Annotation";
    EXPECT_EQ(V_DicomFindClassIOD(1), nullptr);

    DataSet dataSet;
    V_DicomInitDS(dataSet, iod->code, V_DICOM_ENCODING);
    std::vector<uint32_t> deleted;
    // The loop ends at the first index for which there is no module, when the pointer declared in
    // its condition is null.
    for (uint32_t index = 0; const VDicomIod* const use = V_DicomFindIndexModuleIOD(iod->code, index); ++index) {
        EXPECT_EQ(V_DicomFindIOD(iod, use->code, V_DICOM_IOD_MODULE, 0), use);
        const VDicomModule* const module = V_DicomFindModule(dataSet, use->code);
        if (use->usage != 2)
            continue;
        // The tags are collected before the delete, since the module can no longer be found in the
        // data set afterwards.
        for (const VDicomElement* element : std::span(module->elements, module->count))
            deleted.push_back(element->tag);
        V_DicomDeleteModule(dataSet, use->code);
        EXPECT_EQ(V_DicomFindModule(dataSet, use->code), nullptr);
    }
    // This shows that a deleted module did list Manufacturer; without it, the next check would
    // also pass if the element had never been there.
    EXPECT_THAT(deleted, testing::Contains(kManufacturer));
    EXPECT_EQ(dataSet.Find(kManufacturer), nullptr);
    EXPECT_NE(dataSet.Find(kPatientName), nullptr);
}

// What any recording adds to a new data set.
void AddRecording(DataSet& dataSet, int samples, int bits)
{
    constexpr uint32_t kModality = 0x00080060;
    constexpr uint32_t kConversionType = 0x00080064;
    // A data set that already has a Modality keeps it and gets no Conversion Type either.
    if (!dataSet.Text(dataSet.Find(kModality))) {
        dataSet.Set(kModality, L"OT");
        dataSet.Set(kConversionType, L"DV");
    }
    dataSet.Set(kSopInstance, L"1.2.3");
    dataSet.Set(0x0020000D, L"1.2.4");
    dataSet.Set(0x0020000E, L"1.2.5");
    dataSet.Set(kNumberOfFrames, L"2");
    // The pointer's value is itself a tag, that of the Frame Time set on the next line; the two
    // have to stay in step.
    dataSet.Set(0x00280009, L"00181063");
    dataSet.Set(0x00181063, L"40");
    // The length must match the two frames of 4 by 4 pixels declared above: 3 samples of 8 bits
    // make 2 * 16 * 3 * 8 / 8 = 96 bytes, 1 sample of 16 bits makes 64.
    dataSet.Append(dataSet.DescribePixels(4, 4, samples, bits), Bytes(2 * 16 * samples * bits / 8));
}

// The attributes that dciodvfy's errors are about.
std::string ErrorsIn(const Path& file)
{
    std::istringstream lines(TryTool({"dciodvfy", file}).output);
    const std::regex attribute("(?:Element=|attribute )<([^>]+)>");
    // The set drops repeats and sorts, so an expected list has to be in sorted order with single
    // spaces between the names.
    std::set<std::string> errors;
    for (std::string line; std::getline(lines, line);) {
        std::smatch name;
        // An error that names no attribute is kept as its whole line, so that it still upsets the
        // comparison.
        if (line.starts_with("Error"))
            errors.insert(std::regex_search(line, name, attribute) ? name.str(1) : line);
    }
    std::string text;
    for (const std::string& error : errors)
        text += (text.empty() ? "" : " ") + error;
    return text;
}

TEST(DicomTables, ANewDataSetLacksOnlyWhatTheApplicationKnows)
{
    const struct {
        uint32_t code;
        const char* iod;
        int samples, bits;
        const char* lacking;
    } kClasses[] = {
        // The frames of nuclear medicine are indexed by vectors, not by Frame Time.
        {3, "NMImage", 1, 8, "Frame Increment Pointer ImageType NumberOfDetectors NumberOfEnergyWindows"},
        {7, "USMultiFrameImage", 3, 8, ""},
        {15, "XAImage", 1, 8, "PixelIntensityRelationship RadiationSetting"},
        {17, "XRFImage", 1, 16, "PixelIntensityRelationship RadiationSetting"},
        {36, "VideoEndoscopicImage", 3, 8, "AnatomicRegionSequence"},
        {37, "VideoMicroscopicImage", 3, 8, "AnatomicRegionSequence"},
        {39, "VideoPhotographicImage", 3, 8, "AnatomicRegionSequence"},
        {96, "MultiframeGrayscaleByteSCImage", 1, 8, "BurnedInAnnotation"},
        {97, "MultiframeGrayscaleWordSCImage", 1, 16, "BurnedInAnnotation"},
        {98, "MultiframeTrueColorSCImage", 3, 8, "BurnedInAnnotation"},
        // Plain Secondary Capture has a single frame.
        {65535, "SCImage", 3, 8, "Number of Frames"},
    };
    const Scratch scratch;
    for (const auto& test : kClasses) {
        SCOPED_TRACE(test.iod);
        DataSet dataSet;
        V_DicomInitDS(dataSet, test.code, V_DICOM_ENCODING);
        uint32_t code = 0;
        V_DicomGetInfoDS(dataSet, &code, nullptr);
        EXPECT_EQ(code, test.code);

        AddRecording(dataSet, test.samples, test.bits);
        ASSERT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
        // The line break after the name keeps a longer name that merely begins the same from
        // matching.
        EXPECT_THAT(TryTool({"dciodvfy", scratch / "file"}).output, testing::HasSubstr(test.iod + std::string("\n")));
        EXPECT_EQ(ErrorsIn(scratch / "file"), test.lacking);
    }
}

} // namespace
} // namespace vorn::test
