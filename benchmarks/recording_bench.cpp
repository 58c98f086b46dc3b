// recording_bench writer|file|codec INPUT FRAMES rgb|yuy2|ts FORMAT QUALITY
// recording_bench stream|dataset|renderer STREAM.ts PIECE
//
// Sends one picture (a PPM file) FRAMES times, or until it is refused: through the registered writer, through the
// system's file writer with a flush at the end, or to the bare codec. With "ts", INPUT is an MPEG-2 transport stream,
// sent to the writer in pieces of a mebibyte, over and over, FRAMES pieces in all. Or sends a transport stream in
// pieces once: through the registered writer with its checks, straight into a data set that is then saved, or to a
// renderer that drops it. Prints what it measured as name=value.
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg2000/jpeg2000.h"
#include "dicomwriter/dataset/data_set.h"
#include "dicomwriter/streams/description/stream_data_set.h"
#include "dshow/video_format.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"
#include "tests/support/driver.h"
#include "trace/system/handles.h"

#include <psapi.h>
#include <uuids.h>

#include <bit>
#include <chrono>
#include <iostream>

namespace vorn::test {
namespace {

using Clock = std::chrono::steady_clock;

struct Job {
    Clip clip;
    std::size_t frames;
    int format;
    int quality;
};

// A mebibyte of whole transport packets.
constexpr std::size_t kStreamPiece = 188 * 5577;

Clip StreamClip(const Path& file)
{
    Clip clip{CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT), {}, {}};
    for (const Sample& piece : InPieces(ReadBytes(file), kStreamPiece))
        clip.frames.push_back(piece.bytes);
    return clip;
}

Clip ClipFor(const std::vector<std::string>& arguments)
{
    const std::string& layout = arguments.at(3);
    if (layout == "ts")
        return StreamClip(arguments.at(1));
    return ClipOf(layout == "yuy2" ? Input::Yuy2 : Input::Rgb24BottomUp, {ReadPnm(arguments.at(1))});
}

void Report(const char* name, double value)
{
    std::cout << name << '=' << std::fixed << value << ' ';
}

void Report(const char* name, Clock::duration time)
{
    Report(name, std::chrono::duration<double>(time).count());
}

// One buffer is delivered over and over, so that the source costs nothing; it is filled anew only when the input
// has more than one piece. Returns the time at which each went.
std::vector<Clock::time_point> Stream(TestGraph& graph, TestSource& source, const Job& job)
{
    const std::vector<Bytes>& pieces = job.clip.frames;
    Check(graph.Run());
    ComPtr<IMediaSample> sample;
    BYTE* bytes = nullptr;
    Check(source.Output().GetDeliveryBuffer(sample));
    Check(sample->GetPointer(&bytes));

    std::vector<Clock::time_point> times;
    REFERENCE_TIME offset = 0;
    for (HRESULT hr = S_OK; hr == S_OK && times.size() < job.frames;) {
        const Bytes& piece = pieces[times.size() % pieces.size()];
        if (pieces.size() > 1 || times.empty()) {
            Check(sample->SetActualDataLength(static_cast<LONG>(piece.size())));
            std::ranges::copy(piece, bytes);
        }
        // The file writer takes the times for offsets.
        REFERENCE_TIME start = offset;
        REFERENCE_TIME stop = offset += std::ssize(piece);
        Check(sample->SetTime(&start, &stop));
        times.push_back(Clock::now());
        hr = source.Output().Deliver(*sample);
    }
    sample.Reset();
    Check(graph.Stop());
    return times;
}

// A source with buffers of a frame's size, and nothing of its own to send.
TestSource& AddSource(TestGraph& graph, IBaseFilter& sink, CMediaType type, const Job& job)
{
    type.SetSampleSize(static_cast<ULONG>(job.clip.frames[0].size()));
    TestSource& source = *graph.Make<TestSource>(type, std::vector<Sample>(), Ending::StayOpen);
    Check(graph.Connect(source, sink));
    return source;
}

void ThroughWriter(const Job& job)
{
    Session session;
    session.SetCodec(job.format, job.quality);
    const auto times = Stream(session.graph, AddSource(session.graph, *session.writer, job.clip.type, job), job);
    Report("seconds", Clock::now() - times.front());
    Report("streaming_seconds", times.back() - times.front());

    constexpr std::size_t kThousand = 1000;
    if (times.size() > kThousand) {
        Report("first_thousand", times[kThousand] - times.front());
        Report("last_thousand", times.back() - times[times.size() - 1 - kThousand]);
    }
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    Report("peak_bytes", double(memory.PeakWorkingSetSize));
    Report("aborts", double(session.graph.Errors().size()));
    const DicomFile file(session.output);
    Report("frames", file.Has(tag::NumberOfFrames) ? std::stod(file[tag::NumberOfFrames]) : 0.0);
    Report("file_bytes", double(file_size(session.output)));
}

void ThroughFileWriter(const Job& job)
{
    const Scratch scratch;
    const Path output = scratch / "frames.raw";
    TestGraph graph;
    const ComPtr<IBaseFilter> writer = graph.Create(CLSID_FileWriter);
    Check(writer.As<IFileSinkFilter>()->SetFileName(output.c_str(), nullptr));
    const auto times =
        Stream(graph, AddSource(graph, *writer, CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_Avi), job), job);

