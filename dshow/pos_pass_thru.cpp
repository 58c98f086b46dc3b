#include "dshow/pos_pass_thru.h"

#include "dshow/pin_queries.h"

#include <type_traits>

namespace vorn {
namespace {

// The platform's type library, which describes IMediaPosition.
constexpr GUID kQuartzTypeLibrary = {0x56a868b0, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};

} // namespace

template <class Interface, class... Parameters, class... Arguments>
HRESULT CPosPassThru::Pass(HRESULT (STDMETHODCALLTYPE Interface::*method)(Parameters...), Arguments... arguments)
{
    const auto target = PeerOf(m_input).As<Interface>(std::is_same_v<Interface, IMediaSeeking> ? IID_IMediaSeeking
                                                                                               : IID_IMediaPosition);
    return target ? (*target.*method)(arguments...) : E_NOTIMPL;
}

HRESULT CPosPassThru::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaPosition)
        return GetInterface<IMediaPosition>(this, object);
    return Implements::NonDelegatingQueryInterface(iid, object);
}

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* capabilities)
{
    return Pass(&IMediaSeeking::GetCapabilities, capabilities);
}

STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* capabilities)
{
    return Pass(&IMediaSeeking::CheckCapabilities, capabilities);
}

STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* format)
{
    return Pass(&IMediaSeeking::IsFormatSupported, format);
}

STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* format)
{
    return Pass(&IMediaSeeking::QueryPreferredFormat, format);
}

STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* format)
{
    return Pass(&IMediaSeeking::GetTimeFormat, format);
}

STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* format)
{
    return Pass(&IMediaSeeking::IsUsingTimeFormat, format);
}

STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* format)
{
    return Pass(&IMediaSeeking::SetTimeFormat, format);
}

STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* duration)
{
    return Pass(&IMediaSeeking::GetDuration, duration);
}

STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* stop)
{
    return Pass(&IMediaSeeking::GetStopPosition, stop);
}

STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    return SUCCEEDED(GetMediaTime(current, nullptr)) ? S_OK : Pass(&IMediaSeeking::GetCurrentPosition, current);
}

STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                             const GUID* sourceFormat)
{
    return Pass(&IMediaSeeking::ConvertTimeFormat, target, targetFormat, source, sourceFormat);
}

STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    return Pass(&IMediaSeeking::SetPositions, current, currentFlags, stop, stopFlags);
}

STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    return Pass(&IMediaSeeking::GetPositions, current, stop);
}

STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    return Pass(&IMediaSeeking::GetAvailable, earliest, latest);
}

STDMETHODIMP CPosPassThru::SetRate(double rate)
{
    return Pass(&IMediaSeeking::SetRate, rate);
}

STDMETHODIMP CPosPassThru::GetRate(double* rate)
{
    return Pass(&IMediaSeeking::GetRate, rate);
}

STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* preroll)
{
    return Pass(&IMediaSeeking::GetPreroll, preroll);
}

STDMETHODIMP CPosPassThru::GetTypeInfoCount(UINT* count)
{
    return StoreResult(count, 1u);
}

STDMETHODIMP CPosPassThru::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info)
{
    RETURN_IF_FAILED(StoreResult(info, nullptr));
    if (index != 0)
        return TYPE_E_ELEMENTNOTFOUND;
    ComPtr<ITypeLib> library;
    RETURN_IF_FAILED(LoadRegTypeLib(kQuartzTypeLibrary, 1, 0, locale, &library));
    return library->GetTypeInfoOfGuid(IID_IMediaPosition, info);
}

STDMETHODIMP CPosPassThru::GetIDsOfNames(REFIID /*iid*/, LPOLESTR* names, UINT count, LCID locale, DISPID* ids)
{
    ComPtr<ITypeInfo> info;
    RETURN_IF_FAILED(GetTypeInfo(0, locale, &info));
    return info->GetIDsOfNames(names, count, ids);
}

STDMETHODIMP CPosPassThru::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* arguments,
                                  VARIANT* result, EXCEPINFO* exception, UINT* badArgument)
{
    if (iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    ComPtr<ITypeInfo> info;
    RETURN_IF_FAILED(GetTypeInfo(0, locale, &info));
    return info->Invoke(static_cast<IMediaPosition*>(this), id, flags, arguments, result, exception, badArgument);
}

STDMETHODIMP CPosPassThru::get_Duration(REFTIME* duration)
{
    return Pass(&IMediaPosition::get_Duration, duration);
}

STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME time)
{
    return Pass(&IMediaPosition::put_CurrentPosition, time);
}

STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* time)
{
    return Pass(&IMediaPosition::get_CurrentPosition, time);
}

STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* time)
{
    return Pass(&IMediaPosition::get_StopTime, time);
}

STDMETHODIMP CPosPassThru::put_StopTime(REFTIME time)
{
    return Pass(&IMediaPosition::put_StopTime, time);
}

STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* time)
{
    return Pass(&IMediaPosition::get_PrerollTime, time);
}

STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME time)
{
    return Pass(&IMediaPosition::put_PrerollTime, time);
}

STDMETHODIMP CPosPassThru::put_Rate(double rate)
{
    return Pass(&IMediaPosition::put_Rate, rate);
}

STDMETHODIMP CPosPassThru::get_Rate(double* rate)
{
    return Pass(&IMediaPosition::get_Rate, rate);
}

STDMETHODIMP CPosPassThru::CanSeekForward(LONG* can)
{
    return Pass(&IMediaPosition::CanSeekForward, can);
}

STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* can)
{
    return Pass(&IMediaPosition::CanSeekBackward, can);
}

} // namespace vorn
