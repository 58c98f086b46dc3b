// Where a recording's attributes come from: a class, a template, or the application.
#include "build_settings.h"
#include "dicomwriter/dataset/data_set.h"
#include "dicomwriter/dataset/identifiers.h"
#include "dicomwriter/dataset/prune.h"
#include "dshow/com_memory.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"
#include "tests/support/system_spy.h"

#include <gmock/gmock.h>
#include <psapi.h>

#include <set>

namespace vorn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct ClassRow {
    int dicomClass;
    Input input;
    const char* sopClass;
    const char* modality;
    std::vector<std::string> applicationsPart = {}; // attributes that only it can know
};

class StorageClasses : public testing::TestWithParam<ClassRow> {};

TEST_P(StorageClasses, GiveValidFiles)
{
    const ClassRow& row = GetParam();
    const Clip clip = MakeClip(row.input);
    Session session;
    ASSERT_EQ(session.properties->put_DefaultDICOMClass(row.dicomClass), S_OK);
    session.Feed(clip.type, clip.Samples());
    const DicomFile file = session.Record();

    EXPECT_EQ(file[tag::SopClassUid], std::string("1.2.840.10008.5.1.4.1.1.") + row.sopClass);
    EXPECT_EQ(file[tag::Modality], row.modality);
    EXPECT_EQ(file[tag::PatientName] + ' ' + file[tag::PatientBirthDate], "Anonymous 19651110");
    EXPECT_THAT(file[tag::SopInstanceUid], testing::StartsWith(build::kUidRoot + std::string(".0.1")));
    EXPECT_EQ(file[tag::SopInstanceUid].size(), std::string_view(build::kUidRoot).size() + 44);
    EXPECT_EQ(Psnr(clip.pictures[1], file.Frames().at(1)), kExact);
    EXPECT_THAT(file.Errors(row.applicationsPart), IsEmpty());
}

const ClassRow kClasses[] = {
    {DICOMCLASS::DEFAULT, Input::Rgb24BottomUp, "7.4", "OT"},
    {DICOMCLASS::DEFAULT, Input::Grey8, "7.2", "OT"},
    {DICOMCLASS::DEFAULT, Input::Grey16, "7.3", "OT"},
    {NM_IMAGE_STORAGE,
     Input::Grey8,
     "20",
     "NM",
     {"ImageType", "NumberOfEnergyWindows", "NumberOfDetectors", "Frame Increment Pointer"}},
    {US_MULTI_FRAME_IMAGE_STORAGE, Input::Rgb24BottomUp, "3.1", "US"},
    {US_MULTI_FRAME_IMAGE_STORAGE, Input::ColourPalette, "3.1", "US"},
    {XA_IMAGE_STORAGE, Input::Grey8, "12.1", "XA", {"PixelIntensityRelationship", "RadiationSetting"}},
    {XRF_IMAGE_STORAGE, Input::Grey16, "12.2", "RF", {"PixelIntensityRelationship", "RadiationSetting"}},
    {SC_MULTI_FRAME_GRAYSCALE_BYTE_IMAGE_STORAGE, Input::Grey8, "7.2", "OT"},
    {SC_MULTI_FRAME_GRAYSCALE_WORD_IMAGE_STORAGE, Input::Grey16, "7.3", "OT"},
    {SC_MULTI_FRAME_TRUE_COLOR_IMAGE_STORAGE, Input::Rgb24BottomUp, "7.4", "OT"},
};

INSTANTIATE_TEST_SUITE_P(All, StorageClasses, testing::ValuesIn(kClasses));

// What is left of a class's new data set after pruning that is optional and has no value: top-level attributes of
// type 3, and user-optional modules.
std::vector<std::uint32_t> EmptyOptionalParts(const DataSet& dataSet, std::uint32_t dicomClass)
{
    const CLoader& library = dataSet.Library();
    const VDicomIod* classIod = library.V_DicomFindClassIOD(dicomClass);
    std::vector<std::uint32_t> parts;
    for (VDicomElement* element = library.V_DicomGetFirstElement(dataSet.Handle(), nullptr, FALSE, 1); element;
         element = library.V_DicomGetNextElement(dataSet.Handle(), element, TRUE, 1)) {
        const VDicomIod* entry = library.V_DicomFindIOD(classIod, element->tag, V_DICOM_IOD_ELEMENT, 0);
        if (entry && entry->usage == V_DICOM_TYPE_3 && element->length == 0)
            parts.push_back(element->tag);
    }
    for (std::uint32_t index = 0; index < library.V_DicomGetCountModuleIOD(dicomClass); ++index) {
        const VDicomIod* module = library.V_DicomFindIndexModuleIOD(dicomClass, index);
        const VDicomModule* found = library.V_DicomFindModule(dataSet.Handle(), module->code);
        if (module->usage == V_DICOM_MODULE_USER_OPTION && found &&
            std::all_of(found->elements, found->elements + found->count,
                        [](const VDicomElement* element) { return element->length == 0; }))
            parts.push_back(module->code);
    }
    return parts;
}

