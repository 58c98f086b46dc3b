// The base classes at work in the system's filter graph.
#include "dshow/enumerators.h"
#include "dshow/video_format.h"
#include "tests/support/test_graph.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// MinGW declares this stock filter's class in no header of its own.
constexpr GUID kNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// A frame of 8 x 8 pixels with 3 bytes each has 192 bytes, and its rows of 24 need no padding.
// Each frame is filled with its own number, so a lost or swapped one shows.
const std::vector<Bytes> kFrames = {Bytes(192, 1), Bytes(192, 2), Bytes(192, 3)};

CMediaType Rgb(int width = 8)
{
    return VideoType(MEDIASUBTYPE_RGB24, width, 8, 24);
}

// Every test ends with no object alive.
class Graph : public testing::Test {
protected:
    // Runs once after the last test, when the members of every fixture are gone; a leaked
    // reference anywhere in the suite shows here.
    static void TearDownTestSuite() { EXPECT_EQ(CUnknown::ObjectsActive(), 0); }

    void Build(std::vector<Sample> samples, Ending ending = Ending::EndOfStream)
    {
        source = graph.Make<TestSource>(Rgb(), std::move(samples), ending);
        Check(graph.Connect(*source, *sink));
    }

    // Leaves the graph running with no samples sent and no end of stream, so that a test can push
    // samples itself, step by step.
    void StartOpenStream()
    {
        Build({}, Ending::StayOpen);
        Check(graph.Run());
        Check(source->WaitUntilPushed());
    }

    // Has to be declared before the sink, whose initializer uses it. Destruction goes the other
    // way round, so both pointers are released before the graph.
    TestGraph graph;
    ComPtr<TestSink> sink = graph.Make<TestSink>();
    ComPtr<TestSource> source;
};

TEST_F(Graph, DeliversEverySampleAndCompletesOnEachRun)
{
    Build(Timed(kFrames));
    EXPECT_EQ(graph.RunToEnd(), S_OK);
    EXPECT_EQ(sink->Received(), kFrames);

    // The sink keeps what it got in the first run, so the total is 6 frames and 2 completions.
    EXPECT_EQ(graph.RunToEnd(), S_OK);
    EXPECT_EQ(sink->Received().size(), 2 * kFrames.size());
    EXPECT_EQ(graph.Completions(), 2);
}

TEST_F(Graph, FeedsStockRenderers)
{
    for (const GUID& clsid : {kNullRenderer, CLSID_VideoRenderer}) {
        // Each renderer gets a graph of its own, so nothing is carried over from the one before.
        TestGraph stock;
        const auto feeder = stock.Make<TestSource>(Rgb(), Timed(kFrames));
        ASSERT_EQ(stock.Connect(*feeder, *stock.Create(clsid)), S_OK);
        // With a clock in the graph, the source can be asked for the stream time further down.
        ASSERT_EQ(stock.Builder().SetDefaultSyncSource(), S_OK);
        EXPECT_EQ(stock.Pause(), S_OK);
        EXPECT_EQ(stock.Run(), S_OK);
        EXPECT_EQ(feeder->WaitUntilPushed(), S_OK);
        EXPECT_EQ(stock.WaitForEnd(), S_OK);

        REFERENCE_TIME elapsed = 0;
        EXPECT_EQ(feeder->StreamTime(elapsed), S_OK);
        EXPECT_EQ(feeder->Flush(), S_OK);
        EXPECT_EQ(stock.Stop(), S_OK);
    }
}

TEST_F(Graph, HoldsCompletionBackWhilePaused)
{
    Build(Timed(kFrames));
    ASSERT_EQ(graph.Pause(), S_OK);
    // By now all samples and the end of the stream have gone out, yet completion may be reported
    // only once the graph runs.
    ASSERT_EQ(source->WaitUntilPushed(), S_OK);
    EXPECT_EQ(graph.Completions(), 0);

    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(graph.WaitForEnd(), S_OK);
    EXPECT_EQ(graph.Completions(), 1);
}

