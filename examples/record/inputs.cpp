#include "examples/record/inputs.h"

#include "dshow/enumerators.h"
#include "dshow/pin_queries.h"
#include "dshow/video_format.h"
#include "examples/record/console.h"
#include "examples/record/push_source.h"
#include "examples/record/test_picture.h"

#include <fcntl.h>
#include <io.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace record {
namespace {

using vorn::CMediaType;
using vorn::ComPtr;

constexpr double kUnitsPerSecond = 1e7;

std::string FramesText(std::int64_t frames, const BITMAPINFOHEADER& header)
{
    return std::to_string(frames) + (frames == 1 ? " frame of " : " frames of ") + std::to_string(header.biWidth) +
           " x " + std::to_string(vorn::AbsoluteHeight(header));
}

// Frames of 24 bits, or of 8 with a palette.
Input AddFrameSource(IGraphBuilder& graph, BITMAPINFOHEADER header, std::span<const RGBQUAD> palette, double rate,
                     PushSource::Producer producer)
{
    header.biSizeImage = (header.biWidth * header.biBitCount + 31) / 32 * 4 * vorn::AbsoluteHeight(header);
    VIDEOINFOHEADER info{};
    info.AvgTimePerFrame = std::llround(kUnitsPerSecond / rate);
    info.bmiHeader = header;

    CMediaType type(MEDIATYPE_Video, palette.empty() ? MEDIASUBTYPE_RGB24 : MEDIASUBTYPE_RGB8);
    type.SetFormatType(FORMAT_VideoInfo);
    type.SetSampleSize(header.biSizeImage);
    if (!type.AllocFormatBuffer(sizeof info + palette.size_bytes()))
        throw std::bad_alloc();
    *vorn::FormatAs<VIDEOINFOHEADER>(type) = info;
    std::ranges::copy(palette, reinterpret_cast<RGBQUAD*>(type.pbFormat + sizeof info));

    const auto source = vorn::MakeCom<PushSource>(type, info.AvgTimePerFrame, std::move(producer));
    Check(graph.AddFilter(source.Get(), L"Frames"), "Cannot add the source");
    return {source->GetPin(0), [=] { return FramesText(source->Samples(), header); }};
}

Input AddTestPicture(IGraphBuilder& graph, const Options& options)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kTestPictureWidth;
    header.biHeight = kTestPictureHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    return AddFrameSource(graph, header, {}, options.rate, [=](size_t index, std::span<BYTE> frame) -> size_t {
        if (std::cmp_equal(index, options.frames))
            return 0;
        DrawTestPicture(static_cast<double>(index) / options.rate,
                        {reinterpret_cast<RGBTRIPLE*>(frame.data()), frame.size() / sizeof(RGBTRIPLE)});
        return frame.size();
    });
}

// What a BMP file holds before its pixels.
struct BmpHeaders {
    BITMAPINFOHEADER info;
    std::vector<RGBQUAD> palette;
};

template <class T>
bool ReadPiped(T* items, size_t count = 1)
{
    return std::fread(items, sizeof(T), count, stdin) == count;
}

std::optional<BmpHeaders> ReadBmpHeaders()
{
    constexpr LONG kMaxSide = 16384;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    if (!ReadPiped(&file) || !ReadPiped(&info) || info.biSize != sizeof info || info.biCompression != BI_RGB)
        return std::nullopt;
    if (info.biWidth <= 0 || info.biWidth > kMaxSide || vorn::AbsoluteHeight(info) > kMaxSide)
        return std::nullopt;

    std::vector<RGBQUAD> palette(info.biBitCount == 8 ? 256 : 0);
    const bool pixelsFollow = file.bfOffBits == sizeof file + sizeof info + palette.size() * sizeof(RGBQUAD);
    if ((info.biBitCount != 8 && info.biBitCount != 24) || !pixelsFollow || !ReadPiped(palette.data(), palette.size()))
        return std::nullopt;
    return BmpHeaders{info, palette};
}

