/* The interface through which every VORN filter tells its display name. For C and C++; no library is needed. */
#ifndef VQAVBASE_H
#define VQAVBASE_H

#include <objbase.h>

/* Defines an identifier in place, so that no translation unit has to set INITGUID. */
#ifdef __cplusplus
#define VORN_DEFINE_GUID(name, l, w1, w2, ...) EXTERN_C const GUID DECLSPEC_SELECTANY name = {l, w1, w2, {__VA_ARGS__}}
#else
#define VORN_DEFINE_GUID(name, l, w1, w2, ...) const GUID DECLSPEC_SELECTANY name = {l, w1, w2, {__VA_ARGS__}}
#endif

VORN_DEFINE_GUID(IID_IVQAVBase, 0x786cf3d2, 0x489e, 0x4645, 0xaf, 0x7a, 0x8b, 0xf2, 0xb4, 0xef, 0x39, 0xaa);

/* clang-format off */
#undef INTERFACE
#define INTERFACE IVQAVBase
DECLARE_INTERFACE_IID_(IVQAVBase, IUnknown, "786cf3d2-489e-4645-af7a-8bf2b4ef39aa")
{
#ifndef __cplusplus
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppv) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
#endif
    STDMETHOD(GetFilterName)(THIS_ BSTR* pName) PURE;
};
#undef INTERFACE

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IVQAVBase, 0x786cf3d2, 0x489e, 0x4645, 0xaf, 0x7a, 0x8b, 0xf2, 0xb4, 0xef, 0x39, 0xaa)
#endif
/* clang-format on */

#endif
