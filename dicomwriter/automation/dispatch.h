// IUnknown and IDispatch for the parts of the writer, the latter driven by the module's own type library.
#pragma once

#include "dshow/com_ptr.h"

#include <mutex>

namespace vorn {

// An interface of a larger object, which answers for its identity and its life.
template <class Interface>
class InterfacePart : public Interface {
public:
    explicit InterfacePart(IUnknown& owner) : m_owner(owner) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override { return m_owner.QueryInterface(iid, object); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner.Release(); }

private:
    IUnknown& m_owner;
};

// One interface's description, loaded when first needed. It works without the library being registered.
class TypeInfoCache {
public:
    explicit TypeInfoCache(REFIID iid) : m_iid(iid) {}

    HRESULT Get(UINT index, ITypeInfo** typeInfo);

private:
    HRESULT Load();

    const IID m_iid;
    std::mutex m_mutex;
    ComPtr<ITypeInfo> m_typeInfo;
};

template <class Interface>
class CFilterDispatchImpl : public InterfacePart<Interface> {
public:
    using InterfacePart<Interface>::InterfacePart;

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return StoreResult(count, 1U); }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) override { return m_type.Get(index, typeInfo); }

    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        ComPtr<ITypeInfo> typeInfo;
        RETURN_IF_FAILED(m_type.Get(0, &typeInfo));
        return typeInfo->GetIDsOfNames(names, count, ids);
    }

    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override
    {
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        ComPtr<ITypeInfo> typeInfo;
        RETURN_IF_FAILED(m_type.Get(0, &typeInfo));
        return typeInfo->Invoke(static_cast<Interface*>(this), id, flags, arguments, result, exception, badArgument);
    }

private:
    TypeInfoCache m_type{__uuidof(Interface)};
};

inline HRESULT StoreFlag(VARIANT_BOOL* out, bool value)
{
    return StoreResult(out, value ? VARIANT_TRUE : VARIANT_FALSE);
}

// Gives the caller a new copy of the text.
HRESULT StoreString(BSTR* out, std::wstring_view text);

} // namespace vorn
