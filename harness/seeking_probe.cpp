/*
 * Answers both seeking interfaces from a fixed duration and one small record of what was last set;
 * no stream is moved. Setters change m_record under m_csRecord, and getters read a copy taken by
 * Recorded(). Media time is the one format supported, so format queries compare against it and
 * conversions leave the value alone. The IMediaPosition methods turn seconds into the same units
 * and go through SetPositions and SetRate, so a change made through one interface shows in the
 * other.
 */
#include "harness/seeking_probe.h"

#include "baseclasses/hresult.h"

namespace
{
// GetCapabilities and CheckCapabilities both use this mask, so their answers agree.
constexpr DWORD kCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetDuration |
                                AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos;
// Media time counts 100 ns units, so 2.5 s is 25000000. Being a double, it also keeps the
// divisions below from dropping fractions of a second.
constexpr double kUnitsPerSecond = 10000000.0;
}   // namespace

CSeekingProbe::Record CSeekingProbe::Recorded() const
{
    // Copying under the lock gives a position, stop and rate that belong to the same moment.
    CAutoLock lock(&m_csRecord);
    return m_record;
}

STDMETHODIMP CSeekingProbe::GetCapabilities(DWORD *pCapabilities)
{
    RETURN_HR_IF(E_POINTER, pCapabilities == nullptr);
    *pCapabilities = kCapabilities;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::CheckCapabilities(DWORD *pCapabilities)
{
    RETURN_HR_IF(E_POINTER, pCapabilities == nullptr);
    // Kept because the caller's value is overwritten with the supported part. Asking for
    // CanSeekAbsolute and CanPlayBackwards leaves only the first and gives S_FALSE;
    // CanPlayBackwards alone leaves 0 and gives E_FAIL; asking for nothing gives S_OK.
    const DWORD asked = *pCapabilities;
    *pCapabilities &= kCapabilities;
    if (*pCapabilities == asked)
        return S_OK;
    return *pCapabilities != 0 ? S_FALSE : E_FAIL;
}

STDMETHODIMP CSeekingProbe::IsFormatSupported(const GUID *pFormat)
{
    RETURN_HR_IF(E_POINTER, pFormat == nullptr);
    // S_FALSE is a success code, so callers must compare with S_OK.
    return IsEqualGUID(*pFormat, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

STDMETHODIMP CSeekingProbe::QueryPreferredFormat(GUID *pFormat)
{
    return GetTimeFormat(pFormat);
}

STDMETHODIMP CSeekingProbe::GetTimeFormat(GUID *pFormat)
{
    RETURN_HR_IF(E_POINTER, pFormat == nullptr);
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::IsUsingTimeFormat(const GUID *pFormat)
{
    // The one supported format is also the one in use, so both questions have the same answer.
    return IsFormatSupported(pFormat);
}

STDMETHODIMP CSeekingProbe::SetTimeFormat(const GUID *pFormat)
{
    RETURN_HR_IF(E_POINTER, pFormat == nullptr);
    // There is nothing to store: the format in use cannot change.
    return IsEqualGUID(*pFormat, TIME_FORMAT_MEDIA_TIME) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CSeekingProbe::GetDuration(LONGLONG *pDuration)
{
    RETURN_HR_IF(E_POINTER, pDuration == nullptr);
    *pDuration = m_rtDuration;
    return S_OK;
}

// Gives the last stop position set, which is 0, not the duration, until someone sets one.
STDMETHODIMP CSeekingProbe::GetStopPosition(LONGLONG *pStop)
{
    RETURN_HR_IF(E_POINTER, pStop == nullptr);
    *pStop = Recorded().rtStop;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::GetCurrentPosition(LONGLONG *pCurrent)
{
    RETURN_HR_IF(E_POINTER, pCurrent == nullptr);
    *pCurrent = Recorded().rtCurrent;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::ConvertTimeFormat(LONGLONG *pTarget, const GUID *pTargetFormat, LONGLONG Source,
                                              const GUID *pSourceFormat)
{
    RETURN_HR_IF(E_POINTER, pTarget == nullptr);
    // A null format stands for the current one, which is media time. With both sides in media time
    // the value passes unchanged.
    const bool targetOk = pTargetFormat == nullptr || IsEqualGUID(*pTargetFormat, TIME_FORMAT_MEDIA_TIME);
    const bool sourceOk = pSourceFormat == nullptr || IsEqualGUID(*pSourceFormat, TIME_FORMAT_MEDIA_TIME);
    RETURN_HR_IF(E_INVALIDARG, !targetOk || !sourceOk);
    *pTarget = Source;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::SetPositions(LONGLONG *pCurrent, DWORD dwCurrentFlags, LONGLONG *pStop,
                                         DWORD dwStopFlags)
{
    CAutoLock lock(&m_csRecord);
    // Counts each call, even one that changes no position.
    ++m_record.cSetPositions;
    // The mask strips modifiers such as AM_SEEKING_SeekToKeyFrame, so an absolute seek carrying
    // one is still stored. Other positioning modes leave the position as it was, and values are
    // not checked against the duration.
    if ((dwCurrentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning &&
        pCurrent != nullptr)
        m_record.rtCurrent = *pCurrent;
    if ((dwStopFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning && pStop != nullptr)
        m_record.rtStop = *pStop;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::GetPositions(LONGLONG *pCurrent, LONGLONG *pStop)
{
    // One copy serves both outputs, so a seek on another thread cannot pair a new position with an
    // old stop. Either pointer may be null.
    const Record record = Recorded();
    if (pCurrent != nullptr)
        *pCurrent = record.rtCurrent;
    if (pStop != nullptr)
        *pStop = record.rtStop;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::GetAvailable(LONGLONG *pEarliest, LONGLONG *pLatest)
{
    if (pEarliest != nullptr)
        *pEarliest = 0;
    if (pLatest != nullptr)
        *pLatest = m_rtDuration;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::SetRate(double dRate)
{
    // Zero is refused and the earlier rate stays; negative rates are stored as given.
    RETURN_HR_IF(E_INVALIDARG, dRate == 0.0);
    CAutoLock lock(&m_csRecord);
    m_record.dRate = dRate;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::GetRate(double *pdRate)
{
    RETURN_HR_IF(E_POINTER, pdRate == nullptr);
    *pdRate = Recorded().dRate;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::GetPreroll(LONGLONG *pllPreroll)
{
    RETURN_HR_IF(E_POINTER, pllPreroll == nullptr);
    *pllPreroll = 0;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::GetTypeInfoCount(UINT *pctinfo)
{
    RETURN_HR_IF(E_POINTER, pctinfo == nullptr);
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::GetTypeInfo(UINT, LCID, ITypeInfo **ppTInfo)
{
    // The output is cleared although the call fails, so the caller is not left with a stray
    // pointer.
    if (ppTInfo != nullptr)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CSeekingProbe::get_Duration(REFTIME *plength)
{
    RETURN_HR_IF(E_POINTER, plength == nullptr);
    *plength = m_rtDuration / kUnitsPerSecond;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::put_CurrentPosition(REFTIME llTime)
{
    // The cast drops fractions of a unit; 1.5 s becomes 15000000. NoPositioning with a null stop
    // leaves the stop position alone, and the call counts in cSetPositions.
    LONGLONG current = static_cast<LONGLONG>(llTime * kUnitsPerSecond);
    return SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

STDMETHODIMP CSeekingProbe::get_CurrentPosition(REFTIME *pllTime)
{
    RETURN_HR_IF(E_POINTER, pllTime == nullptr);
    *pllTime = Recorded().rtCurrent / kUnitsPerSecond;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::get_StopTime(REFTIME *pllTime)
{
    RETURN_HR_IF(E_POINTER, pllTime == nullptr);
    *pllTime = Recorded().rtStop / kUnitsPerSecond;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::put_StopTime(REFTIME llTime)
{
    LONGLONG stop = static_cast<LONGLONG>(llTime * kUnitsPerSecond);
    // The mirror of put_CurrentPosition: only the stop position changes.
    return SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning);
}

STDMETHODIMP CSeekingProbe::get_PrerollTime(REFTIME *pllTime)
{
    RETURN_HR_IF(E_POINTER, pllTime == nullptr);
    *pllTime = 0;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::CanSeekForward(LONG *pCanSeekForward)
{
    RETURN_HR_IF(E_POINTER, pCanSeekForward == nullptr);
    *pCanSeekForward = OATRUE;
    return S_OK;
}

STDMETHODIMP CSeekingProbe::CanSeekBackward(LONG *pCanSeekBackward)
{
    RETURN_HR_IF(E_POINTER, pCanSeekBackward == nullptr);
    *pCanSeekBackward = OATRUE;
    return S_OK;
}
