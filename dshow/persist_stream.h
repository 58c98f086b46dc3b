// IPersistStream as a saved graph expects it: a version number in text, then the object's own data.
#pragma once

#include "dshow/unknown.h"

namespace vorn {

class CPersistStream : public Implements<CUnknown, IPersistStream> {
public:
    using Implements::Implements;

    STDMETHODIMP IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
    STDMETHODIMP Load(IStream* stream) override;
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

    void SetDirty(bool dirty) { m_dirty = dirty; }

protected:
    virtual DWORD GetSoftwareVersion() { return 0; }
    // The most that WriteToStream writes.
    virtual ULONG SizeMax() { return 0; }
    virtual HRESULT WriteToStream(IStream& stream) = 0;
    // `version` is the software version that wrote the data.
    virtual HRESULT ReadFromStream(IStream& stream, DWORD version) = 0;

private:
    std::atomic<bool> m_dirty = false;
};

} // namespace vorn
