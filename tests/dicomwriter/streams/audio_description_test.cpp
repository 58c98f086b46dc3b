// What the Cine module says of a stream's audio, one rule to a row, as DCMTK reads it from the saved data set.
#include "dicomwriter/streams/description/audio_description.h"
#include "tests/dicomwriter/support/dicom_file.h"
#include "tests/support/scratch.h"
#include "tests/support/system_spy.h"

#include <gmock/gmock.h>
#include <vfwmsgs.h>

#include <regex>

namespace vorn::test {
namespace {

constexpr HRESULT kIncompatible = VXMM_E_DICOM_MPEG2_STREAM_INCOMPATIBLE;
constexpr std::uint16_t kLpcm = 1;

// Fields that are not named, such as the average byte rate and the block size, keep their
// defaults. The rules therefore rest on tag, channels, rate and depth alone.
AudioFormat Sound(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits = 16)
{
    return {.wFormatTag = tag, .nChannels = channels, .nSamplesPerSec = rate, .wBitsPerSample = bits};
}

// Picks the function under test, since each kind of video has its own rules for the sound beside
// it.
enum class Beside {
    Mpeg2,
    H264,
};

// The defaults suit a refusal: a row without channels expects a saved data set that describes
// none. The last two fields are passed on only beside H.264.
struct AudioRule {
    const char* name;
    Beside video;
    // The channels are numbered from 1 in this order.
    std::vector<AudioFormat> sounds;
    HRESULT result;
    const char* channels = ""; // each as the code of its source, its number and its mode, in the order of their tags
    MPEG2DicomCompatibilityConstants compatibility = MPEG2DICOMCOMP_FORCE;
    bool settledByEncoder = false;
};

// Neighbouring rows mostly differ in one property, which is then the cause of the different
// result. Beside MPEG-2 a rate of 22050 passes as the second stream, while 24000 as the first is
// refused. Beside H.264, three AAC channels are refused under the default setting, pass without a
// mode when incompatibilities are ignored, and pass as stereo when an encoder has settled the
// stream.
const AudioRule kAudioRules[] = {
    {"Mpeg2Stereo", Beside::Mpeg2, {Sound(wave_tag::kMpeg, 2, 48000)}, S_OK, "109110 1 STEREO "},
    {"Mpeg2MonoThenAHalfRate",
     Beside::Mpeg2,
     {Sound(wave_tag::kMpeg, 1, 44100), Sound(wave_tag::kMpeg, 2, 22050)},
     S_OK,
     "109110 1 MONO 109110 2 STEREO "},
    {"Mpeg2FirstAtAHalfRate", Beside::Mpeg2, {Sound(wave_tag::kMpeg, 2, 24000)}, VFW_E_TYPE_NOT_ACCEPTED},
    {"Mpeg2ThreeChannels", Beside::Mpeg2, {Sound(wave_tag::kMpeg, 3, 48000)}, VFW_E_TYPE_NOT_ACCEPTED},
    {"Mpeg2DeeperThan24Bits", Beside::Mpeg2, {Sound(wave_tag::kMpeg, 2, 48000, 32)}, VFW_E_TYPE_NOT_ACCEPTED},
    {"Mpeg2SettingDoesNotMatter",
     Beside::Mpeg2,
     {Sound(wave_tag::kMpeg, 2, 16000)},
     VFW_E_TYPE_NOT_ACCEPTED,
     "",
     MPEG2DICOMCOMP_IGNORE},
    {"AacStereo", Beside::H264, {Sound(wave_tag::kRawAac, 2, 48000)}, S_OK, "109110 1 STEREO "},
    {"AacSixChannelsAsStereo", Beside::H264, {Sound(wave_tag::kRawAac, 6, 48000, 24)}, S_OK, "109110 1 STEREO "},
    {"AacThreeChannels", Beside::H264, {Sound(wave_tag::kRawAac, 3, 48000)}, kIncompatible},
    {"AacThreeChannelsIgnored",
     Beside::H264,
     {Sound(wave_tag::kRawAac, 3, 48000)},
     S_OK,
     "109110 1 - ",
     MPEG2DICOMCOMP_IGNORE},
    {"AacThreeChannelsOfAnEncoder",
     Beside::H264,
     {Sound(wave_tag::kHeAac, 3, 48000)},
     S_OK,
     "109110 1 STEREO ",
     MPEG2DICOMCOMP_STOPGRAPH,
     true},
    {"AacAt44kHz", Beside::H264, {Sound(wave_tag::kRawAac, 2, 44100)}, kIncompatible},
    {"AacAt44kHzOfAnEncoder",
     Beside::H264,
     {Sound(wave_tag::kRawAac, 2, 44100)},
     S_OK,
     "109110 1 STEREO ",
     MPEG2DICOMCOMP_FORCE,
     true},
    {"AacOf12Bits", Beside::H264, {Sound(wave_tag::kRawAac, 2, 48000, 12)}, kIncompatible},
    {"Ac3Of24Bits", Beside::H264, {Sound(wave_tag::kAc3, 2, 48000, 24)}, kIncompatible},
    {"MpegMonoBesideH264", Beside::H264, {Sound(wave_tag::kMpeg, 1, 48000)}, kIncompatible},
    {"Mp3MonoBesideH264", Beside::H264, {Sound(wave_tag::kMpegLayer3, 1, 32000)}, S_OK, "109110 1 MONO "},
    {"MpegAtAHalfRateBesideH264", Beside::H264, {Sound(wave_tag::kMpeg, 2, 22050)}, kIncompatible},
    {"LpcmAt96kHz", Beside::H264, {Sound(kLpcm, 2, 96000)}, S_OK, "109110 1 STEREO "},
    {"LpcmAt44kHz", Beside::H264, {Sound(kLpcm, 2, 44100)}, kIncompatible},
    {"FourStreams",
     Beside::H264,
     {Sound(wave_tag::kRawAac, 2, 48000), Sound(wave_tag::kAc3, 6, 48000), Sound(wave_tag::kMpegLayer3, 1, 48000),
      Sound(kLpcm, 1, 48000)},
     S_OK,
     "109110 1 STEREO 109110 2 STEREO 109110 3 MONO 109110 4 MONO "},
};

// The source code, number and mode ("-" for none) of each channel item, in order.
std::string ChannelsOf(const std::string& listing)
{
    // After the tag and the two letters of its type comes a text in brackets, a bare number or a
    // note that there is no value. The second group takes the text and the third the number. Items
    // reading [109110], 1 and [STEREO] thus give "109110 1 STEREO ".
    static const std::regex kValue(R"re(\((003a,0301|003a,0302|0008,0100)\) .. (?:\[(.*?)\]|(\d+)|\(no value))re");
    std::string channels;
    for (auto match = std::sregex_iterator(listing.begin(), listing.end(), kValue); match != std::sregex_iterator();
         ++match) {
        // With no value neither group has matched, so the string is empty and turns into the dash.
        const std::string value = (*match)[2].matched ? (*match)[2].str() : (*match)[3].str();
        channels += (value.empty() ? "-" : value) + ' ';
    }
    return channels;
}

// The library is declared first because the data set is made with it. The destructor's body runs
// before any member is destroyed, so the handle is freed while the library is still there.
class AudioRules : public testing::TestWithParam<AudioRule> {
protected:
    const CLoader library;
    const DataSet dataSet{library, library.V_DicomCreateDS(nullptr)};
    const Scratch scratch;

