// Class factories, aggregation and persistence. Registration and property pages are tested on the writer's own.
#include "dshow/persist_stream.h"
#include "dshow/server.h"

#include <gtest/gtest.h>
#include <vfwmsgs.h>

namespace vorn::test {
namespace {

constexpr GUID kCounterClass = {0xdf4b9e26, 0xd7b9, 0x4d0a, {0xad, 0xd2, 0xd8, 0xcd, 0x4f, 0x0c, 0x34, 0xd5}};
constexpr GUID kFailingClass = {0xdf4b9e27, 0xd7b9, 0x4d0a, {0xad, 0xd2, 0xd8, 0xcd, 0x4f, 0x0c, 0x34, 0xd5}};

// The smallest persistent object: one integer as its data, and the version that the base class
// handed over when loading.
class Counter : public CPersistStream {
public:
    using CPersistStream::CPersistStream;
    STDMETHODIMP GetClassID(CLSID* clsid) override { return StoreResult(clsid, kCounterClass); }

    int value = 0;
    DWORD loadedVersion = 0;

private:
    DWORD GetSoftwareVersion() override { return 305; }
    HRESULT WriteToStream(IStream& stream) override { return stream.Write(&value, sizeof value, nullptr); }
    HRESULT ReadFromStream(IStream& stream, DWORD version) override
    {
        loadedVersion = version;
        return stream.Read(&value, sizeof value, nullptr);
    }
};

// Throws while it is being constructed, which lets a test see what the factory makes of an
// exception and whether the object count recovers.
struct Failing : CUnknown {
    explicit Failing(IUnknown*) { throw std::bad_alloc(); }
};

const CFactoryTemplate kClasses[] = {
    {L"Counter", kCounterClass, CreateInstance<Counter>},
    {L"Failing", kFailingClass, CreateInstance<Failing>},
};

// The result code is dropped; an unknown class shows as a null pointer.
ComPtr<IClassFactory> Factory(REFCLSID clsid)
{
    ComPtr<IClassFactory> factory;
    GetClassObject(kClasses, clsid, IID_PPV_ARGS(&factory));
    return factory;
}

TEST(ClassFactory, AggregatedObjectTakesItsOuterIdentity)
{
    const ComPtr<IUnknown> outer = (new CUnknown)->GetInner();
    ComPtr<IUnknown> inner;
    ComPtr<IPersistStream> persist;
    // Under COM's rules an aggregated object may only be asked for IUnknown when it is created, so
    // the first call must fail and the second succeed.
    EXPECT_EQ(Factory(kCounterClass)->CreateInstance(outer.Get(), IID_PPV_ARGS(&persist)), E_NOINTERFACE);
    ASSERT_EQ(Factory(kCounterClass)->CreateInstance(outer.Get(), IID_PPV_ARGS(&inner)), S_OK);
    ASSERT_EQ(inner.As(persist), S_OK);
    // Both must answer with the same IUnknown, because that pointer is what identifies a COM
    // object.
    EXPECT_EQ(persist.As<IUnknown>().Get(), outer.Get());

    // The reference behind `persist` is the outer object's, and does not keep the part alive.
    persist.Detach()->Release();
    // Releasing the inner unknown destroys the part, which leaves the outer object as the one
    // still counted.
    inner.Reset();
    EXPECT_EQ(CUnknown::ObjectsActive(), 1);
}

TEST(ClassFactory, FailuresLeaveTheModuleFreeToUnload)
{
    ComPtr<IStream> object;
    EXPECT_FALSE(Factory(GUID_NULL));
    EXPECT_EQ(Factory(kFailingClass)->CreateInstance(nullptr, IID_PPV_ARGS(&object)), E_OUTOFMEMORY);
    // Here the object itself can be made but lacks the interface asked for, so the factory has to
    // destroy it again.
    EXPECT_EQ(Factory(kCounterClass)->CreateInstance(nullptr, IID_PPV_ARGS(&object)), E_NOINTERFACE);
    EXPECT_EQ(CanUnloadNow(), S_OK);

    // Each call gets its factory anew, so the lock has to be counted for the module and not in one
    // factory object.
    Factory(kCounterClass)->LockServer(TRUE);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    Factory(kCounterClass)->LockServer(FALSE);
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST(PersistStream, PutsItsVersionBeforeTheData)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const auto saved = MakeCom<Counter>();
    const auto loaded = MakeCom<Counter>();
    // The stream is still empty, so there is no version to read.
    EXPECT_EQ(loaded->Load(stream.Get()), VFW_E_INVALID_FILE_FORMAT);

    saved->value = 42;
    saved->SetDirty(true);
    // TRUE asks for the dirty flag to be cleared, which the next line checks.
    ASSERT_EQ(saved->Save(stream.Get(), TRUE), S_OK);
    EXPECT_EQ(saved->IsDirty(), S_FALSE);

    // Eleven digits and a space make 12 wide characters, or 24 bytes. The thirteenth element stays
    // 0 and ends the string.
    wchar_t version[13] = L"";
    stream->Seek({}, STREAM_SEEK_SET, nullptr);
    stream->Read(version, 24, nullptr);
    EXPECT_STREQ(version, L"00000000305 ");

    // Reading the version moved the stream's position, and Load has to start at the version again.
    stream->Seek({}, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(loaded->Load(stream.Get()), S_OK);
    EXPECT_EQ(loaded->value, 42);
    EXPECT_EQ(loaded->loadedVersion, 305u);
}

} // namespace
} // namespace vorn::test
