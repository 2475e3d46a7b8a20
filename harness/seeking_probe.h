// CSeekingProbe: IMediaSeeking and IMediaPosition that answer from a few fields and record what
// they are told, for checking that seeking reaches a filter. Its IUnknown is its owner's.
#pragma once

#include "baseclasses/critsec.h"

#include <control.h>
#include <dshow.h>

// Both bases inherit IUnknown, IMediaPosition through IDispatch, so the single set of three
// overrides below serves both vtables. The probe has no reference count and does not delete
// itself.
class CSeekingProbe : public IMediaSeeking, public IMediaPosition
{
public:
    // Stores pOwner without AddRef, so the probe does not keep its owner alive. The owner must be
    // non-null, because the IUnknown methods call through it unchecked, and must last as long as
    // the probe is in use. rtDuration is in 100 ns units: 10,000,000 is one second.
    explicit CSeekingProbe(IUnknown *pOwner, REFERENCE_TIME rtDuration)
        : m_pOwner(pOwner), m_rtDuration(rtDuration)
    {
    }

    // What was set through either interface.
    struct Record
    {
        int cSetPositions = 0;
        REFERENCE_TIME rtCurrent = 0;
        REFERENCE_TIME rtStop = 0;
        double dRate = 1.0;
    };
    // Hands back a copy, so a caller can examine it while other threads go on seeking.
    Record Recorded() const;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        // The owner decides which interfaces exist, so its QueryInterface has to hand out this
        // object's two interfaces for a client to reach them.
        return m_pOwner->QueryInterface(riid, ppv);
    }
    // References taken through either interface count on the owner, so a client holding one keeps
    // the owner alive.
    STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_pOwner->Release(); }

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

    // IDispatch: no type information.
    STDMETHODIMP GetTypeInfoCount(UINT *pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **ppTInfo) override;
    // Late-bound callers get nothing here; the interface has to be called through its vtable.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override
    {
        return E_NOTIMPL;
    }

    // IMediaPosition, in seconds.
    STDMETHODIMP get_Duration(REFTIME *plength) override;
    // REFTIME is a double in seconds while Record holds 100 ns units: 1.5 here corresponds to
    // 15,000,000 there.
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override;
    STDMETHODIMP get_CurrentPosition(REFTIME *pllTime) override;
    STDMETHODIMP get_StopTime(REFTIME *pllTime) override;
    STDMETHODIMP put_StopTime(REFTIME llTime) override;
    STDMETHODIMP get_PrerollTime(REFTIME *pllTime) override;
    STDMETHODIMP put_PrerollTime(REFTIME) override { return E_NOTIMPL; }
    // The rate is a plain ratio with no unit to convert, so both interfaces share one
    // implementation.
    STDMETHODIMP put_Rate(double dRate) override { return SetRate(dRate); }
    STDMETHODIMP get_Rate(double *pdRate) override { return GetRate(pdRate); }
    STDMETHODIMP CanSeekForward(LONG *pCanSeekForward) override;
    STDMETHODIMP CanSeekBackward(LONG *pCanSeekBackward) override;

private:
    IUnknown *const m_pOwner;
    // Fixed at construction, so it can be read without the lock.
    const REFERENCE_TIME m_rtDuration;
    // Mutable so that const methods such as Recorded() can take it.
    mutable CCritSec m_csRecord;   // guards m_record
    Record m_record GUARDED_BY(m_csRecord);
};