TEST(Pruning, LeavesNothingOptionalAndEmptyInAClassDataSet)
{
    const Session installed;
    const CLoader library;
    for (const int dicomClass :
         {SC_MULTI_FRAME_TRUE_COLOR_IMAGE_STORAGE, US_MULTI_FRAME_IMAGE_STORAGE, XA_IMAGE_STORAGE, NM_IMAGE_STORAGE}) {
        const DataSet dataSet{library, library.V_DicomCreateDS(nullptr)};
        library.V_DicomInitDS(dataSet.Handle(), dicomClass, V_DICOM_ENCODING);
        EXPECT_THAT(EmptyOptionalParts(dataSet, dicomClass), testing::Not(IsEmpty())) << dicomClass;
        PruneDataSet(dicomClass, dataSet);
        EXPECT_THAT(EmptyOptionalParts(dataSet, dicomClass), IsEmpty()) << dicomClass;
        library.V_DicomFreeDS(dataSet.Handle());
    }
}

// A sequence whose items hold no value is empty, and so is an optional module that holds nothing else; one value in
// an item keeps the module.
TEST(Pruning, AnOptionalModuleWhoseSequenceHasOnlyEmptyItemsGoes)
{
    constexpr std::uint32_t kVoiLutModule = 12;
    constexpr Tag kVoiLutSequence = 0x0028'3010;
    constexpr Tag kLutExplanation = 0x0028'3003;
    const Session installed;
    const CLoader library;
    for (const bool withValue : {false, true}) {
        SCOPED_TRACE(withValue);
        const DataSet dataSet{library, library.V_DicomCreateDS(nullptr)};
        library.V_DicomInitDS(dataSet.Handle(), NM_IMAGE_STORAGE, V_DICOM_ENCODING);
        VDicomElement* sequence = dataSet.Insert(kVoiLutSequence);
        ASSERT_NE(sequence, nullptr);
        VDicomElement* item = dataSet.AppendItem(*sequence, vr::SQ);
        ASSERT_NE(item, nullptr);
        if (withValue) {
            ASSERT_TRUE(dataSet.Set(kLutExplanation, std::wstring(L"SOFT TISSUE"), item));
        }
        PruneDataSet(NM_IMAGE_STORAGE, dataSet);
        EXPECT_EQ(library.V_DicomFindModule(dataSet.Handle(), kVoiLutModule) != nullptr, withValue);
        library.V_DicomFreeDS(dataSet.Handle());
    }
}

// Writers that start together, in one process or in several, read the same clock and tick count: only the random
// fields keep their UIDs apart, so each writer must draw its own.
TEST(Identifiers, DifferBetweenWritersThatStartTogether)
{
    constexpr std::size_t kFieldLength = 5;
    constexpr std::size_t kTimeLength = 10 + 2 * kFieldLength; // the clock's low word, then two fields of its high word
    const std::size_t randomField =
        std::string_view(build::kUidRoot).size() + std::string_view(".0.1").size() + kTimeLength;
    std::set<std::wstring> draws;
    for (int writer = 0; writer < 64; ++writer) {
        const std::wstring uid = Identifiers().MakeUid();
        draws.insert(uid.substr(randomField, kFieldLength) + uid.substr(uid.size() - kFieldLength));
    }
    EXPECT_EQ(draws.size(), 64U);
}

class Templates : public testing::Test {
protected:
    // Five frames of lossless colour, in a study that is named, with a series UID that is empty and no instance UID.
    void MakeTemplate(const Path& file)
    {
        const Clip clip = MakeClip(Input::Rgb24BottomUp, Content::Noise, 8, 8);
        Take take;
        Check(take.properties->put_DefaultDICOMClass(US_MULTI_FRAME_IMAGE_STORAGE));
        take.SetCodec(MQZR_FORMAT_LOSSLESS_JPEG, 0);
        take.Feed(clip.type, Timed(std::vector(5, clip.frames[0])));
        Check(take.graph.RunToEnd());
        std::filesystem::copy_file(take.output, file);
        RunTool({"dcmodify -nb -m PatientName=Doe^Jane -m StudyInstanceUID=1.2.3.4 -m SeriesInstanceUID=",
                 "-e SOPInstanceUID", file});
    }

