/*
 * Turns frames into stored bytes with an encoder that MakeFrameEncoder picks from the input and
 * the mode. Packed YUV that has to become RGB gets a converter in front, which owns the picked
 * encoder and feeds it the converted frame. The stored span points into an encoder's own buffer or
 * into the input, so it must be used before the next frame. A JPEG encoder is begun while it is
 * made, so a refusal comes before any frame.
 */
#include "dicomwriter/compression/frame_encoder.h"

#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg2000/jpeg2000.h"
#include "dicomwriter/compression/front_end.h"
#include "dicomwriter/compression/jpeg_frame.h"
#include "dicomwriter/compression/pixel_conversion.h"
#include "dshow/hresult.h"

#include <algorithm>

namespace vorn {
namespace {

bool IsBottomUp(const BITMAPINFOHEADER& header)
{
    // Only RGB bitmaps give the height's sign a meaning; the FOURCC formats always start with the top row.
    return header.biCompression == BI_RGB && header.biHeight > 0;
}

// Native DICOM pixels start with the top row, and with red. The library removes the rows' padding.
class NativeEncoder : public FrameEncoder {
public:
    explicit NativeEncoder(const BITMAPINFOHEADER& header) : m_header(header) {}

    HRESULT CompressFrame(ByteSpan input, ByteSpan& stored) override
    {
        // Cuts off whatever follows the bitmap; the input must hold at least ImageSize bytes.
        // Top-down frames without colour are answered with this part of the input, uncopied.
        stored = input.first(ImageSize(m_header));
        const bool colour = m_header.biBitCount == 24;
        if (!colour && !IsBottomUp(m_header))
            return S_OK;

        m_frame.resize(stored.size());
        const std::size_t stride = RowStride(m_header);
        const int height = std::abs(m_header.biHeight);
        for (int y = 0; y < height; ++y) {
            // For a bottom-up frame of 640 x 480 in 24 bits, y = 0 reads the last row in memory,
            // at 479 * 1920 = 919680.
            const std::uint8_t* row = &input[(IsBottomUp(m_header) ? height - 1 - y : y) * stride];
            if (colour)
                SwapRedAndBlue(row, &m_frame[y * stride], m_header.biWidth);
            else
                std::copy_n(row, stride, &m_frame[y * stride]);
        }
        stored = m_frame;
        return S_OK;
    }

private:
    BITMAPINFOHEADER m_header;
    std::vector<std::uint8_t> m_frame;
};

// Motion JPEG leaves out the Huffman tables that it takes for granted; a DICOM frame has to be complete (PS3.5 8.2.1).
class JpegPassThrough : public FrameEncoder {
public:
    HRESULT CompressFrame(ByteSpan input, ByteSpan& stored) override
    {
        stored = input;
        const std::optional<JpegFrame> frame = InspectJpegFrame(input);
        // A frame that InspectJpegFrame cannot read is stored unchanged, like one that has its
        // tables.
        if (frame && !frame->hasHuffmanTables) {
            const ByteSpan tables = jpeg::JpegStandardHuffmanSegment();
            m_frame.assign(input.begin(), input.end());
            // The tables have to come before the scan that is decoded with them.
            m_frame.insert(m_frame.begin() + std::ptrdiff_t(frame->scanOffset), tables.begin(), tables.end());
            stored = m_frame;
        }
        return S_OK;
    }

private:
    std::vector<std::uint8_t> m_frame;
};

// Runs the front end for one input format. It keeps a reference to the loader, which must outlive
// it, and Begin must succeed before the first frame because it fills m_output.
class JpegEncoder : public FrameEncoder {
public:
    JpegEncoder(const CLoader& loader, BitmapFormat input) : m_loader(loader), m_input(std::move(input)) {}

    HRESULT Begin(MQZRCodecSettings& codec, bool lossless)
    {
        // The front end works on a copy of the settings, which goes back only on success; a
        // refusal leaves the caller's as they were.
        m_context.settings = codec;
        // The front end's ICERR codes are negative on failure, so the HRESULT test catches them
        // too.
        RETURN_IF_FAILED(CompressGetFormat(m_context, &m_input, &m_output));
        RETURN_IF_FAILED(CompressBegin(m_context, m_input, m_output, lossless));
        codec = m_context.settings;
        return S_OK;
    }

    HRESULT CompressFrame(ByteSpan input, ByteSpan& stored) override
    {
        return Compress(m_loader, m_context, m_input, m_output, input.data(), m_buffer, stored);
    }

    // Fails when the run was never begun or has already been ended.
    HRESULT End() override { return CompressEnd(m_context); }

private:
    const CLoader& m_loader;
    BitmapFormat m_input;
    BitmapFormat m_output;
    CodecContext m_context;
    std::vector<std::uint8_t> m_buffer;
};

// Fills one request from the header and uses it for every frame. Frames differ only in their
// pixels.
class Jpeg2000Encoder : public FrameEncoder {
public:
    Jpeg2000Encoder(const BITMAPINFOHEADER& header, bool lossless, std::int32_t ratio)
        : m_topDownBitmap(header.biCompression == BI_RGB && !IsBottomUp(header))
    {
        m_request.Lossless = lossless;
        m_request.ColourTransform = true;
        m_request.Stride = static_cast<std::int32_t>(RowStride(header));
        m_request.BitsPerPixel = header.biBitCount;
        m_request.Width = header.biWidth;
        m_request.Height = std::abs(header.biHeight);
        // ByteTarget reads the depth, width and height from the request, so these are set first;
        // the capacity is worked out last, from the finished request.
        m_request.Length = lossless ? kNoByteTarget : ByteTarget(ratio);
        m_request.Capacity = j2k::J2KSafeCapacity(m_request);
    }

