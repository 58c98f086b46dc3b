/*
 * Decides whether the audio formats found beside MPEG-2 or H.264 video may be recorded, and writes
 * an item for each into the Multiplexed Audio Channels sequence. The two Describe functions are
 * the entry points: they test all formats first and collect AudioChannel records, so a refused
 * format returns before the data set is touched. WriteAudioChannelCodes then replaces the sequence
 * as a whole, with WriteChannel filling each item and LookUpConcept fetching the coded source from
 * the library's context groups. Channel numbers follow the order of the formats, so the caller's
 * order decides which stream is channel 1.
 */
#include "dicomwriter/streams/description/audio_description.h"

#include "trace/trace.h"

#include <vfwmsgs.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vorn {
namespace {

constexpr wchar_t kAudioSourceGroup[] = L"CID 3000";
// The position is the index that GetCodedConcept takes and AudioChannel::conceptIndex holds, so a
// code inserted in the middle would shift the meaning of the indexes after it.
constexpr const wchar_t* kAudioSourceCodes[] = {L"109110", L"109111", L"109112", L"109113", L"109114", L"109115"};

constexpr wchar_t kMono[] = L"MONO";
constexpr wchar_t kStereo[] = L"STEREO";
constexpr int kMostMpegBits = 24;

bool IsOneOf(unsigned value, std::initializer_list<unsigned> values)
{
    return std::ranges::find(values, value) != values.end();
}

bool HasMpeg1Rate(const AudioFormat& format)
{
    return IsOneOf(format.nSamplesPerSec, {32000, 44100, 48000});
}

bool IsAc3OrAac(const AudioFormat& format)
{
    return IsOneOf(format.wFormatTag, {wave_tag::kAc3, wave_tag::kRawAac, wave_tag::kHeAac});
}

// Null for more channels, or none.
const wchar_t* MonoOrStereo(const AudioFormat& format)
{
    if (format.nChannels == 1)
        return kMono;
    return format.nChannels == 2 ? kStereo : nullptr;
}

// Null when the channels do not fit.
const wchar_t* ModeBesideH264(const AudioFormat& format, bool settledByEncoder)
{
    // With `settledByEncoder` any channel count passes as STEREO. Otherwise 2 or 6 channels do, so
    // six-channel AC-3 is described as STEREO too, while one-channel AC-3 gives null.
    if (IsAc3OrAac(format))
        return settledByEncoder || IsOneOf(format.nChannels, {2, 6}) ? kStereo : nullptr;
    // Mono is refused for kMpeg but not for kMpegLayer3, which goes on to MonoOrStereo and gives
    // MONO.
    return format.wFormatTag == wave_tag::kMpeg && format.nChannels == 1 ? nullptr : MonoOrStereo(format);
}

bool SamplesFitBesideH264(const AudioFormat& format, bool settledByEncoder)
{
    if (IsOneOf(format.wFormatTag, {wave_tag::kMpeg, wave_tag::kMpegLayer3}))
        return format.wBitsPerSample <= kMostMpegBits && HasMpeg1Rate(format);
    // Formats that are neither MPEG, AC-3 nor AAC are judged by their rate alone; their sample
    // size is not tested.
    if (!IsAc3OrAac(format))
        return IsOneOf(format.nSamplesPerSec, {48000, 96000});

    const bool isAc3 = format.wFormatTag == wave_tag::kAc3;
    // Tested ahead of `settledByEncoder`, so the encoder's word waives the rate but not the sample
    // size: 24-bit AC-3 fails either way, while 24-bit AAC passes this step.
    if (isAc3 ? format.wBitsPerSample != 16 : !IsOneOf(format.wBitsPerSample, {16, 20, 24}))
        return false;
    if (settledByEncoder || format.nSamplesPerSec == 48000)
        return true;
    // Whole kilohertz as an integer, at any size; "44.1" and the like as a fraction.
    char rate[32];
    // %g turns to an exponent from a million up, so whole values go through %d instead: 96000
    // gives "96", and 44100 takes the other branch and gives "44.1".
    if (format.nSamplesPerSec % 1000 == 0)
        std::snprintf(rate, sizeof rate, "%d", static_cast<int>(format.nSamplesPerSec / 1000));
    else
        std::snprintf(rate, sizeof rate, "%g", format.nSamplesPerSec / 1000.0);
    TraceForced("\nVXDicWrt2: Incompatible audio input: should be 48KHz, not %sKHz", rate);
    return false;
}

const VDicomCodedConcept* LookUpConcept(const CLoader& library, int index)
{
    const std::optional<CodedConcept> code = GetCodedConcept(index);
    if (!code)
        return nullptr;
    // The result of the load is not looked at. A group that cannot be found afterwards gives null,
    // which makes WriteChannel fail.
    library.V_DicomLoadContextGroup(kAudioSourceGroup);
    const VDicomContextGroup* const group = library.V_DicomFindContextGroup(code->contextGroup);
    return group ? library.V_DicomFindCodedConcept(group, code->scheme, code->codeValue) : nullptr;
}

bool WriteChannel(const DataSet& dataSet, VDicomElement& channels, const AudioChannel& channel)
{
    VDicomElement* const item = dataSet.AppendItem(channels, vr::SQ);
    if (!item || !dataSet.Set(tag::ChannelIdentificationCode, channel.number, item) ||
        !dataSet.Set(tag::ChannelMode, channel.mode, item))
        return false;
    VDicomElement* const sources = dataSet.Insert(tag::ChannelSourceSequence, item);
    VDicomElement* const source = sources ? dataSet.AppendItem(*sources, vr::SQ) : nullptr;
    const VDicomCodedConcept* const code = LookUpConcept(dataSet.Library(), channel.conceptIndex);
    return source && code && WriteCodedConcept(dataSet, *source, *code);
}

} // namespace

