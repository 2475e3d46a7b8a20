#include "tests/automation/fake_chain.h"

#include "baseclasses/hresult.h"

namespace
{
template <class T>
ComPtr<T> Created(T *p)
{
    ComPtr<T> object;
    object.Attach(p);   // created with one reference
    return object;
}

class CScriptedEnum : public CComObject<IEnumPins>
{
public:
    CScriptedEnum(const PinScript &script, int *pcResets) : m_script(script), m_pcResets(pcResets) {}

    STDMETHODIMP Next(ULONG cPins, IPin **ppPins, ULONG *pcFetched) override
    {
        RETURN_HR_IF(E_POINTER, ppPins == nullptr);
        *ppPins = nullptr;
        if (pcFetched != nullptr)
            *pcFetched = 0;
        // Both outputs are cleared before this check, so a refused call leaves a null pin and a
        // count of 0. A script hands out one pin per call, so a request for 2 cannot be served.
        RETURN_HR_IF(E_INVALIDARG, cPins != 1);
        // The script's result goes back unchanged, failures included; without a script the
        // enumeration ends at once. The count follows the pin, not the result: S_OK with no pin
        // reports 0.
        const HRESULT hr = m_script ? m_script(ppPins) : S_FALSE;
        if (pcFetched != nullptr && *ppPins != nullptr)
            *pcFetched = 1;
        return hr;
    }
    STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Reset() override
    {
        ++*m_pcResets;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumPins **) override { return E_NOTIMPL; }

private:
    const PinScript m_script;
    // Points into the filter that made this enumerator and holds no reference to it, so that
    // filter has to outlive the enumerator.
    int *const m_pcResets;
};
} // namespace

ComPtr<CStuckGraph> CStuckGraph::Create()
{
    return Created(new CStuckGraph);
}

STDMETHODIMP CStuckGraph::QueryInterface(REFIID riid, void **ppv)
{
    // Must come before the base class, which lists IMediaControl and would hand it out.
    if (!m_bControl && IsEqualIID(riid, IID_IMediaControl))
    {
        RETURN_HR_IF(E_POINTER, ppv == nullptr);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    return CComObject<IGraphBuilder, IMediaControl>::QueryInterface(riid, ppv);
}

STDMETHODIMP CStuckGraph::Run()
{
    ++m_cRun;
    return S_OK;
}

STDMETHODIMP CStuckGraph::Stop()
{
    ++m_cStop;
    return S_OK;
}

STDMETHODIMP CStuckGraph::GetState(LONG, OAFilterState *pState)
{
    RETURN_HR_IF(E_POINTER, pState == nullptr);
    *pState = State_Running;
    return S_OK;
}

ComPtr<CFakePin> CFakePin::Create(PIN_DIRECTION direction, IPin *pPeer, IBaseFilter *pOwner)
{
    ComPtr<CFakePin> pin = Created(new CFakePin);
    pin->m_direction = direction;
    pin->m_pPeer = pPeer;
    pin->m_pOwner = pOwner;
    return pin;
}

STDMETHODIMP CFakePin::ConnectedTo(IPin **ppPin)
{
    RETURN_HR_IF(E_POINTER, ppPin == nullptr);
    *ppPin = nullptr;
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !m_pPeer);
    return m_pPeer.CopyTo(ppPin);
}

STDMETHODIMP CFakePin::QueryPinInfo(PIN_INFO *pInfo)
{
    RETURN_HR_IF(E_POINTER, pInfo == nullptr);
    *pInfo = PIN_INFO{};
    pInfo->dir = m_direction;
    // Without an owner pFilter stays null from the clearing above, and the call still succeeds.
    return m_pOwner ? m_pOwner.CopyTo(&pInfo->pFilter) : S_OK;
}

STDMETHODIMP CFakePin::QueryDirection(PIN_DIRECTION *pPinDir)
{
    RETURN_HR_IF(E_POINTER, pPinDir == nullptr);
    *pPinDir = m_direction;
    return S_OK;
}

ComPtr<CFakeFilter> CFakeFilter::Create(PinScript script)
{
    ComPtr<CFakeFilter> filter = Created(new CFakeFilter);
    filter->m_script = std::move(script);
    return filter;
}

STDMETHODIMP CFakeFilter::EnumPins(IEnumPins **ppEnum)
{
    RETURN_HR_IF(E_POINTER, ppEnum == nullptr);
    *ppEnum = new CScriptedEnum(m_script, &m_cResets);
    return S_OK;
}
