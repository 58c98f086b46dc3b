// What input and output pins have in common: identity, media types and the connection.
#pragma once

#include "dshow/filter.h"

namespace vorn {

// A pin is an object of its own to QueryInterface, but lives as long as its filter and shares that one's count.
class CBasePin : public Implements<CUnknown, IPin, IQualityControl> {
public:
    CBasePin(CBaseFilter& filter, std::wstring name, PIN_DIRECTION direction);

    ULONG NonDelegatingAddRef() override { return m_filter.AddRef(); }
    ULONG NonDelegatingRelease() override { return m_filter.Release(); }

    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** peer) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    // These pins do not manage quality.
    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return E_NOTIMPL; }
    STDMETHODIMP SetSink(IQualityControl*) override { return S_OK; }

    // The filter's state changes, told to connected pins under the filter lock.
    virtual HRESULT Active() { return S_OK; }   // stopped to paused
    virtual HRESULT Run() { return S_OK; }      // paused to running
    virtual HRESULT Pause() { return S_OK; }    // running to paused
    virtual HRESULT Inactive() { return S_OK; } // to stopped

    CBaseFilter& Filter() const { return m_filter; }
    const std::wstring& Name() const { return m_name; }

    // Steady under the filter lock, and while the filter is not stopped.
    bool IsConnected() const { return static_cast<bool>(m_peer); }
    IPin* GetConnected() const { return m_peer.Get(); }
    const CMediaType& CurrentMediaType() const { return m_type; }

protected:
    // S_OK accepts the type. It is also asked about types that are never connected.
    virtual HRESULT CheckMediaType(const CMediaType& type) = 0;
    // The types to propose, the best first.
    virtual std::vector<CMediaType> PreferredMediaTypes() { return {}; }

    // The steps of a connection, under the filter lock. BreakConnect undoes them, also after a failed attempt.
    virtual HRESULT CheckConnect(IPin& peer);
    virtual HRESULT CompleteConnect(IPin& /*peer*/) { return S_OK; }
    virtual HRESULT BreakConnect() { return S_OK; }

    // Refuses a pin that is connected or not stopped.
    HRESULT CheckFreeToConnect() const;
    // Goes through the steps above for one type.
    HRESULT AttemptConnection(IPin& peer, const AM_MEDIA_TYPE& type);

private:
    // Has the other side agree, between this side's checks and CompleteConnect.
    virtual HRESULT Handshake(IPin& peer) { return CompleteConnect(peer); }
    HRESULT Establish(IPin& peer, const CMediaType& type);
    void SetConnection(ComPtr<IPin> peer, CMediaType type);

    CBaseFilter& m_filter;
    const std::wstring m_name;
    const PIN_DIRECTION m_direction;

    // Not the filter lock: a streaming thread may ask about the connection while Stop waits for it.
    CCritSec m_connectionLock;
    ComPtr<IPin> m_peer;
    CMediaType m_type;
};

} // namespace vorn
