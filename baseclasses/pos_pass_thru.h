// CPosPassThru: IMediaSeeking and IMediaPosition for a transform's output pin, each call passed to
// the output pin upstream of the filter's input pin. Aggregated into that output pin. Application
// threads (the graph's seeking) call it.
#pragma once

#include "unknown.h"

#include <control.h>
#include <dshow.h>

class CPosPassThru : public CUnknown, public IMediaSeeking, public IMediaPosition
{
public:
    // pInputPin is the filter's own input pin; it must outlive this object.
    CPosPassThru(LPCSTR pName, IUnknown *pUnkOuter, IPin *pInputPin);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD *pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD *pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID *pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID *pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID *pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID *pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID *pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG *pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG *pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG *pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG *pTarget, const GUID *pTargetFormat, LONGLONG Source,
                                   const GUID *pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG *pCurrent, DWORD dwCurrentFlags, LONGLONG *pStop,
                              DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG *pCurrent, LONGLONG *pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG *pEarliest, LONGLONG *pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double *pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG *pllPreroll) override;

    // IDispatch of IMediaPosition: the upstream object's own.
    STDMETHODIMP GetTypeInfoCount(UINT *pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                               DISPID *rgDispId) override;
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS *pDispParams,
                        VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override;

    // IMediaPosition
    STDMETHODIMP get_Duration(REFTIME *plength) override;
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override;
    STDMETHODIMP get_CurrentPosition(REFTIME *pllTime) override;
    STDMETHODIMP get_StopTime(REFTIME *pllTime) override;
    STDMETHODIMP put_StopTime(REFTIME llTime) override;
    STDMETHODIMP get_PrerollTime(REFTIME *pllTime) override;
    STDMETHODIMP put_PrerollTime(REFTIME llTime) override;
    STDMETHODIMP put_Rate(double dRate) override;
    STDMETHODIMP get_Rate(double *pdRate) override;
    STDMETHODIMP CanSeekForward(LONG *pCanSeekForward) override;
    STDMETHODIMP CanSeekBackward(LONG *pCanSeekBackward) override;

private:
    // The upstream output pin's interface: VFW_E_NOT_CONNECTED without one, E_NOTIMPL when the
    // upstream pin does not offer it.
    template <class I>
    HRESULT Upstream(REFIID riid, I **pp);

    IPin *const m_pInputPin;   // weak: a sibling inside the same filter
};