    void ExpectRecordingFromTemplate()
    {
        const Clip clip = MakeClip(Input::Grey8);
        session.SetCodec(MQZR_FORMAT_UNCOMPRESSED, 0);
        session.Feed(clip.type, clip.Samples());
        const DicomFile file = session.Record();
        EXPECT_EQ(file[tag::PatientName], "Doe^Jane");
        EXPECT_EQ(file[tag::StudyInstanceUid], "1.2.3.4");
        EXPECT_THAT(file[tag::SeriesInstanceUid], testing::StartsWith(build::kUidRoot));
        EXPECT_THAT(file[tag::SopInstanceUid], testing::StartsWith(build::kUidRoot));
        EXPECT_EQ(file[tag::NumberOfFrames], "3");
        EXPECT_EQ(Psnr(clip.pictures[2], file.Frames().at(2)), kExact);
        EXPECT_THAT(file.Errors(), IsEmpty());
    }

    Session session;
};

TEST_F(Templates, GiveAllButThePixels)
{
    const Path file = session.scratch / "template.dcm";
    MakeTemplate(file);
    const Bytes before = ReadBytes(file);
    session.SetTemplate(file);
    ExpectRecordingFromTemplate();
    EXPECT_EQ(ReadBytes(file), before);
}

// The template may itself be a recording, or the first of a series: the UIDs of both are kept, and the instance's is
// not.
TEST_F(Templates, EachRecordingIsANewInstanceInTheTemplatesSeries)
{
    constexpr Tag kMetaInstanceUid = 0x0002'0003;
    const Path file = session.scratch / "template.dcm";
    MakeTemplate(file);
    RunTool({"dcmodify -nb -m SeriesInstanceUID=1.2.3.5 -i SOPInstanceUID=1.2.3.6", file});
    ASSERT_EQ(DicomFile(file)[kMetaInstanceUid], "1.2.3.6");

    const Clip clip = MakeClip(Input::Grey8);
    session.SetTemplate(file);
    session.Feed(clip.type, clip.Samples());
    std::set<std::string> instances{"1.2.3.6"};
    for (int take = 0; take < 2; ++take) {
        const DicomFile recording = session.Record();
        EXPECT_EQ(recording[tag::StudyInstanceUid], "1.2.3.4");
        EXPECT_EQ(recording[tag::SeriesInstanceUid], "1.2.3.5");
        EXPECT_THAT(recording[tag::SopInstanceUid], testing::StartsWith(build::kUidRoot));
        EXPECT_EQ(recording[kMetaInstanceUid], recording[tag::SopInstanceUid]);
        EXPECT_TRUE(instances.insert(recording[tag::SopInstanceUid]).second);
        EXPECT_THAT(recording.Errors(), IsEmpty());
    }
}

TEST_F(Templates, MayBeTheOutput)
{
    MakeTemplate(session.output);
    session.SetTemplate(session.output);
    ExpectRecordingFromTemplate();
    EXPECT_THAT(session.Files(), ElementsAre("recording.dcm"));
}

// An application that prepares a data set with the library that the writer has loaded.
class HandOver : public testing::Test {
protected:
    HandOver()
    {
        library.V_DicomInitDS(own.Handle(), V_DICOM_CLASS_DEFAULT, V_DICOM_ENCODING);
        own.Set(tag::PatientName, L"Doe^John");
    }
    ~HandOver() override { library.V_DicomFreeDS(own.Handle()); }

    HRESULT Hand(bool autoSave, bool copy) const
    {
        return session.properties->SetDicomDSPtr(reinterpret_cast<LONG_PTR>(own.Handle()), 0, autoSave, copy);
    }

    const Clip clip = MakeClip(Input::Rgb24BottomUp);
    Session session;
    const CLoader library;
    const DataSet own{library, library.V_DicomCreateDS(nullptr)};
};

