/*
 * Fetches an interface's description from the type library inside this module and keeps it for
 * later calls.
 */
#include "dicomwriter/automation/dispatch.h"

#include "dshow/module.h"

namespace vorn {

HRESULT TypeInfoCache::Get(UINT index, ITypeInfo** typeInfo)
{
    // Clears the result first, so each later failure leaves the caller a null pointer.
    RETURN_IF_FAILED(StoreResult(typeInfo, nullptr));
    if (index != 0)
        return TYPE_E_ELEMENTNOTFOUND;
    return ComGuard([&] {
        // Held during the load, so simultaneous first calls load once. After a failed load the
        // next call tries again.
        const std::lock_guard lock(m_mutex);
        if (!m_typeInfo)
            RETURN_IF_FAILED(Load());
        return m_typeInfo.CopyTo(typeInfo);
    });
}

HRESULT TypeInfoCache::Load()
{
    ComPtr<ITypeLib> library;
    RETURN_IF_FAILED(LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, &library));
    return library->GetTypeInfoOfGuid(m_iid, &m_typeInfo);
}

// The length is passed along, so the text needs no terminating null.
HRESULT StoreString(BSTR* out, std::wstring_view text)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace vorn
