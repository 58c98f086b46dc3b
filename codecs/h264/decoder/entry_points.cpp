/*
 * Implements the library's calls around picture decoding: starting and stopping, sorting non-slice
 * units, handing out frames, and searching raw bytes for units. Parameter sets go into the
 * decoder's tables, and finished frames wait in the picture buffer's output queue until
 * V264_OutputNextFrame takes them. To keep the last frames, call V264_EndDecoder, empty the queue,
 * and only then call V264_StopDecoder, which discards it.
 */
#include "codecs/h264/decoder.h"

#include "codecs/h264/bitstream/start_codes.h"
#include "codecs/h264/decoder/decoder_object.h"
#include "codecs/h264/decoder/partition_headers.h"
#include "codecs/h264/decoder/picture_decoding.h"
#include "codecs/h264/dpb/output.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

// Masks out the two nal_ref_idc bits, so 0x67 and 0x27 both give 7, a sequence parameter set. A
// set forbidden bit survives the mask and prevents a match.
constexpr int kNaluHeaderMask = 0x9F; // forbidden bit and type
constexpr std::uint32_t kSpsMissing = 2;
constexpr std::uint32_t kSpsUnterminated = 7;

int ProcessPPS(H264DecoderObject& decoder, const NALU& nalu)
{
    const PartitionPtr partition(AllocPartition(1));
    if (!partition)
        return kOutOfMemory;
    return Guarded([&] {
        Bitstream& bits = *partition[0].bitstream;
        bits.Load(nalu);
        PPS pps;
        InterpretPPS(bits, pps);
        // Only the table entry is replaced. active_pps is an object of its own, so the set in use
        // does not change here.
        decoder.pps_table[pps.pic_parameter_set_id] = std::move(pps);
        return kOk;
    });
}

} // namespace

int V264_StartDecoder(H264DecoderObject* pDec)
{
    TraceFormat("\nD264Ede.V264_StartDecoder() ");
    pDec->started = true;
    // A stopped decoder keeps its active parameter sets, and a stream that activates the same ones would find no
    // buffers made for them: a start forgets them, so that a restarted decoder builds everything at its first slice
    // as a new one does. The parameter-set tables themselves stay.
    pDec->active_sps.reset();
    // The active sets, geometry, order count state and last reference are cleared together, since
    // the later ones were derived under the old sets.
    pDec->active_pps.reset();
    pDec->geometry = ImageGeometry{};
    pDec->poc_state = PocState{};
    pDec->prev_ref_frame_num = 0;
    pDec->last_reference.reset();
    pDec->currentSlice = Slice{};
    // Partitions B and C have their own readers, for callers that decode partitioned slices.
    pDec->currentSlice.partArr = PartitionPtr(AllocPartition(kMaxPartitions), {kMaxPartitions});
    if (!pDec->currentSlice.partArr)
        return kOutOfMemory;
    pDec->current = PictureUnderWay{};
    pDec->picture_count = 0;
    pDec->frameInfo.codingType = kCodingTypeI;
    return kOk;
}

int V264_ProcessNalu(H264DecoderObject* pDec, const NALU& nalu)
{
    switch (nalu.nal_unit_type) {
    case NALU_TYPE_DPA: {
        // The header is read for what it tells; the slice itself cannot be decoded without its other partitions.
        PartitionAHeader partition;
        // The result is ignored because the unit is refused either way; the header lands in a
        // local that is then dropped.
        read_slice_header(pDec, nalu, partition);
    }
        [[fallthrough]];
    case NALU_TYPE_DPB:
    case NALU_TYPE_DPC:
        TraceFormat("\n h264 error: this is a multi-partition streams..disabel USE_ONE_PARTITION ");
        return kRefused;
    case NALU_TYPE_SEI:
        return kOk;
    case NALU_TYPE_SPS:
    case NALU_TYPE_SUBSET_SPS:
        return ProcessSPS(pDec, nalu, nullptr);
    case NALU_TYPE_PPS:
        return ProcessPPS(*pDec, nalu);
    case NALU_TYPE_AUD:
        TraceFormat("\n Found 'Access Unit Delimiter' NAL unit, len %d, ignored\n", nalu.len);
        return kOk;
    case NALU_TYPE_EOSEQ:
        TraceFormat("\n Found 'End of Sequence' NAL unit, len %d, ignored\n", nalu.len);
        return kOk;
    case NALU_TYPE_EOSTREAM:
        TraceFormat("\n Found 'End of Stream' NAL unit, len %d, ignored\n", nalu.len);
        return kOk;
    case NALU_TYPE_FILL:
        TraceFormat("\n Found NALU_TYPE_FILL, len %d\n", nalu.len);
        TraceFormat("\n Skipping these filling bits, proceeding w/ next NALU\n");
        return kOk;
    default:
        // Unhandled types return kOk, so a caller that stops on errors carries on with the next
        // unit.
        TraceFormat("\n Found NALU type %d, len %d undefined, ignore NALU, moving on\n", nalu.nal_unit_type, nalu.len);
        return kOk;
    }
}

