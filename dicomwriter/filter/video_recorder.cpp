/*
 * Turns each video sample into one frame of the data set's pixel data, through an encoder made for
 * the run. StartStreaming has to come first, as it sets the mode and makes the encoder that Write
 * and Finish use. Begin then describes the data set, Write encodes and inserts the frames, and
 * Finish completes the attributes that depend on all of them. A null m_pixelData makes Write
 * describe the data set again before it stores anything.
 */
#include "dicomwriter/filter/video_recorder.h"

#include "dicomwriter/binder/library_result.h"
#include "dicomwriter/compression/jpeg_frame.h"
#include "dicomwriter/dataset/build_data_set.h"
#include "dicomwriter/dataset/default_attributes.h"
#include "dicomwriter/filter/reports.h"
#include "dshow/hresult.h"
#include "trace/trace.h"

#include <vfwmsgs.h>

namespace vorn {

// The sample format is read from m_video, which must therefore stay declared before m_samples.
VideoRecorder::VideoRecorder(const RunContext& run, VideoFormat video)
    : m_run(run), m_video(std::move(video)), m_samples(SampleFormat::Of(m_video))
{}

HRESULT VideoRecorder::StartStreaming(MQZRCodecSettings& codec)
{
    m_mode = ChooseCompressionMode(m_video, codec);
    const bool jpeg2000 = m_mode == CompressionMode::Jpeg2000 || m_mode == CompressionMode::LosslessJpeg2000;
    RETURN_IF_FAILED(MakeFrameEncoder(Target().Library(), m_video, m_mode, codec, m_encoder));
    TraceFormat("\n- CDICOMWrt.StartStreaming (%d)", jpeg2000 ? 2 : 3);
    return S_OK;
}

HRESULT VideoRecorder::Begin()
{
    // A data set that the application has locked is left alone until its first frame.
    const bool built = m_run.dataSet.IsExternal()
                           ? SUCCEEDED(m_run.dataSet.UnlessLocked([this] { return Describe(); }))
                           : BuildDataSet(Target(), m_run.settings, m_run.identifiers) && SUCCEEDED(Describe());
    if (!built)
        TraceFormat("Load DICOM DS failed");
    return built ? S_OK : E_FAIL;
}

HRESULT VideoRecorder::Write(ByteSpan bytes, REFERENCE_TIME duration)
{
    // The first duration that gives a frame time other than 0 is kept. Finish writes it to the
    // data set, since Describe may have run before it was known.
    if (m_video.frameMilliseconds == 0 && duration > 0)
        m_video.frameMilliseconds = duration / kUnitsPerMillisecond;

    if (!m_video.IsCompressed() && bytes.size() < ImageSize(m_video.header))
        return VFW_E_BUFFER_UNDERFLOW;
    // The description can change only before the first stored frame, since a new one replaces the
    // pixel data and sets the number of frames back to 0.
    if (m_video.IsCompressed() && m_frames == 0)
        BelieveJpegHeaders(bytes);
    if (!m_pixelData)
        RETURN_IF_FAILED(Describe());

    ByteSpan frame;
    RETURN_IF_FAILED(m_encoder->CompressFrame(bytes, frame));
    return InsertFrame(frame);
}

HRESULT VideoRecorder::Finish()
{
    const DataSet dataSet = Target();
    const bool timed = SetFrameTime(dataSet, m_video.frameMilliseconds);
    // A failure to end the compressor is shown to the user but does not change the result.
    if (FAILED(m_encoder->End()))
        ShowError(L"Error stopping the compression");
    // What the application says of frames stored without loss may come from their source, and is its own to say.
    const std::uint64_t frameBytes =
        std::uint64_t(m_video.Width()) * m_video.Height() * m_samples.samplesPerPixel * (m_samples.bitsAllocated / 8);
    const wchar_t* method = LossyMethodOf(m_mode);
    // At 640 x 480 with three 8-bit samples a frame counts 921,600 bytes, so ten frames are
    // described as 9,216,000 bytes against those stored. Without frames there is nothing to
    // compare.
    const bool described = m_frames == 0 || (m_run.dataSet.IsExternal() && !method) ||
                           DescribeLossyCompression(dataSet, method, frameBytes * m_frames, m_storedBytes);
    return timed && described ? S_OK : E_FAIL;
}

// Says in the data set what this run stores, and makes room for it.
HRESULT VideoRecorder::Describe()
{
    const DataSet dataSet = Target();
    SetCaptureTime(dataSet);
    const bool ownClass = !m_run.dataSet.IsExternal() && m_run.settings.templateFileName.empty() &&
                          m_run.settings.dicomClass == DICOMCLASS::DEFAULT;
    // The chain stops at the first failure and then leaves m_pixelData null, from which the result
    // is read.
    if (SetFrameTime(dataSet, m_video.frameMilliseconds) &&
        (!ownClass || ChooseMultiFrameClass(dataSet, m_video, m_samples)) &&
        m_run.identifiers.FillMissingUids(dataSet) && UpdateImagePixelModule(dataSet, m_video, m_samples, m_mode) &&
        dataSet.Set(tag::NumberOfFrames, 0))
        m_pixelData = dataSet.ReplacePixelData(m_samples.bitsAllocated > 8 ? vr::OW : vr::OB);
    return m_pixelData ? S_OK : E_FAIL;
}

// The media type of compressed video says little, and that unreliably; the first frame knows what it holds.
void VideoRecorder::BelieveJpegHeaders(ByteSpan bytes)
{
    const std::optional<JpegFrame> frame = InspectJpegFrame(bytes);
    if (!frame)
        return;
    // A precision of 12 gives 16 bits allocated, 12 stored and 11 as the high bit.
    const SampleFormat samples{frame->components, frame->precision > 8 ? 16 : 8, frame->precision,
                               frame->precision - 1};
    const CompressionMode mode = frame->lossless ? CompressionMode::LosslessJpeg : CompressionMode::Jpeg;
    if (samples != m_samples || mode != m_mode) {
        m_samples = samples;
        m_mode = mode;
        m_pixelData = nullptr;
    }
}

HRESULT VideoRecorder::InsertFrame(ByteSpan frame)
{
    const DataSet dataSet = Target();
    if (m_mode == CompressionMode::Uncompressed) {
        RETURN_IF_FAILED(LibraryResult([&] {
            return dataSet.Library().V_DicomInsertUncompressedFrame(dataSet.Handle(), m_pixelData, frame.data(),
                                                                    static_cast<std::uint32_t>(frame.size()),
                                                                    m_frames) != 0;
        }));
    } else {
        RETURN_IF_FAILED(InsertFragment(frame));
    }
    m_storedBytes += frame.size();
    // Until here m_frames was this frame's index, counted from 0. It rises only once the frame is
    // in, so a failed insertion leaves it unchanged.
    return LibraryResult([&] { return dataSet.Set(tag::NumberOfFrames, ++m_frames); });
}

HRESULT VideoRecorder::InsertFragment(ByteSpan frame)
{
    const DataSet dataSet = Target();
    const CLoader& library = dataSet.Library();

    // The first item is the offset table, which the save fills in.
    RETURN_IF_FAILED(LibraryResult([&] {
        return library.V_DicomGetChildElement(dataSet.Handle(), m_pixelData, 1) ||
               dataSet.AppendItem(*m_pixelData, vr::UL);
    }));

    // Each frame becomes one item of its own, so with the offset table in front three frames make
    // four items.
    VDicomElement* item = dataSet.AppendItem(*m_pixelData, vr::OB);
    const HRESULT stored = LibraryResult([&] { return item && dataSet.SetValue(*item, frame); });
    if (FAILED(stored))
        library.V_DicomDeleteElement(dataSet.Handle(), item);
    return stored;
}

} // namespace vorn