TEST_F(Graph, FlushRefusesSamplesAndForgetsTheEndOfStream)
{
    StartOpenStream();
    ASSERT_EQ(graph.Pause(), S_OK);
    // The end of the stream arrives while the graph is paused, so it is still pending when the
    // flush begins.
    EXPECT_EQ(source->EndOfStream(), S_OK);

    EXPECT_EQ(source->Output().DeliverBeginFlush(), S_OK);
    // S_FALSE is how a pin turns samples away during a flush; it is not an error.
    EXPECT_EQ(source->Push({kFrames[0]}), S_FALSE);
    EXPECT_EQ(source->Output().DeliverEndFlush(), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    // Had the flush kept the pending end of stream, running the graph would have completed it
    // here.
    EXPECT_EQ(graph.Completions(), 0);

    EXPECT_EQ(source->Push({kFrames[1]}), S_OK);
    EXPECT_EQ(source->EndOfStream(), S_OK);
    EXPECT_EQ(graph.WaitForEnd(), S_OK);
    // The first frame came during the flush and must not turn up later.
    EXPECT_THAT(sink->Received(), ElementsAre(kFrames[1]));
}

TEST_F(Graph, ReportsASinkFailureOnce)
{
    Build(Timed(kFrames));
    // Samples are counted from 0, so the second of the three fails.
    sink->FailAt(1, E_OUTOFMEMORY);
    ASSERT_EQ(graph.Run(), S_OK);
    // The sink's own code comes back only for the sample that failed. Whatever is sent afterwards
    // gets VFW_E_RUNTIME_ERROR, and the graph is told just once.
    EXPECT_EQ(source->WaitUntilPushed(), E_OUTOFMEMORY);
    EXPECT_EQ(source->Push({kFrames[2]}), VFW_E_RUNTIME_ERROR);
    EXPECT_EQ(source->EndOfStream(), VFW_E_RUNTIME_ERROR);

    EXPECT_THAT(graph.Errors(), ElementsAre(E_OUTOFMEMORY));
    EXPECT_EQ(graph.Completions(), 0);
}

// An upstream filter may hand over several samples in one call; they are taken in order until one is refused.
TEST_F(Graph, TakesSamplesInBatchesUpToTheFirstRefusal)
{
    StartOpenStream();
    ComPtr<IMemAllocator> allocator;
    Check(allocator.Create(CLSID_MemoryAllocator, IID_IMemAllocator));
    // Three buffers are just enough for one batch. GetBuffer waits for a free one, so a batch has
    // to be released before the next is made; the temporaries below see to that.
    ALLOCATOR_PROPERTIES wanted{.cBuffers = 3, .cbBuffer = 192, .cbAlign = 1, .cbPrefix = 0};
    ALLOCATOR_PROPERTIES actual{};
    Check(allocator->SetProperties(&wanted, &actual));
    Check(allocator->Commit());
    const auto batch = [&] {
        std::vector<ComPtr<IMediaSample>> samples(kFrames.size());
        for (size_t index = 0; index < samples.size(); ++index) {
            Check(allocator->GetBuffer(&samples[index], nullptr, nullptr, 0));
            BYTE* bytes = nullptr;
            Check(samples[index]->GetPointer(&bytes));
            std::ranges::copy(kFrames[index], bytes);
            Check(samples[index]->SetActualDataLength(static_cast<LONG>(kFrames[index].size())));
        }
        return samples;
    };
    const auto deliver = [&](const std::vector<ComPtr<IMediaSample>>& samples, LONG& processed) {
        std::vector<IMediaSample*> pointers;
        for (const ComPtr<IMediaSample>& sample : samples)
            pointers.push_back(sample.Get());
        return sink->Input().ReceiveMultiple(pointers.data(), static_cast<LONG>(pointers.size()), &processed);
    };

    // Starts at a value that no call would leave, so the test notices if the count is not written.
    LONG processed = -1;
    EXPECT_EQ(deliver(batch(), processed), S_OK);
    EXPECT_EQ(processed, 3);
    EXPECT_EQ(sink->Received(), kFrames);

    // The count goes on from the first batch, whose samples were 0 to 2. Sample 3 is taken and 4
    // refused, so one is processed and four have been received in all.
    sink->FailAt(4, E_OUTOFMEMORY);
    EXPECT_EQ(deliver(batch(), processed), E_OUTOFMEMORY);
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(sink->Received().size(), 4U);
    EXPECT_EQ(sink->Input().ReceiveMultiple(nullptr, 1, &processed), E_POINTER);
    Check(graph.Stop());
}

TEST_F(Graph, ReportsASourceFailureOnce)
{
    Build(Timed(kFrames), Ending::Failure);
    EXPECT_EQ(graph.RunToEnd(), E_FAIL);
    EXPECT_THAT(graph.Errors(), ElementsAre(E_FAIL));
    // The failure comes after the samples, so all three frames still arrive.
    EXPECT_EQ(sink->Received(), kFrames);
}

TEST_F(Graph, CarriesAnAbortToTheOutermostHandler)
{
    // The call stores the real error and returns a marker to pass up through the callers. OnError,
    // at the outermost level, turns the marker back into the stored code.
    EXPECT_EQ(sink->SetAbortedByThisFilter(E_FAIL), E_ABORTED_BY_THIS_FILTER);
    EXPECT_EQ(sink->SetAbortedByDownstream(E_ABORT), E_ABORTED_BY_DOWNSTREAM_FILTER);
    // The stored E_ABORT wins over the code passed in. The graph is not told, as the empty error
    // list below shows.
    EXPECT_EQ(sink->OnError(E_UNEXPECTED), E_ABORT);
    EXPECT_EQ(sink->OnError(S_FALSE), S_FALSE);

    sink->SetAbortedByThisFilter(E_FAIL);
    // Passing S_OK gives S_OK back and no marker, so the outermost handler sees success.
    EXPECT_EQ(sink->SetAbortedByThisFilter(S_OK), S_OK);
    EXPECT_EQ(sink->OnError(S_OK), S_OK);

    sink->SetNotifyGraphOfError(false);
    // With notification off the caller still gets the error, but the graph hears nothing of it.
    EXPECT_EQ(sink->OnError(sink->SetAbortedByThisFilter(E_POINTER)), E_POINTER);
    EXPECT_THAT(graph.Errors(), IsEmpty());

    sink->SetNotifyGraphOfError(true);
    EXPECT_EQ(sink->OnError(sink->SetAbortedByThisFilter(E_FAIL)), E_FAIL);
    // The error has been dealt with by the call before, so a later success neither returns it nor
    // reports it again.
    EXPECT_EQ(sink->OnError(S_OK), S_OK);
    EXPECT_THAT(graph.Errors(), ElementsAre(E_FAIL));
}

TEST_F(Graph, AbortsOnAnAnnouncedTypeThatIsRefused)
{
    StartOpenStream();
    // A sample may announce a new type. This one equals the connected type and is accepted; the
    // empty type after it is refused.
    EXPECT_EQ(source->Push({.bytes = kFrames[0], .type = Rgb()}), S_OK);
    EXPECT_EQ(source->Push({.bytes = kFrames[1], .type = CMediaType()}), VFW_E_INVALIDMEDIATYPE);
    // The graph is given a different code from the one that the source gets back.
    EXPECT_THAT(graph.Errors(), ElementsAre(VFW_E_TYPE_NOT_ACCEPTED));
}

TEST_F(Graph, ConnectsByPartialTypesAndLeavesNothingAfterARefusal)
{
    // Made without Build, because the test makes the connection itself.
    source = graph.Make<TestSource>(Rgb());
    const CMediaType audio(MEDIATYPE_Audio);
    const CMediaType wider = Rgb(16);
    // The two refusals differ: the source offers nothing that fits audio, while the wider type is
    // complete and is itself turned down.
    EXPECT_EQ(graph.Connect(*source, *sink, &audio), VFW_E_NO_ACCEPTABLE_TYPES);
    EXPECT_EQ(graph.Connect(*source, *sink, &wider), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_FALSE(source->Output().IsConnected() || sink->Input().IsConnected());

    const CMediaType video(MEDIATYPE_Video);
    ASSERT_EQ(graph.Connect(*source, *sink, &video), S_OK);
    // The request named only the major type, and the source's full type filled in the rest.
    EXPECT_EQ(sink->Input().CurrentMediaType(), Rgb());
    EXPECT_EQ(source->Output().Connect(&sink->Input(), nullptr), VFW_E_ALREADY_CONNECTED);

    ASSERT_EQ(graph.Pause(), S_OK);
    // Pins may be disconnected only while the filter is stopped.
    EXPECT_EQ(sink->Input().Disconnect(), VFW_E_NOT_STOPPED);
    ASSERT_EQ(graph.Stop(), S_OK);
    // Removing one filter must also free the pin at the other end.
    EXPECT_EQ(graph.Builder().RemoveFilter(source.Get()), S_OK);
    EXPECT_FALSE(sink->Input().IsConnected());
}

TEST_F(Graph, EnumeratesAndFindsPins)
{
    CBasePin& second = sink->AddPin<OpenInputPin>(L"Second");
    ComPtr<IEnumPins> pins;
    ComPtr<IEnumPins> clone;
    ASSERT_EQ(sink->EnumPins(&pins), S_OK);
    EXPECT_EQ(pins->Skip(1), S_OK);
    // The clone takes over the position after the first pin and then moves on its own, so skipping
    // past the end with the original does not affect it.
    ASSERT_EQ(pins->Clone(&clone), S_OK);
    EXPECT_EQ(pins->Skip(2), S_FALSE);

    IPin* batch[2] = {};
    ULONG fetched = 0;
    // Two pins are asked for and one is left, so the call gives S_FALSE and a count of 1.
    EXPECT_EQ(clone->Next(2, batch, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(batch[0], &second);
    // Next hands out a counted reference, and a raw pointer does not release it by itself.
    batch[0]->Release();

    ComPtr<IPin> found;
    EXPECT_EQ(sink->FindPin(L"Third", &found), VFW_E_NOT_FOUND);
    EXPECT_EQ(sink->FindPin(L"Second", &found), S_OK);
    EXPECT_EQ(found.Get(), &second);
}

TEST_F(Graph, PassesSeekingUpstreamAlsoThroughAutomation)
{
    const auto seeking = ComPtr<IBaseFilter>(sink).As<IMediaSeeking>();
    LONGLONG duration = 0;
    // The sink passes seeking on to whatever is connected upstream, and so far there is nothing.
    EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL);

    // Three frames of 500 ms each make the 1500 ms expected below.
    Build(Timed(kFrames, 500 * kMillisecond));
    EXPECT_EQ(ComPtr(&graph.Builder()).As<IMediaSeeking>()->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 1500 * kMillisecond);

    // Scripts reach the same duration by name through IDispatch: first the name's number is looked
    // up, then the property is read. IMediaPosition counts in seconds, so 1500 ms come back as
    // 1.5.
    const auto position = seeking.As<IMediaPosition>(IID_IMediaPosition);
    const Bstr name(L"Duration");
    BSTR names[] = {name.Get()};
    DISPID id = 0;
    ASSERT_EQ(position->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    DISPPARAMS none{};
    Variant seconds;
    ASSERT_EQ(position->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &seconds, nullptr, nullptr), S_OK);
    EXPECT_EQ(seconds.dblVal, 1.5);
}

} // namespace
} // namespace vorn::test
