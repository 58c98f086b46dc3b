// The writer's settings as the automation interfaces see them: a record that can be stored, and that knows whether it
// has changed since. It is also the writer's IPersistStream.
#pragma once

#include "common/settings/persistence.h"
#include "dicomwriter/automation/writer_settings.h"
#include "dshow/persist_stream.h"

namespace vorn {

class PersistentSettings final : public CPersistStream, public IVXSerializable {
public:
    PersistentSettings(IUnknown& owner, SharedSettings& settings) : CPersistStream(&owner), m_settings(settings) {}

    // Returns what the function returns when called on the settings, under their lock.
    template <class Function>
    HRESULT Access(Function function)
    {
        return ComGuard([&] { return m_settings.With(function); });
    }

    // As Access, and S_OK makes the settings dirty.
    template <class Function>
    HRESULT Change(Function function)
    {
        const HRESULT result = Access(function);
        if (result == S_OK)
            SetDirty(true);
        return result;
    }

    MQZRCodecSettings Codec();

    HRESULT Serialize(CVXArchive& archive) override;
    STDMETHODIMP GetClassID(CLSID* clsid) override { return StoreResult(clsid, CLSID_DICOMWrt); }

private:
    ULONG SizeMax() override;
    HRESULT WriteToStream(IStream& stream) override;
    HRESULT ReadFromStream(IStream& stream, DWORD version) override;

    SharedSettings& m_settings;
    CVXPersistenceImpl m_persistence;
};

} // namespace vorn
