#include "common/buffers/buffer_list.h"

#include <climits>
#include <gmock/gmock.h>

namespace vorn {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

std::string Contents(const CBaseBuffer& buffer)
{
    return {buffer.Bytes().begin(), buffer.Bytes().end()};
}

TEST(Buffer, TextKeepsOneTerminatorAndBytesStayAsTheyAre)
{
    CBuffer buffer;
    buffer.AppendBytes("ab", 2);
    buffer.AppendFormat("%d", 42);
    buffer.AppendChar('c');
    EXPECT_EQ(Contents(buffer), "ab42c\0"s);
    EXPECT_EQ(buffer.Capacity(), 6);

    buffer.AppendBuffer(buffer);
    buffer.AppendByte(0);
    buffer.AppendByte(0);
    buffer.DropTerminator();
    EXPECT_EQ(Contents(buffer), "ab42cab42c\0\0"s);
    EXPECT_EQ(buffer.TrimZeros(), 10);

    buffer.Format("%s", "new");
    EXPECT_EQ(Contents(buffer), "new\0"s);
    buffer.Set(nullptr, 3);
    EXPECT_EQ(Contents(buffer), "\0\0\0"s);
}

TEST(Buffer, AccumulatesEvenItsOwnBytes)
{
    CBuffer buffer;
    const std::uint8_t piece[] = {'x', 'y'};
    const std::uint8_t* bytes = piece;
    int count = 2;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(buffer.Accumulate(bytes, count), S_OK);
    EXPECT_EQ(std::string(bytes, bytes + count), "xyxyxyxy");

    std::uint8_t* end = nullptr;
    ASSERT_EQ(buffer.GetWritePointer(&end, 1), S_OK);
    *end = '!';
    EXPECT_EQ(buffer.SetUsed(10), E_INVALIDARG);
    EXPECT_EQ(buffer.SetUsed(9), S_OK);
    EXPECT_EQ(Contents(buffer), "xyxyxyxy!");
}

TEST(Buffer, AFailureIsReportedAndChangesNothing)
{
    CBaseBuffer buffer(std::free,
                       [](void* block, std::size_t size) { return size > 4 ? nullptr : std::realloc(block, size); });
    ASSERT_EQ(buffer.Format("abc"), S_OK);
    const std::uint8_t* bytes = buffer.Data();
    int count = 1;

    for (HRESULT hr : {buffer.AppendChar('d'), buffer.AppendFormat("d"), buffer.AppendBuffer(buffer),
                       buffer.AppendByte(1), buffer.Accumulate(bytes, count), buffer.Set("12345", 5),
                       buffer.Grow(INT_MAX), buffer.AppendBytes("x", INT_MAX)})
        EXPECT_EQ(hr, E_OUTOFMEMORY);
    for (HRESULT hr :
         {buffer.Grow(-1), buffer.Set("x", -1), buffer.AppendBytes("x", -1), buffer.GetWritePointer(nullptr, -1)})
        EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(buffer.Swap(nullptr), E_POINTER);
    EXPECT_EQ(Contents(buffer), "abc\0"s);
}

TEST(Buffer, TheSecondaryBufferFollowsTheContents)
{
    const auto secondary = [](const CBuffer& buffer) {
        std::uint8_t* bytes = nullptr;
        int count = -1;
        buffer.GetSecondary(&bytes, &count);
        return std::string(bytes, bytes + count);
    };
    CBuffer first;
    CBuffer second;
    first.Set("1", 1);
    first.SetSecondary("side", 4);
    second.Swap(&first);
    EXPECT_EQ(Contents(second) + secondary(second), "1side");
    EXPECT_EQ(Contents(first) + secondary(first), "");

    second.SetSecondary(nullptr, 0);
    EXPECT_EQ(secondary(second), "");
    second.SetSecondary("again", 5);
    second.Clear();
    EXPECT_EQ(Contents(second) + secondary(second), "");
    EXPECT_EQ(second.Capacity(), 0);
}

#ifdef _WIN32
TEST(Buffer, WideTextOfThreeBytesAUnitArrivesWholeAndTerminated)
{
    CBuffer buffer;
    ASSERT_EQ(buffer.SetWide(L"\u65E5\u672C\u8A9E and more", 3, CP_UTF8), S_OK);
    ASSERT_EQ(buffer.AppendWide(L"\u20AC", -1, CP_UTF8), S_OK);
    ASSERT_EQ(buffer.AppendWide(L"", 0, CP_UTF8), S_OK);
    EXPECT_EQ(Contents(buffer), "\u65E5\u672C\u8A9E\u20AC\0"s);
    EXPECT_EQ(buffer.AppendWide(L"x", 1 << 30, CP_UTF8), E_INVALIDARG);
    EXPECT_EQ(buffer.SetWide(L"x", 1, 12345), E_INVALIDARG) << "no such code page";
    constexpr HRESULT kLost = HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
    for (const auto& [text, codePage] : {std::pair(L"a\xD800", CP_UTF8), {L"Dvo\u0159\u00E1k", 1252}})
        EXPECT_EQ(buffer.AppendWide(text, -1, codePage), kLost) << codePage;
    EXPECT_EQ(Contents(buffer), "\u65E5\u672C\u8A9E\u20AC\0"s) << "unchanged";
    ASSERT_EQ(buffer.SetWide(L"M\u00FCller", -1, 1252), S_OK);
    EXPECT_EQ(Contents(buffer), "M\xFCller\0"s);
    ASSERT_EQ(buffer.SetWide(L"\u65E5\u672C\u8A9E\u20AC", -1, CP_UTF8), S_OK);

    wchar_t small[2];
    EXPECT_EQ(buffer.ToWide(small, 2, CP_UTF8), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    buffer.DropTerminator();
    BSTR text = nullptr;
    ASSERT_EQ(buffer.ToBSTR(&text, CP_UTF8), S_OK);
    EXPECT_EQ(std::wstring(text, SysStringLen(text)), L"\u65E5\u672C\u8A9E\u20AC");
    SysFreeString(text);
}
#endif

CBufferList::Item OfCapacity(int capacity)
{
    auto buffer = std::make_unique<CBuffer>();
    buffer->Reserve(capacity);
    return buffer;
}

std::vector<int> Capacities(const CBufferList& list)
{
    std::vector<int> capacities;
    for (const CBuffer* item = list.GetHead(); item; item = item->Next())
        capacities.push_back(item->Capacity());
    EXPECT_EQ(list.GetCount(), int(capacities.size()));
    return capacities;
}

TEST(BufferList, KeepsItsOrderAndBothEnds)
{
    CBufferList list;
    CBufferList other;
    other.AddHead(OfCapacity(2));
    other.InsertAfter(other.GetHead(), OfCapacity(3));
    other.AddTail(nullptr);
    list.AddListHead(other);
    list.AddTail(OfCapacity(4));
    other.AddTail(OfCapacity(1));
    list.AddListHead(other);
    EXPECT_THAT(Capacities(list), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(Capacities(other), IsEmpty());

    EXPECT_EQ(list.RemoveTail()->Capacity(), 4);
    EXPECT_EQ(list.RemoveHead()->Capacity(), 1);
    list.AddTail(OfCapacity(5));
    EXPECT_THAT(Capacities(list), ElementsAre(2, 3, 5));
    list.RemoveAll();
    EXPECT_EQ(list.RemoveTail(), nullptr);
}

TEST(BufferList, GivesTheFirstThatFitsElseGrowsTheHeadElseMakesOne)
{
    CBufferList pool;
    for (int capacity : {50, 200, 300, 60})
        pool.AddTail(OfCapacity(capacity));
    EXPECT_EQ(pool.GetBuffer(100)->Capacity(), 200);
    EXPECT_EQ(pool.GetBuffer(1000)->Capacity(), 1000);
    EXPECT_THAT(Capacities(pool), ElementsAre(300, 60));
    pool.RemoveAll();
    EXPECT_EQ(pool.GetBuffer(7)->Capacity(), 7);
    EXPECT_THAT(Capacities(pool), IsEmpty());
}

} // namespace
} // namespace vorn
