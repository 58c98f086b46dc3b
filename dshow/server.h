// The work behind the four exports of an in-process server, driven by a table of its classes.
#pragma once

#include "dshow/media_type.h"
#include "dshow/unknown.h"

namespace vorn {

// What the filter mapper is told about a filter.
struct AMOVIESETUP_FILTER {
    const CLSID& clsid;
    const wchar_t* name;
    DWORD merit;
    std::span<const REGFILTERPINS> pins;

    REGFILTER2 ForMapper() const;
};

struct CFactoryTemplate {
    const wchar_t* name;
    const CLSID& clsid;
    // A new object without a reference. It may throw.
    CUnknown* (*create)(IUnknown* outer);
    const AMOVIESETUP_FILTER* filter = nullptr;
};

using ClassTable = std::span<const CFactoryTemplate>;

template <class T>
CUnknown* CreateInstance(IUnknown* outer)
{
    return new T(outer);
}

HRESULT GetClassObject(ClassTable classes, REFCLSID clsid, REFIID iid, void** object);

// S_OK when the module has no live object and no lock.
HRESULT CanUnloadNow();

// Enters this module as the server of the classes, and the filters among them into the DirectShow category.
HRESULT RegisterClasses(ClassTable classes);
HRESULT UnregisterClasses(ClassTable classes);

} // namespace vorn
