#include "common/include/VQAVBase.h"
#include "common/media/filter_info.h"
#include "common/media/reconnect.h"
#include "tests/common/media/built_type.h"

#include <gtest/gtest.h>
#include <ocidl.h>

namespace vorn::test {
namespace {

CMediaType Video(REFERENCE_TIME frameTime)
{
    return Built(PixelFormatCode::Rgb24, 8, 8, FORMAT_VideoInfo, frameTime);
}

class CountingPin : public OpenInputPin {
public:
    using OpenInputPin::OpenInputPin;

    int connections = 0;
    bool refuses = false;

private:
    HRESULT CompleteConnect(IPin&) override
    {
        connections += !refuses;
        return refuses ? E_ACCESSDENIED : S_OK;
    }
};

// An output that pushes nothing.
class IdlePin : public CBaseOutputPin {
public:
    IdlePin(CBaseFilter& filter, CMediaType type) : CBaseOutputPin(filter, L"Idle"), m_offer(std::move(type)) {}

private:
    HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
    std::vector<CMediaType> PreferredMediaTypes() override { return {m_offer}; }
    void DecideBufferSize(ALLOCATOR_PROPERTIES& properties) override { properties.cBuffers = properties.cbBuffer = 1; }

    CMediaType m_offer;
};

// camera -> splitter => mixer -> sink, with two connections between the middle pair. Only the camera states a rate.
class Diamond : public testing::Test {
protected:
    static void TearDownTestSuite() { EXPECT_EQ(CUnknown::ObjectsActive(), 0); }

    Diamond()
    {
        for (int branch = 0; branch < 2; ++branch) {
            splitter->AddPin<IdlePin>(Video(0));
            mixer->AddPin<OpenInputPin>();
            Check(graph.Connect(*splitter, *mixer));
        }
        Check(graph.Connect(*camera, *splitter));
        Check(graph.Connect(*mixer, *sink));
    }

    TestGraph graph;
    ComPtr<TestFilter> camera = graph.Make<TestFilter>();
    ComPtr<TestFilter> splitter = graph.Make<TestFilter>();
    ComPtr<TestFilter> mixer = graph.Make<TestFilter>();
    ComPtr<TestFilter> sink = graph.Make<TestFilter>();
    IdlePin& cameraOutput = camera->AddPin<IdlePin>(Video(20 * kMillisecond));
    CountingPin& splitterInput = splitter->AddPin<CountingPin>();
    IdlePin& mixerOutput = mixer->AddPin<IdlePin>(Video(0));
    CountingPin& sinkInput = sink->AddPin<CountingPin>();
};

TEST_F(Diamond, ReconnectsEachConnectionOnceAndRunsAgain)
{
    ConnectionRecords records;
    ASSERT_EQ(CollectConnectionsFromPin(cameraOutput, records), S_OK);
    EXPECT_EQ(records.size(), 4u);
    ReleaseConnectionRecords(records);

    ASSERT_EQ(graph.Run(), S_OK);
    const CMediaType changed = Video(10 * kMillisecond);
    ASSERT_EQ(ReconnectFromGraphObject(graph.Builder(), cameraOutput, &changed), S_OK);
    EXPECT_EQ(graph.State(), State_Running);
    EXPECT_EQ(splitterInput.CurrentMediaType(), changed);
    EXPECT_EQ(sinkInput.CurrentMediaType(), Video(0));
    EXPECT_EQ(sinkInput.connections, 2);
}

TEST_F(Diamond, ReportsAFailedReconnectionAndMakesTheOthers)
{
    splitterInput.refuses = true;
    EXPECT_TRUE(FAILED(ReconnectPinGraph(graph.Builder(), cameraOutput)));
    EXPECT_FALSE(cameraOutput.IsConnected());
    EXPECT_TRUE(sinkInput.IsConnected());
    EXPECT_EQ(ReconnectPinGraph(graph.Builder(), cameraOutput), S_OK);
}

// A filter that refuses to stop once. The graph reports itself stopped all the same.
class Stubborn : public TestFilter {
public:
    STDMETHODIMP Stop() override { return std::exchange(refuses, false) ? E_ACCESSDENIED : TestFilter::Stop(); }

