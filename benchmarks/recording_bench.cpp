// recording_bench writer|file|codec PICTURE.ppm FRAMES rgb|yuy2 FORMAT QUALITY
// recording_bench stream|dataset|renderer STREAM.ts PIECE
//
// Sends one picture FRAMES times, or until it is refused: through the registered writer, through the system's file
// writer with a flush at the end, or to the bare codec. Or sends a transport stream in pieces: through the registered
// writer with its checks, straight into a data set that is then saved, or to a renderer that drops it. Prints what it
// measured as name=value.
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg2000/jpeg2000.h"
#include "common/system/handles.h"
#include "dicomwriter/dataset/data_set.h"
#include "dicomwriter/streams/description/stream_data_set.h"
#include "dshow/video_format.h"
#include "tests/dicomwriter/support/session.h"
#include "tests/dicomwriter/support/video_input.h"
#include "tests/support/driver.h"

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

void Report(const char* name, double value)
{
    std::cout << name << '=' << std::fixed << value << ' ';
}

void Report(const char* name, Clock::duration time)
{
    Report(name, std::chrono::duration<double>(time).count());
}

// One buffer is delivered over and over, so that the source costs nothing. Returns the time at which each went.
std::vector<Clock::time_point> Stream(TestGraph& graph, TestSource& source, const Job& job)
{
    const Bytes& frame = job.clip.frames[0];
    Check(graph.Run());
    ComPtr<IMediaSample> sample;
    BYTE* bytes = nullptr;
    Check(source.Output().GetDeliveryBuffer(sample));
    Check(sample->GetPointer(&bytes));
    Check(sample->SetActualDataLength(static_cast<LONG>(frame.size())));
    std::ranges::copy(frame, bytes);

    std::vector<Clock::time_point> times;
    for (HRESULT hr = S_OK; hr == S_OK && times.size() < job.frames;) {
        // The file writer takes the times for offsets.
        REFERENCE_TIME start = std::ssize(times) * std::ssize(frame);
        REFERENCE_TIME stop = start + std::ssize(frame);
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
    Report("frames", std::stod(DicomFile(session.output)[tag::NumberOfFrames]));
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
    const Job job{ClipOf(arguments.at(3) == "yuy2" ? Input::Yuy2 : Input::Rgb24BottomUp, {ReadPnm(arguments.at(1))}),
                  std::stoul(arguments.at(2)), std::stoi(arguments.at(4)), std::stoi(arguments.at(5))};
    (arguments[0] == "writer" ? ThroughWriter : arguments[0] == "file" ? ThroughFileWriter : ThroughCodec)(job);
}

} // namespace
} // namespace vorn::test

int main(int argc, char** argv)
{
    return vorn::test::Driver::Main(argc, argv, vorn::test::Measure);
}
