// All the interfaces through which applications and property pages set up a writer, as one member of it.
#pragma once

#include "dicomwriter/automation/encoder_options.h"
#include "dicomwriter/automation/writer_common.h"
#include "dicomwriter/automation/writer_properties.h"

namespace vorn {

class WriterAutomation {
public:
    // The owner is the writer's controlling unknown. Nothing is called during construction.
    WriterAutomation(IUnknown& owner, AutomationHost& host, SharedSettings& settings);

    // The part that serves an interface, without a new reference; null when there is none.
    IUnknown* Find(REFIID iid);

    IVXDicWrt& Properties() { return m_properties; }

private:
    class FilterName final : public InterfacePart<IVQAVBase> {
    public:
        using InterfacePart::InterfacePart;
        // Declared as the interface declares it, which for some compilers includes a no-throw specification.
        STDMETHOD(GetFilterName)(BSTR* name) override { return StoreString(name, kFilterName); }
    };

    PersistentSettings m_settings;
    FilterName m_filterName;
    WriterCommon m_common;
    EncoderOptions m_encoderOptions;
    CurrentProperties m_properties;
    WriterProperties<IVXDicWrtOld3> m_old3Properties;
    NarrowHandleProperties m_old4Properties;
};

} // namespace vorn