    ~AudioRules() override { library.V_DicomFreeDS(dataSet.Handle()); }
};

TEST_P(AudioRules, DescribeTheStreamsAudio)
{
    const AudioRule& row = GetParam();
    library.V_DicomInitDS(dataSet.Handle(), V_DICOM_CLASS_DEFAULT, V_DICOM_ENCODING);
    // Has to exist before the description starts, since the debugger output is checked afterwards.
    SystemSpy spy;
    const HRESULT result = row.video == Beside::Mpeg2
                               ? DescribeMpeg2StreamAudio(dataSet, row.sounds)
                               : DescribeH264StreamAudio(dataSet, row.sounds, row.compatibility, row.settledByEncoder);
    // Does not stop the test on a mismatch, and a refused row goes on as well: the data set is
    // saved to show that the refusal left no channel items behind.
    EXPECT_EQ(result, row.result);

    const Path file = scratch / "described.dcm";
    // Going through a file has the items encoded and read back by another implementation, so that
    // a fault in writing them shows too.
    ASSERT_EQ(library.V_DicomSaveDS(dataSet.Handle(), file.c_str(), V_DICOM_SAVE_AS_FILE), V_DICOM_SUCCESS);
    EXPECT_EQ(ChannelsOf(DicomFile(file).Listing()), row.channels);

    // Only AC-3 and AAC that no encoder has settled are told, whatever the trace flags, that the rate is wrong.
    const bool wrongRate = row.name == std::string("AacAt44kHz");
    EXPECT_EQ(spy.debugger.find("Incompatible audio input: should be 48KHz, not 44.1KHz") != std::string::npos,
              wrongRate)
        << spy.debugger;
}

// Names of parameterised tests must be unique and may hold only letters, digits and underscores,
// which applies to the names of the rows.
INSTANTIATE_TEST_SUITE_P(Formats, AudioRules, testing::ValuesIn(kAudioRules),
                         [](const auto& test) { return test.param.name; });

} // namespace
} // namespace vorn::test
