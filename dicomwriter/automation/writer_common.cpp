/*
 * Answers automation queries about the writer from what its host reports at the moment of the
 * call, and passes loading and committing of settings on to the shared settings object. Wherever a
 * pin number is taken it is checked before the host is asked, and 0 is the one number accepted.
 * Width, height and bit depth share one template, which reads a chosen member of the connected
 * format's BITMAPINFOHEADER.
 */
#include "dicomwriter/automation/writer_common.h"

#include <functional>

namespace vorn {
namespace {

constexpr LONG kInputPin = 0;
constexpr LONG kVideoStreamType = 1;
constexpr LONG kNotConnected = -1;

} // namespace

HRESULT WriterCommon::LoadSettings()
{
    return m_settings.Access(std::mem_fn(&WriterSettings::LoadFromRegistry));
}

HRESULT WriterCommon::CommitSettings()
{
    return m_settings.Access(std::mem_fn(&WriterSettings::CommitToRegistry));
}

HRESULT WriterCommon::get_FilterState(LONG* state)
{
    return m_host.GetFilterState(state);
}

HRESULT WriterCommon::get_InputPinName(LONG pin, BSTR* name)
{
    if (pin != kInputPin)
        return E_INVALIDARG;
    PIN_INFO info{};
    if (FAILED(m_host.InputPin().QueryPinInfo(&info)))
        return E_FAIL;
    ComPtr<IBaseFilter> filter;
    // QueryPinInfo returns the filter with a reference that the caller must release. Attach takes
    // that reference over without adding one, so it is dropped on return.
    filter.Attach(info.pFilter);
    return StoreString(name, info.achName);
}

HRESULT WriterCommon::get_IsVORNInputPinConnected(LONG pin, VARIANT_BOOL* connected)
{
    return pin == kInputPin ? StoreFlag(connected, m_host.ConnectedInput().has_value()) : E_INVALIDARG;
}

HRESULT WriterCommon::get_InputPinStreamType(LONG pin, LONG* type)
{
    return pin == kInputPin && type ? StoreResult(type, kVideoStreamType) : E_INVALIDARG;
}

// Field is a parameter because the members differ in type: biWidth is a LONG, biBitCount a WORD.
template <class Field>
HRESULT WriterCommon::GetInputHeaderField(LONG pin, Field BITMAPINFOHEADER::*field, LONG* value)
{
    if (pin != kInputPin)
        return E_INVALIDARG;
    if (!value)
        return E_POINTER;
    const auto input = m_host.ConnectedInput();
    // An unconnected pin is answered with the value -1, while a connected input that is not a
    // VideoFormat gives E_FAIL and leaves the value untouched.
    if (!input)
        return StoreResult(value, kNotConnected);
    const auto* video = std::get_if<VideoFormat>(&*input);
    return video ? StoreResult(value, video->header.*field) : E_FAIL;
}

HRESULT WriterCommon::get_InWidth(LONG pin, LONG* width)
{
    return GetInputHeaderField(pin, &BITMAPINFOHEADER::biWidth, width);
}

HRESULT WriterCommon::get_InHeight(LONG pin, LONG* height)
{
    return GetInputHeaderField(pin, &BITMAPINFOHEADER::biHeight, height);
}

HRESULT WriterCommon::get_InBits(LONG pin, LONG* bits)
{
    return GetInputHeaderField(pin, &BITMAPINFOHEADER::biBitCount, bits);
}

} // namespace vorn
