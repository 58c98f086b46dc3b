/*
 * Creates COM objects from a table of classes and tells when the server may unload. GetClassObject
 * finds the entry for a CLSID and wraps it in a factory, whose CreateInstance calls the entry's
 * create function.
 */
#include "dshow/server.h"

namespace vorn {
namespace {

std::atomic<long> serverLocks = 0;

class CClassFactory final : public Implements<CUnknown, IClassFactory> {
public:
    explicit CClassFactory(const CFactoryTemplate& entry) : m_entry(entry) {}

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        RETURN_IF_FAILED(StoreResult(object, nullptr));
        // An aggregating object can hold its part by nothing but the inner unknown.
        if (outer && iid != IID_IUnknown)
            return E_NOINTERFACE;
        return ComGuard([&] {
            // The local reference spans only the query: on success the caller's own reference
            // keeps the object, on failure nothing here does.
            const ComPtr<IUnknown> inner(m_entry.create(outer)->GetInner());
            return inner->QueryInterface(iid, object);
        });
    }

    STDMETHODIMP LockServer(BOOL lock) override
    {
        serverLocks += lock ? 1 : -1;
        return S_OK;
    }

private:
    // Referred to, not copied, so the table entry must outlive the factory.
    const CFactoryTemplate& m_entry;
};

} // namespace

HRESULT GetClassObject(ClassTable classes, REFCLSID clsid, REFIID iid, void** object)
{
    RETURN_IF_FAILED(StoreResult(object, nullptr));
    for (const CFactoryTemplate& entry : classes) {
        if (entry.clsid == clsid)
            return ComGuard([&] { return MakeCom<CClassFactory>(entry)->QueryInterface(iid, object); });
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow()
{
    // One outstanding lock or one live object is enough for S_FALSE.
    return serverLocks == 0 && CUnknown::ObjectsActive() == 0 ? S_OK : S_FALSE;
}

} // namespace vorn
