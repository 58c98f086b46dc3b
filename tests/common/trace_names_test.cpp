/*
 * Compares the text that the trace helpers make of codes, numbers, GUIDs and DirectShow objects
 * with what a reader of the trace should see. The table tests need no set-up, but number formats
 * depend on TraceFlags, which one test changes halfway. The graph and sample tests use the
 * system's own COM objects, so they enter an apartment before creating them. Captured debugger
 * text is checked by its end or by a part, since addresses and earlier lines vary.
 */
#include "common/media/frame_position.h"
#include "common/system/text.h"
#include "common/trace/event_names.h"
#include "common/trace/formatters.h"
#include "common/trace/graph_trace.h"
#include "common/trace/guid_names.h"
#include "dshow/apartment.h"
#include "dshow/enumerators.h"
#include "dshow/fourcc.h"
#include "tests/support/system_spy.h"
#include "trace/code_names.h"
#include "trace/hresult_text.h"

#include <cstring>
#include <dvdevcod.h>
#include <evcode.h>
#include <gmock/gmock.h>
#include <vfwmsgs.h>

namespace vorn {
namespace {

using namespace testing;

// The text is copied before the next row reuses its buffer.
struct Row {
    std::string actual;
    std::string expected;
};

// Rows in braces are evaluated from left to right, so each text is copied before the next call can
// overwrite it.
void ExpectRows(std::initializer_list<Row> rows)
{
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected);
}

TEST(TraceNames, EveryRowIsFound)
{
    // The table of one row tries the search at its smallest size.
    for (CodeTable table :
         {kHResultNames, kWinsockErrorNames, kEventNames, kWindowMessageNames, kEventNames.first(1)}) {
        for (const CodeName& row : table)
            EXPECT_EQ(FindCodeName(row.code, table), &row);
        // One past the last code must end the search without reading beyond the table.
        EXPECT_EQ(FindCodeName(table.back().code + 1, table), nullptr);
    }
}

// Codes are taken apart by range and by bit. 0x2EDF is 11999, still treated as a Winsock number,
// while 0x2EE0, 12000, is left as plain hex. Socket events 0x25 are 0x01, 0x20 and 0x04; the bit
// 0x100 has no name and stays a number.
TEST(TraceNames, CodesAndEvents)
{
    test::SystemSpy spy;
    spy.WatchTrace();
    // The size packs 0x280, 640, in the low word and 0x1E0, 480, in the high one. The DVD time
    // 0xD5591201 is read from its low byte up as decimal digits: 01 hours, 12 minutes, 59 seconds.
    // In 0xD5 the top two bits stand for 30 frames a second and the rest for frame 15, hence .500;
    // 3600 + 720 + 59.5 gives 4379.500. The number of a registered message differs between
    // sessions, so that row skips the prefix by its length.
    ExpectRows({
        {GetHResultText(VFW_E_TYPE_NOT_ACCEPTED), "VFW_E_TYPE_NOT_ACCEPTED"},
        {GetHResultText(0x80050042), "VXMM_E_NO_MEDIA - No media handler is available."},
        {GetHResultText(0x8005F005), "VORNSUITE Raster Error (-5)"},
        {GetHResultText(HRESULT_FROM_WIN32(WSAEMFILE)), "WSAEMFILE = Too many open sockets"},
        {GetHResultText(0x80072EDF), "Unknown Winsock error (11999=0x00002EDF)"},
        {GetHResultText(0x80072EE0), "0x80072EE0"},
        {GetEventText(EC_VIDEO_SIZE_CHANGED, 0x01E00280, 0), "(EC_VIDEO_SIZE_CHANGED, 640 x 480)"},
        {GetEventText(EC_DVD_DOMAIN_CHANGE, 9, 0), "(EC_DVD_DOMAIN_CHANGE, Unknown domain (9))"},
        {GetEventText(EC_VMR_RENDERDEVICE_SET, 4, 0), "(EC_VMR_RENDERDEVICE_SET, VMR_RENDER_DEVICE_SYSMEM)"},
        {GetEventText(EC_DVD_CURRENT_TIME, 0xD5591201, 1), "(EC_DVD_CURRENT_TIME, 01:12:59.500[4379.500s])"},
        {GetEventText(EC_COMPLETE, 26, 0), "(EC_COMPLETE, 0x0000001A[26], 0x00000000[0])"},
        {GetFilterStateName(State_Paused), "Paused"},
        {GetDllReasonName(4), "Unknown"},
        {GetWindowMessageName(0x0100), "WM_KEYDOWN"},
        {GetWindowMessageName(RegisterWindowMessageW(L"Ping")) + std::strlen("Reg(0x0000C123)"), "=Ping"},
        {GetSocketEventText(0x25), "FD_READ | FD_CLOSE | FD_OOB"},
        {GetSocketEventText(0x101), "FD_READ | 0x00000100"},
        {GetSocketEventText(0), "0x00000000"},
    });
}

TEST(TraceNames, NumbersAndValues)
{
    test::SystemSpy spy;
    Variant negative(-7L);
    Variant boolean(1L);
    // Only the type is changed and the stored 1 remains, so the text shows the raw type, 11 or B,
    // and the raw value.
    boolean.vt = VT_BOOL;
    // The leading group is not split further, so a million millions starts with 1000. A third of
    // INT64_MAX lies above a quarter of it and is named as such instead of being written out. Long
    // variant text is cut to 99 characters.
    ExpectRows({
        {FormatMilliseconds(5), ""},
        {FormatLongLong(-5), "-5"},
        {FormatLongLong(-1'004), "-1 004"},
        {FormatLongLong(1'234'567), "1 234 567"},
        {FormatLongLong(1'000'002'003'004), "1000 002 003 004"},
        {FormatLongLong(INT64_MAX / 3), "MAX_INT64/4+"},
        {FormatLongLong(INT64_MIN), "MIN_INT64/2-"},
        {FormatVariant(negative), "-7"},
        {FormatVariant(boolean), "(Type=       B,val=00000001)"},
        {FormatVariant(Variant(std::wstring(500, L'x'))), std::string(99, 'x')},
        {FormatDouble(0.25), "0.250000"},
        {FormatUInt64(UINT64_MAX), "18446744073709551615"},
    });
    EXPECT_THAT(FormatTimestampedName("a", ".b"), MatchesRegex(R"(a\d\d_\d\d_\d\d_\d\d\d\.b)"));

    // Without the grouping flag, byte counts take units. 1,024,000 / 1,048,576 is 0.97656, shown
    // as 0.976, so digits are cut off and not rounded.
    TraceFlags = TRACEF_ON;
    ExpectRows({
        {FormatMilliseconds(-1500), "-1.500s"},
        {FormatMilliseconds(999), "999ms"},
        {FormatLongLong(5000), "5000 bytes"},
        {FormatLongLong(-1'048'576), "-1024KB"},
        {FormatLongLong(1'024'000), "0.976MB"},
        {FormatLongLong(-1'572'864), "-1.500MB"},
    });
}

TEST(TraceNames, Guids)
{
    // The same null GUID reads "GUID_NULL" as a format but "None" as a time format, and a null
    // pointer differs from both. The bytes of 0x32595559, lowest first, spell YUY2; a GUID that is
    // not built on such a code is written out in full.
    ExpectRows({
        {GetMajorTypeName(MEDIATYPE_Stream), "MEDIATYPE_Stream"},
        {GetFormatTypeName(FORMAT_MPEG2Video), "FORMAT_MPEG2Video"},
        {GetFormatTypeName(GUID_NULL), "GUID_NULL"},
        {GetTimeFormatName(&GUID_NULL), "None"},
        {GetTimeFormatName(nullptr), "(NULL)"},
        {GetSubtypeCompressionName(FourCcSubtype(BI_BITFIELDS)), "BITFIELDS"},
        {GetSubtypeCompressionName(MEDIASUBTYPE_YUY2), "0x32595559 (YUY2)"},
        {GetSubtypeCompressionName(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}"},
    });
}

TEST(TraceNames, DescribesTheSystemsOwnGraph)
{
    // Declared first and so destroyed last, after the COM pointers below have let go.
    const ComApartment apartment;
    test::SystemSpy spy;
    spy.WatchTrace();
    ComPtr<IFilterGraph> graph;
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(graph.Create(CLSID_FilterGraph), S_OK);
    ASSERT_EQ(filter.Create(CLSID_AVIDec), S_OK);
    const ComPtr<IPin> pin = PinsOf(*filter).front();

    TraceContainingGraph("loose", *pin);
    // Taking the text out empties the spy, so the later checks cannot match this line.
    EXPECT_THAT(std::exchange(spy.debugger, {}), EndsWith(", FilterName=, pGraph=NULL"));
    graph->AddFilter(filter.Get(), L"D\u00E9coder");
    const std::string description =
        "Filter=(Name=D\u00E9coder, CLSID=" + ToNarrow(FormatGuidString(CLSID_AVIDec)) + ", Name2=AVI Decompressor)";
    TraceContainingGraph("joined", *pin);
    EXPECT_THAT(spy.debugger, EndsWith("Filters:\r\nTraceFilterInfo: TraceContainingGraph - " + description));
    TracePin("pin", pin.Get());
    EXPECT_THAT(spy.debugger, HasSubstr("\r\npin: " + description + " PinName="));
    EXPECT_EQ(GetObjectDescription(filter.Get()), description);
    EXPECT_STREQ(GetObjectDescription(graph.Get()), "Unknown");

    wchar_t name[4];
    // Room for three characters and the terminator cuts "AVI Decompressor" to "AVI", which still
    // counts as success.
    EXPECT_TRUE(GetClsidName(CLSID_AVIDec, name, 4));
    EXPECT_STREQ(name, L"AVI");
    EXPECT_FALSE(GetClsidName(MEDIATYPE_VQRT, name, 4));

    LONGLONG frame = -1;
    EXPECT_EQ(ConvertMediaTimeToFrame(nullptr, 0, frame), E_UNEXPECTED);
    EXPECT_EQ(ConvertMediaTimeToFrame(filter.Get(), 0, frame), E_NOINTERFACE);
    // Neither failure may touch the caller's value.
    EXPECT_EQ(frame, -1);
}

TEST(TraceNames, DescribesSamples)
{
    const ComApartment apartment;
    test::SystemSpy spy;
    spy.WatchTrace();
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(allocator.Create(CLSID_MemoryAllocator), S_OK);
    ALLOCATOR_PROPERTIES properties{1, 64, 1, 0};
    allocator->SetProperties(&properties, &properties);
    // The allocator hands out buffers only once committed, and its properties have to be set
    // before that.
    allocator->Commit();
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);

    EXPECT_STREQ(GetSampleText(nullptr), "NULL");
    EXPECT_STREQ(GetSampleTimesText(sample.Get()), "NO TIME");
    // Reference time counts units of 100 ns, so 400,000 are 40 ms.
    REFERENCE_TIME start = 400'000;
    REFERENCE_TIME stop = INT64_MAX;
    sample->SetTime(&start, nullptr);
    EXPECT_STREQ(GetSampleTimesText(sample.Get()), "40ms, NULL");
    sample->SetTime(&start, &stop);
    sample->SetActualDataLength(9);
    sample->SetSyncPoint(TRUE);
    EXPECT_STREQ(GetSampleTimesText(sample.Get()), "40ms, MAX_INT64");
    EXPECT_STREQ(GetSampleText(sample.Get()), "40ms, 9, Sync");
    EXPECT_STREQ(GetSampleStartText(sample.Get()), "40ms");
}

} // namespace
} // namespace vorn
