#include "common/settings/backends/text.h"

#include <cstring>

namespace vorn {
namespace {

constexpr std::uint32_t kMaxScalarSize = sizeof(VARIANT::llVal);

} // namespace

std::wstring ValueToText(const void* value, std::uint32_t size, VARTYPE type)
{
    if (size > kMaxScalarSize)
        return {};
    VARIANT source{};
    source.vt = type;
    std::memcpy(&source.llVal, value, size);

    Variant text;
    if (FAILED(VariantChangeType(&text, &source, 0, VT_BSTR)))
        return {};
    return {text.bstrVal, SysStringLen(text.bstrVal)};
}

HRESULT TextToValue(const std::wstring& text, void* value, std::uint32_t size, VARTYPE type)
{
    if (size > kMaxScalarSize)
        return E_FAIL;

    // Whatever the converted value owns passes to the caller with its bytes.
    VARIANT converted{};
    RETURN_IF_FAILED(VariantChangeType(&converted, Variant(text).Get(), 0, type));
    std::memcpy(value, &converted.llVal, size);
    return S_OK;
}

HRESULT CVXTextPersistence::Read(const SettingsField& field)
{
    if (field.kind == FieldKind::Blob)
        return ReadBlob(field);

    std::wstring text;
    RETURN_IF_FAILED(ReadText(field.name, text));
    if (field.kind == FieldKind::String)
        return field.SetText(text);
    if (text.empty())
        return E_FAIL;
    return field.kind == FieldKind::Scalar ? TextToValue(text, field.data, field.size, field.type) : S_OK;
}

HRESULT CVXTextPersistence::Write(const SettingsField& field)
{
    switch (field.kind) {
    case FieldKind::Scalar: {
        const std::wstring text = ValueToText(field.data, field.size, field.type);
        return text.empty() ? E_FAIL : WriteText(field.name, text);
    }
    case FieldKind::String:
        return WriteText(field.name, std::wstring(field.Text()));
    case FieldKind::Blob:
        return WriteBlob(field);
    }
    return E_FAIL;
}

} // namespace vorn
