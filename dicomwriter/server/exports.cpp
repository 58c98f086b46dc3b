// The four exports of VXDicWrt2.dll.
#include "VXDicWrt2.h"
#include "common/registry/server_registration.h"
#include "dicomwriter/server/class_table.h"
#include "dshow/module.h"
#include "trace/trace_logger_holder.h"

using namespace vorn;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return GetClassObject(g_Templates, clsid, iid, object);
}

// S_OK is the last word of this module before it goes, and the one chance to let go of the trace file outside the
// loader lock.
STDAPI DllCanUnloadNow()
{
    const HRESULT hr = CanUnloadNow();
    if (hr == S_OK)
        TraceModuleUnload();
    return hr;
}

STDAPI DllRegisterServer()
{
    return ComGuard([] {
        if (!RegisterServerWorker(ModuleInstance(), CLSID_DICOMWrt))
            return S_OK;
        RegisterModuleTypeLibrary(ModuleInstance(), true);
        return RegisterClasses(g_Templates);
    });
}

STDAPI DllUnregisterServer()
{
    return ComGuard([] {
        if (!UnregisterServerWorker(ModuleInstance(), CLSID_DICOMWrt))
            return S_OK;
        UnregisterTypeLibrary(LIBID_VXDicWrtLib);
        return UnregisterClasses(g_Templates);
    });
}
