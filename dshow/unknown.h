// Reference counting and identity for COM objects that may be aggregated.
#pragma once

#include "dshow/com_ptr.h"

#include <atomic>

namespace vorn {

// The count and the interface map of an object. A new object has no reference yet: see MakeCom.
class CUnknown {
public:
    // With an `outer` object, IUnknown's methods go there; without, to the non-delegating ones here.
    explicit CUnknown(IUnknown* outer = nullptr);
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    // Answers IUnknown. `object` is not null and has been cleared.
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object);
    virtual ULONG NonDelegatingAddRef();
    virtual ULONG NonDelegatingRelease();

    // The controlling unknown.
    IUnknown* GetOwner() const { return m_owner; }
    // What an aggregating object holds this one by.
    IUnknown* GetInner() { return &m_inner; }

    // How many objects of this module are alive.
    static long ObjectsActive();

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(CUnknown& object) : m_object(object) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override { return m_object.NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_object.NonDelegatingRelease(); }

    private:
        CUnknown& m_object;
    };

    Inner m_inner{*this};
    IUnknown* const m_owner;
    std::atomic<ULONG> m_references = 0;
};

// Hands out an interface with a new reference.
template <class Interface>
HRESULT GetInterface(Interface* pointer, void** object)
{
    pointer->AddRef();
    *object = pointer;
    return S_OK;
}

// `Base`, a CUnknown, with more interfaces: it writes their IUnknown and answers their identifiers. An interface
// that one of them derives from is answered only by an override of NonDelegatingQueryInterface.
template <class Base, class... Interfaces>
class Implements : public Base, public Interfaces... {
public:
    using Base::Base;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        return this->GetOwner()->QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return this->GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return this->GetOwner()->Release(); }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        return (Offer<Interfaces>(iid, object) || ...) ? S_OK : Base::NonDelegatingQueryInterface(iid, object);
    }

private:
    template <class Interface>
    bool Offer(REFIID iid, void** object)
    {
        return iid == __uuidof(Interface) && SUCCEEDED(GetInterface<Interface>(this, object));
    }
};

} // namespace vorn