int V264_OutputNextFrame(H264DecoderObject* pDec, H264OutputDescriptor* descriptor)
{
    // Kept even when no frame is delivered, because ProcessSPS may later take the picture size
    // from it. The pointer is stored, not the contents, so the descriptor must outlive its use or
    // be replaced by another call.
    pDec->descriptor = descriptor;
    auto& queue = pDec->dpb.output_queue;
    // Without a descriptor there is nowhere to deliver to: the frame waits for the next call.
    if (queue.empty() || !descriptor)
        return 0;
    // The frame leaves the queue before it is written, so one whose writing fails is not offered
    // again.
    const PicturePtr picture = std::move(queue.front());
    queue.pop_front();
    static constexpr const char* kTypeNames[] = {"P", "B", "I", "SP", "SI"};
    // The range check keeps an unexpected slice type from indexing past the five names; it is
    // traced as "?".
    TraceFormat(" ... o/p frame %4d  poc %4d %s ", picture->frame_num, picture->poc,
                picture->slice_type >= 0 && picture->slice_type < 5 ? kTypeNames[picture->slice_type] : "?");
    return write_out_picture(*picture, *descriptor);
}

void V264_GetOutputPicture(H264DecoderObject* pDec, H264FrameInfo** status, const H264FrameInfo** picture)
{
    // Points into the decoder itself, so what the caller writes there reaches the pictures started
    // afterwards.
    if (status)
        *status = &pDec->frameInfo;
    // Points into the frame at the head of the queue, or is null when none waits. Read it before
    // V264_OutputNextFrame removes that frame.
    if (picture)
        *picture = pDec->dpb.output_queue.empty() ? nullptr : &pDec->dpb.output_queue.front()->frameInfo;
}

bool PeekOutputFrame(const H264DecoderObject* pDec, OutputFrameGeometry* geometry)
{
    // On false the geometry is left untouched; on true the frame stays queued.
    if (pDec->dpb.output_queue.empty())
        return false;
    const StorablePicture& picture = *pDec->dpb.output_queue.front();
    *geometry = {picture.size_x,
                 picture.size_y,
                 static_cast<int>(picture.crop.left),
                 static_cast<int>(picture.crop.top),
                 static_cast<int>(picture.crop.width),
                 static_cast<int>(picture.crop.height)};
    return true;
}

std::uint32_t V264_GetStatusFlags(const H264DecoderObject* pDec)
{
    std::uint32_t flags = 0;
    // The first two bits look at set 0 alone, so a stream that uses other ids leaves them clear.
    // With both sets at id 0, both active and a picture partly decoded, the result is 1 + 2 + 4 +
    // 8 + 16 = 31.
    flags |= pDec->sps_table[0].Valid ? 1u : 0u;
    flags |= pDec->pps_table[0].Valid ? 2u : 0u;
    flags |= pDec->active_sps ? 4u : 0u;
    flags |= pDec->active_pps ? 8u : 0u;
    flags |= pDec->current.current_picture && pDec->current.num_dec_mb != 0 ? 16u : 0u;
    return flags;
}

int V264_SetFrameFlags(H264DecoderObject* pDec, int skip, int noCopy)
{
    std::uint32_t& flags = pDec->frameInfo.frameFlags;
    // Both bits are cleared before being set again, so a zero argument turns its flag off while
    // the other bits of the word survive.
    flags = (flags & ~(kFrameSkipped | kFrameNoCopy)) | (skip ? kFrameSkipped : 0u) | (noCopy ? kFrameNoCopy : 0u);
    return kOk;
}