    HRESULT CompressFrame(ByteSpan input, ByteSpan& stored) override
    {
        m_buffer.resize(m_request.Capacity);
        // Length goes in as the target and comes back as the size written. Without a fresh copy,
        // one frame's size would become the next one's target.
        j2k::J2KImageDesc request = m_request;
        // The encoder reads a bitmap from the bottom, and override rows from the top.
        const int result = m_topDownBitmap ? j2k::J2KCompressImage(input.data(), m_buffer.data(), &request,
                                                                   input.data(), request.Height)
                                           : j2k::J2KCompressImage(input.data(), m_buffer.data(), &request);
        switch (result) {
        case j2k::kSuccess:
            stored = std::span(m_buffer).first(request.Length);
            return S_OK;
        case j2k::kOutOfMemory:
            return E_OUTOFMEMORY;
        case j2k::kNullPointer:
            return E_POINTER;
        case kModuleMissing:
            return VXMM_E_DICOM_MODULE_MISSING;
        default:
            return E_FAIL;
        }
    }

private:
    static constexpr std::int32_t kNoByteTarget = 0x0FFF'FFFF;
    static constexpr double kSmallestByteTarget = 200;
    static constexpr int kModuleMissing = -1485;

    std::int32_t ByteTarget(std::int32_t ratio) const
    {
        // The 64-bit product does not overflow where 32 bits would, as with 10000 x 10000 pixels
        // of 24 bits.
        const auto bits = static_cast<float>(std::int64_t{m_request.BitsPerPixel} * m_request.Width * m_request.Height);
        // A frame of 640 x 480 in 24 bits has 7372800 bits; ratio 10 gives 7372800 / 80 = 92160
        // bytes. A grey one of 64 x 64 at ratio 50 would get 81 and is raised to 200.
        return static_cast<std::int32_t>(std::clamp<double>(bits / (ratio * 8.0), kSmallestByteTarget, MAXLONG));
    }

    // Also true for converted YUV, since ConvertedHeader makes the height negative.
    bool m_topDownBitmap;
    j2k::J2KImageDesc m_request;
    std::vector<std::uint8_t> m_buffer;
};

// The top-down RGB bitmap that packed YUV becomes.
BITMAPINFOHEADER ConvertedHeader(BITMAPINFOHEADER header)
{
    header.biCompression = BI_RGB;
    header.biBitCount = 24;
    header.biHeight = -std::abs(header.biHeight);
    return header;
}

// Stands in front of another encoder, which must have been made for the converted header and not
// for the source's.
class YuvConverter : public FrameEncoder {
public:
    YuvConverter(const BITMAPINFOHEADER& header, std::unique_ptr<FrameEncoder> next)
        : m_header(header), m_next(std::move(next))
    {}

    HRESULT CompressFrame(ByteSpan input, ByteSpan& stored) override
    {
        const BITMAPINFOHEADER rgb = ConvertedHeader(m_header);
        m_frame.resize(ImageSize(rgb));
        const auto convert = m_header.biCompression == kYuy2 ? YUY2ToRGB24 : UYVYToRGB24;
        // The height is negative in the converted header, so the minus sign gives the count of
        // rows: -480 becomes 480.
        convert(input.data(), m_frame.data(), rgb.biWidth, -rgb.biHeight, RowStride(m_header), RowStride(rgb), true);
        return m_next->CompressFrame(m_frame, stored);
    }

    // Has to be passed on, or the run of a JPEG encoder behind the converter would never be ended.
    HRESULT End() override { return m_next->End(); }

private:
    BITMAPINFOHEADER m_header;
    std::unique_ptr<FrameEncoder> m_next;
    std::vector<std::uint8_t> m_frame;
};

} // namespace

HRESULT MakeFrameEncoder(const CLoader& loader, const VideoFormat& video, CompressionMode mode,
                         MQZRCodecSettings& codec, std::unique_ptr<FrameEncoder>& encoder)
{
    // Must see the same format from which the mode was chosen, and is settled before Begin may
    // change the settings.
    const bool convertsYuv = ConvertsYuv(video, codec);
    const BITMAPINFOHEADER header = convertsYuv ? ConvertedHeader(video.header) : video.header;

    // Tested before the mode, because compressed input also has a JPEG mode but must not be
    // encoded again.
    if (video.IsCompressed()) {
        encoder = std::make_unique<JpegPassThrough>();
    } else if (mode == CompressionMode::Jpeg || mode == CompressionMode::LosslessJpeg) {
        auto jpeg = std::make_unique<JpegEncoder>(
            loader, BitmapFormat{.header = header, .jpegInfo = {}, .colours = video.colours});
        RETURN_IF_FAILED(jpeg->Begin(codec, mode == CompressionMode::LosslessJpeg));
        encoder = std::move(jpeg);
    } else if (mode == CompressionMode::Jpeg2000 || mode == CompressionMode::LosslessJpeg2000) {
        // The quality setting serves as the compression ratio here, and is not used when lossless.
        encoder = std::make_unique<Jpeg2000Encoder>(header, mode == CompressionMode::LosslessJpeg2000, codec.QFactor);
    } else {
        encoder = std::make_unique<NativeEncoder>(header);
    }

    // The converter gets the source's header, while the encoder that it takes over was made with
    // the converted one.
    if (convertsYuv)
        encoder = std::make_unique<YuvConverter>(video.header, std::move(encoder));
    return S_OK;
}

} // namespace vorn