// A pipe needs no file in between, however long the video.
Input AddPipedFrames(IGraphBuilder& graph, double rate)
{
    _setmode(_fileno(stdin), _O_BINARY);
    const std::optional first = ReadBmpHeaders();
    if (!first)
        throw std::runtime_error("The standard input holds no BMP frame of 8 or 24 bits");

    const auto readFrame = [info = first->info](size_t index, std::span<BYTE> frame) -> std::optional<size_t> {
        if (index > 0) {
            if (std::ungetc(std::getc(stdin), stdin) == EOF)
                return 0;
            const std::optional next = ReadBmpHeaders();
            if (!next || std::memcmp(&next->info, &info, sizeof info) != 0)
                return std::nullopt;
        }
        return ReadPiped(frame.data(), frame.size()) ? std::optional(frame.size()) : std::nullopt;
    };
    return AddFrameSource(graph, first->info, first->palette, rate, readFrame);
}

// The writer takes a stream as a multiplexer delivers it: pushed, in pieces of any size.
Input AddStream(IGraphBuilder& graph, const std::filesystem::path& path, REFGUID subtype)
{
    constexpr ULONG kPieceSize = 256 * 1024;
    const auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!*file)
        throw std::runtime_error("Cannot open " + Utf8(path));

    CMediaType type(MEDIATYPE_Stream, subtype);
    type.SetSampleSize(kPieceSize);
    const auto source = vorn::MakeCom<PushSource>(type, 0, [file](size_t, std::span<BYTE> piece) {
        file->read(reinterpret_cast<char*>(piece.data()), std::ssize(piece));
        return file->bad() ? std::nullopt : std::optional<size_t>(file->gcount());
    });
    Check(graph.AddFilter(source.Get(), L"Stream"), "Cannot add the source");
    return {source->GetPin(0), [=] { return SizeText(source->Bytes()) + " of stream"; }};
}

ComPtr<IPin> FindOutput(IBaseFilter& filter, REFGUID majorType)
{
    for (const ComPtr<IPin>& pin : vorn::PinsOf(filter)) {
        const std::vector types = vorn::MediaTypesOf(*pin);
        if (!vorn::IsInputPin(*pin) && !types.empty() && types.front().majortype == majorType)
            return pin;
    }
    throw std::runtime_error("The system finds no video that it can read in the file");
}

// The writer's position is the time of the last frame that it has taken, and at the end the length of the video.
std::string AviProgress(IPin& output)
{
    CMediaType type;
    output.ConnectionMediaType(&type);
    const std::optional video = vorn::GetVideoFormatParts(type);
    const auto seeking = vorn::FilterOf(*vorn::PeerOf(output)).As<IMediaSeeking>();
    LONGLONG position = 0;
    if (!video || video->frameTime <= 0 || !seeking || FAILED(seeking->GetCurrentPosition(&position)))
        return "video";
    return FramesText((position + video->frameTime / 2) / video->frameTime, *video->header);
}

Input AddAvi(IGraphBuilder& graph, const std::filesystem::path& path)
{
    ComPtr<IBaseFilter> file;
    ComPtr<IBaseFilter> splitter;
    Check(graph.AddSourceFilter(path.c_str(), L"File", &file), "Cannot open " + Utf8(path));
    Check(splitter.Create(CLSID_AviSplitter), "Cannot create the AVI splitter");
    Check(graph.AddFilter(splitter.Get(), L"Splitter"), "Cannot add the AVI splitter");
    Check(graph.ConnectDirect(FindOutput(*file, MEDIATYPE_Stream).Get(), vorn::PinsOf(*splitter).at(0).Get(), nullptr),
          "Cannot read " + Utf8(path) + " as an AVI file");

    const ComPtr<IPin> video = FindOutput(*splitter, MEDIATYPE_Video);
    return {video, [=] { return AviProgress(*video); }};
}

} // namespace

Input AddInput(IGraphBuilder& graph, const Options& options)
{
    if (!options.input)
        return AddTestPicture(graph, options);
    if (options.input == L"-")
        return AddPipedFrames(graph, options.rate);

    const auto is = [&](const wchar_t* extension) { return !_wcsicmp(options.input->extension().c_str(), extension); };
    if (is(L".mpg"))
        return AddStream(graph, *options.input, MEDIASUBTYPE_MPEG2_PROGRAM);
    if (is(L".ts"))
        return AddStream(graph, *options.input, MEDIASUBTYPE_MPEG2_TRANSPORT);
    return AddAvi(graph, *options.input);
}

} // namespace record
