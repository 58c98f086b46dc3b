#include "dshow/unknown.h"

namespace vorn {
namespace {

std::atomic<long> objectsActive = 0;

} // namespace

CUnknown::CUnknown(IUnknown* outer) : m_owner(outer ? outer : &m_inner)
{
    ++objectsActive;
}

CUnknown::~CUnknown()
{
    --objectsActive;
}

long CUnknown::ObjectsActive()
{
    return objectsActive;
}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    return iid == IID_IUnknown ? GetInterface(GetInner(), object) : E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef()
{
    return ++m_references;
}

ULONG CUnknown::NonDelegatingRelease()
{
    const ULONG left = --m_references;
    if (left == 0) {
        // A destructor may take and drop references to its own object; that must not delete it again.
        m_references = 1;
        delete this;
    }
    return left;
}

HRESULT CUnknown::Inner::QueryInterface(REFIID iid, void** object)
{
    RETURN_IF_FAILED(StoreResult(object, nullptr));
    return ComGuard([&] { return m_object.NonDelegatingQueryInterface(iid, object); });
}

} // namespace vorn
