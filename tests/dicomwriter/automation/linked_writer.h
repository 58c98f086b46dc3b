// A fixture around a writer that is linked into the test, so that its message boxes can be watched.
#pragma once

#include "common/registry/registry.h"
#include "dicomwriter/filter/writer.h"
#include "tests/support/private_registry.h"
#include "tests/support/scratch.h"
#include "tests/support/system_spy.h"
#include "tests/support/test_graph.h"

#include <gtest/gtest.h>

namespace vorn::test {

// A property's value; throws when the getter fails.
template <class Object, class Interface, class Value>
Value Get(const ComPtr<Object>& object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(Value*))
{
    Value value{};
    Check((*object.*getter)(&value));
    return value;
}

template <class Object, class Interface>
std::wstring GetText(const ComPtr<Object>& object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(BSTR*))
{
    Bstr text;
    Check((*object.*getter)(&text));
    return std::wstring(text.View());
}

struct WriterInterfaces {
    ComPtr<IUnknown> object = MakeCom<CDICOMWrt>()->GetInner();
    ComPtr<IVXDicWrt> properties = object.As<IVXDicWrt>();
    ComPtr<IMQZREncoderOption> codec = object.As<IMQZREncoderOption>();
    ComPtr<IVQMCommon> common = object.As<IVQMCommon>();
    ComPtr<IPersistStream> persist = object.As<IPersistStream>();
};

// An empty registry, and nothing left in the process-wide codec record by an earlier test.
class CleanSettings {
public:
    CleanSettings()
    {
        MQZRCodecSettings defaults;
        SaveCodecSettings(&defaults, 0);
        LoadCodecSettings(defaults, true);
        Check(RegDeleteKeyRecursive(HKEY_CURRENT_USER, kCodecSettingsKey));
    }

private:
    PrivateRegistry m_registry;
};

class LinkedWriter : public testing::Test {
protected:
    LinkedWriter() { m_graph.Add(m_writer.object.As<IBaseFilter>()); }

    void Connect(const CMediaType& type)
    {
        const ComPtr<IBaseFilter> filter = m_writer.object.As<IBaseFilter>();
        if (m_source)
            Check(m_graph.Builder().RemoveFilter(m_source.Get()));
        m_source = m_graph.Make<TestSource>(type);
        Check(m_graph.Connect(*m_source, *filter));
    }

    // As much of a DICOM file as the writer checks when it is named.
    Path MakeTemplate(const Path& name)
    {
        WriteText(m_scratch / name, std::string(128, '\0') + "DICM");
        return m_scratch / name;
    }

    CleanSettings m_clean;
    SystemSpy m_spy;
    Scratch m_scratch;
    TestGraph m_graph;
    WriterInterfaces m_writer;
    ComPtr<TestSource> m_source;
};

} // namespace vorn::test
