#include "common/settings/backends/binary.h"

#include <algorithm>
#include <string>

namespace vorn {
namespace {

constexpr std::uint32_t kStringMarker = 0xFFFFFFFF;
constexpr std::uint32_t kStringLengthLimit = 0x40000000;

} // namespace

HRESULT CVXBinaryPersistence::Read(const SettingsField& field)
{
    if (field.kind == FieldKind::String)
        return ReadString(field);

    std::vector<std::uint8_t> bytes(field.size);
    RETURN_IF_FAILED(ReadBytes(bytes.data(), field.size));
    std::ranges::copy(bytes, field.Bytes().begin());
    return S_OK;
}

HRESULT CVXBinaryPersistence::Write(const SettingsField& field)
{
    return field.kind == FieldKind::String ? WriteString(field.Text()) : WriteBytes(field.data, field.size);
}

HRESULT CVXBinaryPersistence::ReadString(const SettingsField& field)
{
    // A string may also come without the marker.
    std::uint32_t length = 0;
    RETURN_IF_FAILED(ReadBytes(&length, sizeof length));
    if (length == kStringMarker)
        RETURN_IF_FAILED(ReadBytes(&length, sizeof length));
    if (length >= kStringLengthLimit || !field.CanHoldText(length))
        return E_FAIL;

    std::wstring text(length, L'\0');
    if (length != 0)
        RETURN_IF_FAILED(ReadBytes(text.data(), length * sizeof(wchar_t)));
    return field.SetText(text);
}

HRESULT CVXBinaryPersistence::WriteString(std::wstring_view text)
{
    if (text.size() >= kStringLengthLimit)
        return E_FAIL;
    const auto length = static_cast<std::uint32_t>(text.size());
    RETURN_IF_FAILED(WriteBytes(&kStringMarker, sizeof kStringMarker));
    RETURN_IF_FAILED(WriteBytes(&length, sizeof length));
    return WriteBytes(text.data(), length * sizeof(wchar_t));
}

HRESULT CVXStreamPersistence::ReadBytes(void* bytes, std::uint32_t size)
{
    ULONG read = 0;
    RETURN_IF_FAILED(m_stream->Read(bytes, size, &read));
    return read == size ? S_OK : E_FAIL;
}

HRESULT CVXStreamPersistence::WriteBytes(const void* bytes, std::uint32_t size)
{
    ULONG written = 0;
    RETURN_IF_FAILED(m_stream->Write(bytes, size, &written));
    return written == size ? S_OK : E_FAIL;
}

HRESULT CVXMemoryReader::ReadBytes(void* bytes, std::uint32_t size)
{
    if (size > m_left)
        return E_FAIL;
    std::copy_n(m_next, size, static_cast<std::uint8_t*>(bytes));
    m_next += size;
    m_left -= size;
    return S_OK;
}

HRESULT CVXMemoryWriter::WriteBytes(const void* bytes, std::uint32_t size)
{
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_record.insert(m_record.end(), first, first + size);
    return S_OK;
}

} // namespace vorn