int V264_EndDecoder(H264DecoderObject* pDec)
{
    TraceFormat("\nD264Ede.V264_EndDecoder()");
    // The picture under way must be finished before the flush, or it would miss it. The result is
    // ignored so that the flush still runs when finishing fails.
    Guarded([&] {
        finish_picture(*pDec);
        return kOk;
    });
    flush_picture_buffer(pDec->dpb);
    return kOk;
}

int V264_StopDecoder(H264DecoderObject* pDec)
{
    TraceFormat("\nD264Ede.V264_StopDecoder()");
    pDec->current = PictureUnderWay{};
    pDec->currentSlice = Slice{};
    // The output queue lives in this buffer, so frames not yet fetched are lost here.
    pDec->dpb = DecodedPictureBuffer{};
    pDec->mb_data = {};
    pDec->slice_groups = SliceGroupMap{};
    ercFree(pDec, pDec->concealment.errorVar.get());
    pDec->started = false;
    return kOk;
}

int V264_SliceStartsPicture(Bitstream& bits, const std::uint8_t* payload, int length)
{
    return Guarded([&] {
        // The payload must begin after the unit's header byte, as first_mb_in_slice is the first
        // element read. A leading 1 bit codes 0 and starts a picture; the bits 010 code 1 and do
        // not.
        bits.Load(payload, length);
        // A payload without a single set bit holds no first_mb_in_slice, so it starts nothing.
        const std::uint32_t first_mb_in_slice = ue_v(bits);
        return first_mb_in_slice == 0 && !bits.Overrun() ? 1 : 0;
    });
}

// Returns the unit's header byte rather than the prefix, so the result can be passed back in to
// search for the following unit.
const std::uint8_t* FindNextStartCode(const std::uint8_t* buffer, int length)
{
    // The unit's header and one byte more follow the prefix.
    constexpr int kPlacesMissing = kStartCodePrefixSize + 1;
    if (length <= kPlacesMissing)
        return nullptr;
    const std::uint8_t* const prefix = FindStartCodePrefix(buffer, std::size_t(length - kPlacesMissing));
    return prefix ? prefix + kStartCodePrefixSize : nullptr;
}

const std::uint8_t* FindTrailingStartCodePrefix(const std::uint8_t* buffer, int length)
{
    // A negative length would turn into a huge size_t, so it is raised to zero first.
    return FindTrailingPrefix(buffer, std::size_t(std::max(length, 0)));
}

// Finds the first sequence parameter set and parses it in a temporary decoder, which has no
// descriptor to override the size. Returns 0 on success; a set that cannot be parsed gives the
// same code as none at all.
std::uint32_t V264_GetSpsInfoFromBuffer(H264StreamInfo* info, const std::uint8_t* buffer, int length)
{
    const std::uint8_t* const end = buffer + length;
    const std::uint8_t* unit = FindNextStartCode(buffer, length);
    while (unit && (unit[0] & kNaluHeaderMask) != NALU_TYPE_SPS)
        unit = FindNextStartCode(unit, static_cast<int>(end - unit));
    if (!unit)
        return kSpsMissing;
    // The set's end is known only from the next start code, so a set that ends the buffer is
    // reported as unterminated.
    const std::uint8_t* next = FindNextStartCode(unit, static_cast<int>(end - unit));
    if (!next)
        return kSpsUnterminated;
    // next lies past the 3-byte prefix, which is taken off; one zero before it, as in a 4-byte
    // start code, goes too. With unit at 4 and next at 20 the length is 13, or 12 if the last byte
    // is zero.
    int unitLength = static_cast<int>(next - unit) - 3;
    if (unitLength > 0 && unit[unitLength - 1] == 0)
        --unitLength;
    NaluPtr nalu(AllocNALU(unitLength));
    DecoderPtr decoder(V264_CreateDecoderObject());
    if (!nalu || !decoder)
        return kSpsOutOfMemory;
    if (!FillNALU(*nalu, unit, unitLength))
        return kSpsMissing;
    // Emulation prevention bytes must go before parsing, or they would be read as part of the
    // set's fields.
    NALUtoRBSP(*nalu);
    return ProcessSPS(decoder.get(), *nalu, info) == kOk ? 0 : kSpsMissing;
}

} // namespace vorn::h264
