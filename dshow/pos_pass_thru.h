// Seeking for a filter that cannot seek itself: every call goes to the pin that feeds its input.
#pragma once

#include "dshow/media_type.h"
#include "dshow/unknown.h"

#include <control.h>

namespace vorn {

// Without a connection, or with a peer that does not seek, the calls answer E_NOTIMPL.
class CPosPassThru : public Implements<CUnknown, IMediaSeeking>, public IMediaPosition {
public:
    // Both belong to the filter that this is a part of, so no reference is taken.
    CPosPassThru(IUnknown* outer, IPin& input) : Implements(outer), m_input(input) {}

    // The times of the sample at hand, in the current time format. Where this fails, the peer tells the position.
    virtual HRESULT GetMediaTime(LONGLONG* /*start*/, LONGLONG* /*stop*/) { return E_FAIL; }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override { return Implements::QueryInterface(iid, object); }
    STDMETHODIMP_(ULONG) AddRef() override { return Implements::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Implements::Release(); }

    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;

    STDMETHODIMP get_Duration(REFTIME* duration) override;
    STDMETHODIMP put_CurrentPosition(REFTIME time) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* time) override;
    STDMETHODIMP get_StopTime(REFTIME* time) override;
    STDMETHODIMP put_StopTime(REFTIME time) override;
    STDMETHODIMP get_PrerollTime(REFTIME* time) override;
    STDMETHODIMP put_PrerollTime(REFTIME time) override;
    STDMETHODIMP put_Rate(double rate) override;
    STDMETHODIMP get_Rate(double* rate) override;
    STDMETHODIMP CanSeekForward(LONG* can) override;
    STDMETHODIMP CanSeekBackward(LONG* can) override;

private:
    template <class Interface, class... Parameters, class... Arguments>
    HRESULT Pass(HRESULT (STDMETHODCALLTYPE Interface::*method)(Parameters...), Arguments... arguments);

    IPin& m_input;
};

} // namespace vorn