TEST_F(HandOver, ACopyServesOneRecordingAndLeavesTheOriginalAlone)
{
    ASSERT_EQ(Hand(true, true), S_OK);
    own.Set(tag::PatientName, L"Changed^Later");
    session.Feed(clip.type, clip.Samples());

    const DicomFile file = session.Record();
    EXPECT_EQ(file[tag::PatientName], "Doe^John");
    EXPECT_EQ(Psnr(clip.pictures[2], file.Frames().at(2)), kExact);
    EXPECT_FALSE(own.HasValue(tag::Rows));

    LONG_PTR handle = -1;
    Check(session.properties->get_DicomDSPtr(&handle));
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(session.Record()[tag::PatientName], "Anonymous");
}

TEST_F(HandOver, TheApplicationMaySaveItsOwnDataSet)
{
    ASSERT_EQ(Hand(false, false), S_OK);
    session.Feed(clip.type, clip.Samples());
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(session.graph.RunToEnd(), S_OK);
    EXPECT_THAT(session.Files(), IsEmpty());

    ASSERT_EQ(session.properties->SetDicomDSPtr(0, 0, FALSE, FALSE), S_OK);
    ASSERT_EQ(library.V_DicomSaveDS(own.Handle(), session.output.c_str(), V_DICOM_SAVE_AS_FILE), V_DICOM_SUCCESS);
    const DicomFile file(session.output);
    EXPECT_EQ(file[tag::NumberOfFrames], "3");
    EXPECT_EQ(Psnr(clip.pictures[0], file.Frames().at(0)), kExact);
    EXPECT_EQ(session.Record()[tag::PatientName], "Anonymous");
}

// The data set comes back for the next run with the instance UID that the writer gave it for the last one.
TEST_F(HandOver, EachRecordingIsAnInstanceOfItsOwnUnlessTheApplicationNamesIt)
{
    ASSERT_EQ(Hand(true, false), S_OK);
    session.Feed(clip.type, clip.Samples());
    const DicomFile first = session.Record();
    const DicomFile second = session.Record();
    EXPECT_THAT(first[tag::SopInstanceUid], testing::StartsWith(build::kUidRoot));
    EXPECT_THAT(second[tag::SopInstanceUid], testing::StartsWith(build::kUidRoot));
    EXPECT_NE(first[tag::SopInstanceUid], second[tag::SopInstanceUid]);
    EXPECT_EQ(first[tag::StudyInstanceUid], second[tag::StudyInstanceUid]);

    own.Set(tag::SopInstanceUid, L"1.2.3.4");
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(session.Record()[tag::SopInstanceUid], "1.2.3.4");
}

std::size_t WorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    Check(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? S_OK : E_FAIL);
    return counters.WorkingSetSize;
}

// Each copy holds a large value, so a copy that is not freed when the application takes its data set back shows.
TEST_F(HandOver, ACopyIsFreedWhenTheApplicationTakesItsDataSetBack)
{
    constexpr Tag kEncapsulatedDocument = 0x0042'0011;
    constexpr std::size_t kLarge = 32 << 20;
    constexpr int kRounds = 16;
    ASSERT_TRUE(own.Set(kEncapsulatedDocument, Bytes(kLarge, 0x5A)));
    const std::size_t before = WorkingSet();
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(Hand(true, true), S_OK);
        ASSERT_EQ(session.properties->SetDicomDSPtr(0, 0, TRUE, FALSE), S_OK);
    }
    EXPECT_LT(WorkingSet(), before + kRounds / 4 * kLarge);
}

TEST_F(HandOver, ALockedDataSetIsNotTouched)
{
    EXPECT_EQ(session.properties->LockDicomDS(TRUE), S_FALSE);
    ASSERT_EQ(Hand(true, false), S_OK);
    ASSERT_EQ(session.properties->LockDicomDS(TRUE), S_OK);
    TestSource& source = session.Feed(clip.type, {}, Ending::StayOpen);
    Check(session.graph.Run());
    EXPECT_EQ(Hand(true, true), S_FALSE);

    EXPECT_EQ(source.Push({clip.frames[0]}), S_OK);
    EXPECT_FALSE(own.HasValue(tag::Rows));
    Check(session.properties->LockDicomDS(FALSE));
    EXPECT_EQ(source.Push({clip.frames[1]}), S_OK);
    Check(session.graph.Stop());

    const std::vector<Image> frames = DicomFile(session.output).Frames();
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(Psnr(clip.pictures[1], frames[0]), kExact);
    EXPECT_TRUE(own.HasValue(tag::Rows));
}

} // namespace
} // namespace vorn::test