    bool refuses = false;
};

TEST(Reconnection, LeavesAGraphThatWillNotStopAsItIs)
{
    TestGraph graph;
    const ComPtr<TestFilter> camera = graph.Make<TestFilter>();
    IdlePin& output = camera->AddPin<IdlePin>(Video(20 * kMillisecond));
    const ComPtr<Stubborn> sink = graph.Make<Stubborn>();
    CountingPin& input = sink->AddPin<CountingPin>();
    Check(graph.Connect(*camera, *sink));
    ASSERT_EQ(graph.Run(), S_OK);

    sink->refuses = true;
    const CMediaType changed = Video(10 * kMillisecond);
    EXPECT_EQ(ReconnectFromPin(graph.Builder(), output, &changed), VFW_E_NOT_STOPPED);
    EXPECT_TRUE(output.IsConnected());
    EXPECT_EQ(input.connections, 1);
    EXPECT_EQ(input.CurrentMediaType(), Video(20 * kMillisecond));
    EXPECT_EQ(graph.State(), State_Running);
}

TEST_F(Diamond, LeavesAFullListAsItIs)
{
    ConnectionRecords records(kMaxConnectionRecords - 1);
    EXPECT_EQ(CollectConnectionsFromPin(cameraOutput, records), E_OUTOFMEMORY);
    EXPECT_EQ(records.size(), kMaxConnectionRecords);
}

TEST_F(Diamond, FindsTheFrameRateUpstream)
{
    double rate = 0;
    EXPECT_EQ(GetPinFrameRate(sinkInput, rate), S_OK);
    EXPECT_EQ(rate, 50);
    EXPECT_EQ(GetPinMediaKind(splitterInput), MediaKind::Video);

    ASSERT_EQ(DisconnectPinPair(cameraOutput), S_OK);
    EXPECT_EQ(GetPinMediaKind(splitterInput), MediaKind::Unconnected);
    EXPECT_EQ(GetUpstreamFrameRate(*sink, rate), E_FAIL);
}

class NamedFilter : public Implements<TestFilter, IVQAVBase> {
public:
    STDMETHODIMP GetFilterName(BSTR* name) override { return StoreResult(name, Bstr(L"Own name").Detach()); }
};

TEST(FilterInfo, PrefersTheMostTellingName)
{
    TestGraph graph;
    const ComPtr renderer = graph.Create(CLSID_VideoRenderer);
    const struct {
        ComPtr<IBaseFilter> filter;
        const wchar_t* name;
        HRESULT result;
    } cases[] = {
        {graph.Add(MakeCom<NamedFilter>(), L"First"), L"Own name", S_OK},
        {renderer, L"Video Renderer", S_OK},
        {graph.Add(MakeCom<TestFilter>(kFamilyFilters[1]), L"Second"), L"Second", S_OK},
        {MakeCom<TestFilter>(kFamilyFilters[0]), kDefaultComponentName, S_FALSE},
    };
    for (const auto& [filter, expected, result] : cases) {
        std::wstring name;
        EXPECT_EQ(GetObjectFilterDisplayName(*filter, name), result);
        EXPECT_EQ(name, expected);
    }

    EXPECT_TRUE(GraphHasFamilyFilter(graph.Builder()));
    EXPECT_FALSE(GraphHasFilterClass(graph.Builder(), kFamilyFilters[0]));
    EXPECT_EQ(GetConnectedRendererKind(*FreePin(*renderer, PINDIR_INPUT)), RendererKind::Classic);
    EXPECT_EQ(GetPinFilterNameBstr(graph.Add(MakeCom<TestSink>(), L"Sink")->Input()).View(), L"Sink");
}

struct Site : Implements<CUnknown, IServiceProvider> {
    STDMETHODIMP QueryService(REFGUID, REFIID iid, void** object) override { return QueryInterface(iid, object); }
};

TEST(FilterInfo, AsksTheSiteOfAGraphForServices)
{
    const ComApartment apartment(COINIT_MULTITHREADED);
    ASSERT_EQ(InitComMultithreaded(), S_FALSE);
    CoUninitialize();

    const TestGraph graph;
    ComPtr<IServiceProvider> service;
    EXPECT_EQ(QueryServiceViaSite(graph.Builder(), GUID_NULL, IID_PPV_ARGS(&service)), E_NOINTERFACE);

    const auto site = MakeCom<Site>();
    Check(ComPtr(&graph.Builder()).As<IObjectWithSite>()->SetSite(site.Get()));
    EXPECT_EQ(QueryServiceViaSite(graph.Builder(), GUID_NULL, IID_PPV_ARGS(&service)), S_OK);
    EXPECT_EQ(service.Get(), site.Get());
}

} // namespace
} // namespace vorn::test
