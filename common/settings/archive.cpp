#include "common/settings/archive.h"

#include <algorithm>

namespace vorn {

HRESULT SettingsField::SetText(std::wstring_view text) const
{
    if (!CanHoldText(text.size()))
        return E_FAIL;
    *std::copy(text.begin(), text.end(), static_cast<wchar_t*>(data)) = L'\0';
    return S_OK;
}

CVXArchive::CVXArchive(IVXPersistence* persistence, Mode mode, std::uint8_t& version)
    : m_persistence(persistence), m_mode(mode)
{
    // A storage that cannot give the version will fail at the object's first field as well.
    if (UseVersionRecord)
        Exchange({&version, sizeof version, L"_vx_ser_ver_", FieldKind::Scalar, VT_UI1});
}

HRESULT CVXArchive::Exchange(const SettingsField& field)
{
    if (!m_persistence)
        return E_POINTER;
    RETURN_IF_FAILED(IsLoading() ? m_persistence->Read(field) : m_persistence->Write(field));
    return S_OK;
}

HRESULT CVXArchive::Exchange(const wchar_t* name, std::int32_t& value)
{
    return Exchange({&value, sizeof value, name, FieldKind::Scalar, VT_I4});
}

HRESULT CVXArchive::Exchange(const wchar_t* name, std::span<wchar_t> text)
{
    return Exchange({text.data(), static_cast<std::uint32_t>(text.size_bytes()), name, FieldKind::String});
}

} // namespace vorn
