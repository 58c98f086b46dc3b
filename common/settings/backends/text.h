// What the readable forms of a settings record share: each field is kept under its name, scalars spelt as OLE
// automation spells them.
#pragma once

#include "common/settings/archive.h"

#include <string>

namespace vorn {

// Empty when the value has no text.
std::wstring ValueToText(const void* value, std::uint32_t size, VARTYPE type);

// Leaves the value alone when the text does not convert.
HRESULT TextToValue(const std::wstring& text, void* value, std::uint32_t size, VARTYPE type);

class CVXTextPersistence : public CRefCountImpl<IVXPersistence> {
public:
    HRESULT Read(const SettingsField& field) override;
    HRESULT Write(const SettingsField& field) override;

private:
    virtual HRESULT ReadText(const wchar_t* name, std::wstring& text) = 0;
    virtual HRESULT WriteText(const wchar_t* name, const std::wstring& text) = 0;
    virtual HRESULT ReadBlob(const SettingsField&) { return E_NOTIMPL; }
    virtual HRESULT WriteBlob(const SettingsField&) { return E_NOTIMPL; }
};

} // namespace vorn
