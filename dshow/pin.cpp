#include "dshow/pin.h"

#include "dshow/enumerators.h"

namespace vorn {

CBasePin::CBasePin(CBaseFilter& filter, std::wstring name, PIN_DIRECTION direction)
    : m_filter(filter), m_name(std::move(name)), m_direction(direction)
{}

HRESULT CBasePin::CheckFreeToConnect() const
{
    if (IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    return m_filter.IsStopped() ? S_OK : VFW_E_NOT_STOPPED;
}

HRESULT CBasePin::CheckConnect(IPin& peer)
{
    PIN_DIRECTION direction{};
    RETURN_IF_FAILED(peer.QueryDirection(&direction));
    return direction != m_direction ? S_OK : VFW_E_INVALID_DIRECTION;
}

HRESULT CBasePin::AttemptConnection(IPin& peer, const AM_MEDIA_TYPE& type)
{
    const HRESULT hr = ComGuard([&] { return Establish(peer, CMediaType(type)); });
    if (FAILED(hr)) {
        BreakConnect();
        SetConnection(nullptr, {});
    }
    return hr;
}

HRESULT CBasePin::Establish(IPin& peer, const CMediaType& type)
{
    RETURN_IF_FAILED(CheckConnect(peer));
    // A refusal that tells nothing more than "no" becomes the code that graph builders look for.
    if (const HRESULT hr = CheckMediaType(type); hr != S_OK)
        return SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    SetConnection(&peer, type);
    return Handshake(peer);
}

void CBasePin::SetConnection(ComPtr<IPin> peer, CMediaType type)
{
    const CAutoLock lock(m_connectionLock);
    m_peer = std::move(peer);
    m_type = std::move(type);
}

STDMETHODIMP CBasePin::Disconnect()
{
    const CAutoLock lock(m_filter.FilterLock());
    if (!m_filter.IsStopped())
        return VFW_E_NOT_STOPPED;
    if (!IsConnected())
        return S_FALSE;
    RETURN_IF_FAILED(BreakConnect());
    SetConnection(nullptr, {});
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** peer)
{
    const CAutoLock lock(m_connectionLock);
    RETURN_IF_FAILED(m_peer.CopyTo(peer));
    return IsConnected() ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    const CAutoLock lock(m_connectionLock);
    RETURN_IF_FAILED(CopyMediaType(*type, m_type));
    return IsConnected() ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info)
{
    RETURN_IF_FAILED(StoreResult(info, PIN_INFO{}));
    info->dir = m_direction;
    m_name.copy(info->achName, MAX_PIN_NAME - 1);
    return ComPtr<IBaseFilter>(&m_filter).CopyTo(&info->pFilter);
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* direction)
{
    return StoreResult(direction, m_direction);
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* id)
{
    return CopyToTaskMemory(m_name, id);
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    return ComGuard([&] { return CheckMediaType(CMediaType(*type)); }) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** types)
{
    return ComGuard([&] { return MakeEnumerator(PreferredMediaTypes()).CopyTo(types); });
}

} // namespace vorn