std::optional<CodedConcept> GetCodedConcept(int index)
{
    // std::ssize is signed, so a negative `index` is not converted to a large unsigned value in
    // the comparison.
    if (index < 0 || index >= std::ssize(kAudioSourceCodes))
        return std::nullopt;
    return CodedConcept{kAudioSourceGroup, L"DCM", kAudioSourceCodes[index]};
}

bool WriteAudioChannelCodes(const DataSet& dataSet, std::span<const AudioChannel> channels)
{
    if (channels.empty())
        return false;
    dataSet.Remove(tag::MultiplexedAudioChannels);
    VDicomElement* const sequence = dataSet.Insert(tag::MultiplexedAudioChannels);
    // Dereferences `sequence`, so it may run only after the null test that comes first in the
    // condition below.
    const auto write = [&](const AudioChannel& channel) { return WriteChannel(dataSet, *sequence, channel); };
    if (sequence && std::ranges::all_of(channels, write))
        return true;
    // A failed channel can leave finished items and a half-filled one behind, so the sequence is
    // removed as a whole.
    dataSet.Remove(tag::MultiplexedAudioChannels);
    return false;
}

bool WriteCodedConcept(const DataSet& dataSet, VDicomElement& item, const VDicomCodedConcept& code)
{
    // A null text means that the concept lacks this part: it is skipped and counts as written.
    const auto write = [&](Tag tag, const wchar_t* text) { return !text || dataSet.Set(tag, text, &item); };
    if (!write(tag::CodeValue, code.codeValue) || !write(tag::CodeMeaning, code.codeMeaning) ||
        !write(tag::CodingSchemeDesignator, code.schemeDesignator) ||
        !write(tag::CodingSchemeVersion, code.schemeVersion))
        return false;
    if (!code.contextGroupVersion)
        return true;
    VDicomElement* const version = dataSet.Insert(tag::ContextGroupVersion, &item);
    return version && dataSet.Library().V_DicomSetDateTimeValue(dataSet.Handle(), version, code.contextGroupVersion, 1);
}

HRESULT DescribeMpeg2StreamAudio(const DataSet& dataSet, std::span<const AudioFormat> formats)
{
    std::vector<AudioChannel> channels;
    // `channels` is empty only for the first format, which makes that one the main channel: 48000
    // followed by 24000 passes, 24000 followed by 48000 is refused.
    for (const AudioFormat& format : formats) {
        // Only the main channel is held to MPEG-1's rates.
        const bool rateFits =
            HasMpeg1Rate(format) || (!channels.empty() && IsOneOf(format.nSamplesPerSec, {16000, 22050, 24000}));
        const wchar_t* const mode = MonoOrStereo(format);
        if (format.wBitsPerSample > kMostMpegBits || !rateFits || !mode)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // `conceptIndex` keeps its default of 0, so these channels get the first code of
        // kAudioSourceCodes.
        channels.push_back({std::int32_t(channels.size() + 1), mode});
    }
    // Without formats the list is empty, WriteAudioChannelCodes answers false, and the result is
    // E_FAIL.
    return WriteAudioChannelCodes(dataSet, channels) ? S_OK : E_FAIL;
}

HRESULT DescribeH264StreamAudio(const DataSet& dataSet, std::span<const AudioFormat> formats,
                                Compatibility compatibility, bool settledByEncoder)
{
    std::vector<AudioChannel> channels;
    for (const AudioFormat& format : formats) {
        const wchar_t* const mode = ModeBesideH264(format, settledByEncoder);
        // When mismatches are ignored, SamplesFitBesideH264 is not called, so it traces nothing,
        // and a null mode gets through to be stored as empty text below.
        if (compatibility != MPEG2DICOMCOMP_IGNORE && (!SamplesFitBesideH264(format, settledByEncoder) || !mode))
            return VXMM_E_DICOM_MPEG2_STREAM_INCOMPATIBLE;
        channels.push_back({std::int32_t(channels.size() + 1), mode ? mode : L""});
    }
    return WriteAudioChannelCodes(dataSet, channels) ? S_OK : E_FAIL;
}

} // namespace vorn