    const UniqueHandle file(CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    Check(FlushFileBuffers(file.Get()) && file_size(output) == job.frames * job.clip.frames[0].size() ? S_OK : E_FAIL);
    Report("seconds", Clock::now() - times.front());
}

bool EncodeJpeg2000(const Job& job, Bytes& output)
{
    const Bytes& frame = job.clip.frames[0];
    const BITMAPINFOHEADER& header = *GetBitmapInfoHeader(job.clip.type);
    j2k::J2KImageDesc request{.Lossless = job.quality == 0,
                              .ColourTransform = true,
                              .Length = int(frame.size()) / std::max(job.quality, 1),
                              .Stride = int(frame.size()) / header.biHeight,
                              .BitsPerPixel = header.biBitCount,
                              .Width = header.biWidth,
                              .Height = header.biHeight,
                              .Capacity = unsigned(output.size())};
    return j2k::J2KCompressImage(frame.data(), output.data(), &request) == j2k::kSuccess;
}

bool EncodeJpeg(const Job& job, Bytes& output)
{
    const auto header = std::bit_cast<jpeg::BitmapHeader>(*GetBitmapInfoHeader(job.clip.type));
    auto size = static_cast<std::uint32_t>(output.size());
    return jpeg::JpegEncodeMemory(job.clip.frames[0].data(), &header, output.data(), &size, job.quality, 0,
                                  job.format) == jpeg::kSuccess;
}

void ThroughCodec(const Job& job)
{
    const auto encode = job.format == MQZR_FORMAT_JPEG2000 ? EncodeJpeg2000 : EncodeJpeg;
    Bytes output(2 * job.clip.frames[0].size());
    const Clock::time_point start = Clock::now();
    for (std::size_t frame = 0; frame < job.frames; ++frame)
        Check(encode(job, output) ? S_OK : E_FAIL);
    Report("seconds", Clock::now() - start);
}

struct StreamJob {
    Bytes stream;
    std::size_t piece;
};

// The graph's own share: the same samples into a renderer that drops them.
void StreamIntoRenderer(const StreamJob& job)
{
    TestGraph graph;
    const ComPtr<TestSink> sink = graph.Make<TestSink>();
    const ComPtr<TestSource> source = graph.Make<TestSource>(CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT),
                                                             InPieces(job.stream, job.piece));
    Check(graph.Connect(*source, *sink));
    const Clock::time_point start = Clock::now();
    Check(graph.RunToEnd());
    Report("seconds", Clock::now() - start);
}

void StreamThroughWriter(const StreamJob& job)
{
    Session session;
    session.Feed(CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT), InPieces(job.stream, job.piece));
    const Clock::time_point start = Clock::now();
    Check(session.graph.Run());
    Check(session.graph.WaitForEnd());
    const Clock::time_point ended = Clock::now();
    Check(session.graph.Stop());
    Report("seconds", Clock::now() - start);
    Report("saving_seconds", Clock::now() - ended);
}

// What the writer does with a stream, without a look at it.
void StreamIntoDataSet(const StreamJob& job)
{
    const Session session;
    CLoader library;
    Check(library.EnsureLoaded() ? S_OK : E_FAIL);
    const std::vector<Sample> pieces = InPieces(job.stream, job.piece);
    const Clock::time_point start = Clock::now();
    const DataSet dataSet(library, library.V_DicomCreateDS(nullptr));
    VDicomElement* const item = SetupStreamDataSet(dataSet, StreamKind::Transport, 1080, 1920, 40);
    for (const Sample& piece : pieces) {
        Check(library.V_DicomInsertBinaryValue(dataSet.Handle(), item, piece.bytes.data(), V_DICOM_AT_END,
                                               std::uint32_t(piece.bytes.size()))
                  ? S_OK
                  : E_FAIL);
    }
    Check(library.V_DicomSaveDS(dataSet.Handle(), session.output.c_str(), V_DICOM_SAVE_AS_FILE) == 0 ? S_OK : E_FAIL);
    Report("seconds", Clock::now() - start);
    Report("file_bytes", double(file_size(session.output)));
    library.V_DicomFreeDS(dataSet.Handle());
}

void Measure(Driver& driver)
{
    const std::vector<std::string>& arguments = driver.Arguments();
    if (const std::string& way = arguments.at(0); way == "stream" || way == "dataset" || way == "renderer") {
        const StreamJob job{ReadBytes(arguments.at(1)), std::stoul(arguments.at(2))};
        return (way == "stream" ? StreamThroughWriter : way == "dataset" ? StreamIntoDataSet : StreamIntoRenderer)(job);
    }
    const Job job{ClipFor(arguments), std::stoul(arguments.at(2)), std::stoi(arguments.at(4)),
                  std::stoi(arguments.at(5))};
    (arguments[0] == "writer" ? ThroughWriter : arguments[0] == "file" ? ThroughFileWriter : ThroughCodec)(job);
}

} // namespace
} // namespace vorn::test

int main(int argc, char** argv)
{
    return vorn::test::Driver::Main(argc, argv, vorn::test::Measure);
}
