/*
 * Answers seeking and position calls by forwarding each to the pin that the filter's input pin is
 * connected to. No position, rate or time format is kept here. Each method asks Upstream for the
 * interface afresh, makes one call and drops the reference on return, so a reconnection between
 * two calls is followed without any notice. The upstream result comes back unchanged, success
 * codes such as S_FALSE included; when Upstream itself fails, its error is returned and the
 * caller's output arguments are left untouched.
 */
#include "pos_pass_thru.h"

#include "comptr.h"
#include "hresult.h"

namespace
{
// clang-format off: a table laid out by hand
const QiEntry kPassThruInterfaces[] = {
    QiEntryOf<CPosPassThru, IMediaSeeking>(),
    // The platform headers give IMediaPosition no __uuidof.
    {&IID_IMediaPosition,
     [](void *self) -> IUnknown * { return static_cast<IMediaPosition *>(static_cast<CPosPassThru *>(self)); }},
    QiEntryOf<CPosPassThru, IDispatch, IMediaPosition>(),
};
// clang-format on
}   // namespace

// The connection is not looked at here, so the object may be created before the input pin is
// connected.
CPosPassThru::CPosPassThru(LPCSTR pName, IUnknown *pUnkOuter, IPin *pInputPin)
    : CUnknown(pName, pUnkOuter), m_pInputPin(pInputPin)
{
}

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    // IDispatch is answered through the IMediaPosition base, the only one of the two interfaces
    // that derives from it.
    const HRESULT hr = QueryFromTable(this, kPassThruInterfaces, riid, ppv);
    // Only E_NOINTERFACE falls through to CUnknown; any other result from the table is final.
    return hr == E_NOINTERFACE ? CUnknown::NonDelegatingQueryInterface(riid, ppv) : hr;
}

// Works in two steps: ConnectedTo gives the peer pin, and QueryInterface asks that pin for the
// interface. On success *pp carries a reference, which the ComPtr in the forwarding macro releases
// after the call.
template <class I>
HRESULT CPosPassThru::Upstream(REFIID riid, I **pp)
{
    *pp = nullptr;
    ComPtr<IPin> upstream;
    // The second test covers a ConnectedTo that succeeds but yields no pin.
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, FAILED(m_pInputPin->ConnectedTo(upstream.Put())) || !upstream);
    RETURN_HR_IF(E_NOTIMPL, FAILED(upstream->QueryInterface(riid, reinterpret_cast<void **>(pp))));
    return S_OK;
}

// Every member below is the upstream member of the same name, called with the same arguments.
#define ZNT_PASS_UPSTREAM(Interface, call)                                                                   \
    do                                                                                                       \
    {                                                                                                        \
        ComPtr<Interface> upstream;                                                                          \
        RETURN_IF_FAILED(Upstream(IID_##Interface, upstream.Put()));                                         \
        return upstream->call;                                                                               \
    } while (0)

// IMediaSeeking

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD *pCapabilities)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, GetCapabilities(pCapabilities));
}

// The mask is both input and output: the caller's flags go upstream and come back as the upstream
// object left them.
STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD *pCapabilities)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, CheckCapabilities(pCapabilities));
}

STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID *pFormat)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, IsFormatSupported(pFormat));
}

STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID *pFormat)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, QueryPreferredFormat(pFormat));
}

STDMETHODIMP CPosPassThru::GetTimeFormat(GUID *pFormat)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, GetTimeFormat(pFormat));
}

STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID *pFormat)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, IsUsingTimeFormat(pFormat));
}

// The chosen format lives in the upstream object, so it governs later positions passed through
// here, but does not follow the input pin to a new peer.
STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID *pFormat)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, SetTimeFormat(pFormat));
}

STDMETHODIMP CPosPassThru::GetDuration(LONGLONG *pDuration)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, GetDuration(pDuration));
}

STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG *pStop)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, GetStopPosition(pStop));
}

STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG *pCurrent)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, GetCurrentPosition(pCurrent));
}

// A null format stands for the current one, which is the upstream object's, so it is passed on as
// it is.
STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG *pTarget, const GUID *pTargetFormat, LONGLONG Source,
                                             const GUID *pSourceFormat)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat));
}

// Both positions are pointers because the flags can ask for the resulting times to be written
// back; the upstream object writes straight into the caller's variables.
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG *pCurrent, DWORD dwCurrentFlags, LONGLONG *pStop,
                                        DWORD dwStopFlags)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags));
}

STDMETHODIMP CPosPassThru::GetPositions(LONGLONG *pCurrent, LONGLONG *pStop)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, GetPositions(pCurrent, pStop));
}

STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG *pEarliest, LONGLONG *pLatest)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, GetAvailable(pEarliest, pLatest));
}

STDMETHODIMP CPosPassThru::SetRate(double dRate)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, SetRate(dRate));
}

STDMETHODIMP CPosPassThru::GetRate(double *pdRate)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, GetRate(pdRate));
}

STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG *pllPreroll)
{
    ZNT_PASS_UPSTREAM(IMediaSeeking, GetPreroll(pllPreroll));
}

// IDispatch

STDMETHODIMP CPosPassThru::GetTypeInfoCount(UINT *pctinfo)
{
    // The dispatch methods ask for IMediaPosition rather than IDispatch, so they reach the same
    // interface as the property methods below, even if the peer has another IDispatch.
    ZNT_PASS_UPSTREAM(IMediaPosition, GetTypeInfoCount(pctinfo));
}

STDMETHODIMP CPosPassThru::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, GetTypeInfo(iTInfo, lcid, ppTInfo));
}

// The IDs come from the upstream object and are meant for Invoke, which goes to the same place.
STDMETHODIMP CPosPassThru::GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                                         DISPID *rgDispId)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId));
}

// A late-bound call goes straight to the upstream Invoke and does not pass through the property
// methods here, so a change made to one of those would not be seen by scripting clients.
STDMETHODIMP CPosPassThru::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                  DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                                  UINT *puArgErr)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult,
                                             pExcepInfo, puArgErr));
}

// IMediaPosition

STDMETHODIMP CPosPassThru::get_Duration(REFTIME *plength)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, get_Duration(plength));
}

// REFTIME is a double in seconds and is not converted: 1.5 goes upstream as 1.5, never as the
// 15,000,000 units of 100 ns that IMediaSeeking would use.
STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME llTime)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, put_CurrentPosition(llTime));
}

STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME *pllTime)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, get_CurrentPosition(pllTime));
}

STDMETHODIMP CPosPassThru::get_StopTime(REFTIME *pllTime)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, get_StopTime(pllTime));
}

STDMETHODIMP CPosPassThru::put_StopTime(REFTIME llTime)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, put_StopTime(llTime));
}

STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME *pllTime)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, get_PrerollTime(pllTime));
}

STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME llTime)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, put_PrerollTime(llTime));
}

// The rate goes through IMediaPosition here and through IMediaSeeking in SetRate. A peer offering
// just one of them answers that half, and the other returns E_NOTIMPL.
STDMETHODIMP CPosPassThru::put_Rate(double dRate)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, put_Rate(dRate));
}

STDMETHODIMP CPosPassThru::get_Rate(double *pdRate)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, get_Rate(pdRate));
}

// Without a connection the flag is not written, so callers must check the result before reading
// it.
STDMETHODIMP CPosPassThru::CanSeekForward(LONG *pCanSeekForward)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, CanSeekForward(pCanSeekForward));
}

STDMETHODIMP CPosPassThru::CanSeekBackward(LONG *pCanSeekBackward)
{
    ZNT_PASS_UPSTREAM(IMediaPosition, CanSeekBackward(pCanSeekBackward));
}
