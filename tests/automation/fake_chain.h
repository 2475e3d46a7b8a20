// Doubles for the downstream reconnection: a graph that never stops (or has no IMediaControl), and
// pins and filters whose enumerators answer what a test scripts (endless pins, out of sync for
// ever). Used on one thread.
#pragma once

#include "baseclasses/com_object.h"
#include "baseclasses/comptr.h"
#include "tests/support/interface_stubs.h"

#include <control.h>
#include <dshow.h>

#include <functional>

// An IGraphBuilder whose IMediaControl reports State_Running whatever it is told, and counts the
// Stop and Run calls. Without m_bControl it answers no IMediaControl. Nothing else is done.
class CStuckGraph : public CFilterGraphStubs<CComObject<IGraphBuilder, IMediaControl>>
{
public:
    static ComPtr<CStuckGraph> Create();

    bool m_bControl = true;
    int m_cStop = 0;
    int m_cRun = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;

    // IGraphBuilder
    STDMETHODIMP Connect(IPin *, IPin *) override { return E_NOTIMPL; }
    STDMETHODIMP Render(IPin *) override { return E_NOTIMPL; }
    STDMETHODIMP RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter **) override { return E_NOTIMPL; }
    STDMETHODIMP SetLogFile(DWORD_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP Abort() override { return E_NOTIMPL; }
    STDMETHODIMP ShouldOperationContinue() override { return E_NOTIMPL; }

    // IDispatch, IMediaControl
    STDMETHODIMP GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Run() override;
    STDMETHODIMP Pause() override { return S_OK; }
    STDMETHODIMP Stop() override;
    STDMETHODIMP GetState(LONG, OAFilterState *pState) override;
    STDMETHODIMP RenderFile(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP AddSourceFilter(BSTR, IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_FilterCollection(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegFilterCollection(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP StopWhenReady() override { return E_NOTIMPL; }
};

// A pin of a direction, connected to m_pPeer (when set), owned by m_pOwner (when set).
class CFakePin : public CComObject<IPin>
{
public:
    static ComPtr<CFakePin> Create(PIN_DIRECTION direction, IPin *pPeer = nullptr,
                                   IBaseFilter *pOwner = nullptr);

    STDMETHODIMP Connect(IPin *, const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin *, const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return S_FALSE; }
    STDMETHODIMP ConnectedTo(IPin **ppPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    STDMETHODIMP QueryPinInfo(PIN_INFO *pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION *pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes **) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin **, ULONG *) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return E_NOTIMPL; }
    STDMETHODIMP BeginFlush() override { return E_NOTIMPL; }
    STDMETHODIMP EndFlush() override { return E_NOTIMPL; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }

private:
    PIN_DIRECTION m_direction = PINDIR_INPUT;
    ComPtr<IPin> m_pPeer;
    ComPtr<IBaseFilter> m_pOwner;
};

// Answers one IEnumPins::Next: S_OK with a pin (or none), or another result.
using PinScript = std::function<HRESULT(IPin **ppPin)>;

// A filter whose pin enumerators answer Next from the script; counts the Reset calls.
class CFakeFilter : public CBaseFilterStubs<CComObject<IBaseFilter>>
{
public:
    static ComPtr<CFakeFilter> Create(PinScript script = {});

    int m_cResets = 0;

    // What a graph asks of its filters succeeds.
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Pause() override { return S_OK; }
    STDMETHODIMP Run(REFERENCE_TIME) override { return S_OK; }
    STDMETHODIMP SetSyncSource(IReferenceClock *) override { return S_OK; }
    STDMETHODIMP JoinFilterGraph(IFilterGraph *, LPCWSTR) override { return S_OK; }
    STDMETHODIMP EnumPins(IEnumPins **ppEnum) override;

private:
    PinScript m_script;   // no script: no pins
};
