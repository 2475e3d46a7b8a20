// CHostileSample: a hostile upstream's sample. It wraps a real one and answers GetPointer and
// GetMediaType as a faulty or malicious peer might; every other member goes to the real sample. It
// answers IMediaSample only, so a receiver reads its attached type through GetMediaType.
#pragma once

#include "baseclasses/com_object.h"
#include "baseclasses/comptr.h"
#include "baseclasses/mediatype.h"

#include <dshow.h>

#include <atomic>
#include <vector>

struct HostileBehaviour
{
    // GetPointer answers S_OK with a null address from its call of this number on (0: every call),
    // the real address before; -1: never.
    int nullPointerFromCall = -1;
    // GetMediaType answers the n-th type on its n-th call and the last one after; empty: the real
    // sample's own answer.
    std::vector<CMediaType> typesInTurn;

    bool Any() const { return nullPointerFromCall >= 0 || !typesInTurn.empty(); }
};

class CHostileSample : public CComObject<IMediaSample>
{
public:
    CHostileSample(IMediaSample *pInner, HostileBehaviour behaviour);

    // IMediaSample
    STDMETHODIMP GetPointer(BYTE **ppBuffer) override;
    STDMETHODIMP_(long) GetSize() override { return m_pInner->GetSize(); }
    STDMETHODIMP GetTime(REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd) override
    {
        return m_pInner->GetTime(pStart, pEnd);
    }
    STDMETHODIMP SetTime(REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd) override
    {
        return m_pInner->SetTime(pStart, pEnd);
    }
    STDMETHODIMP IsSyncPoint() override { return m_pInner->IsSyncPoint(); }
    STDMETHODIMP SetSyncPoint(BOOL bSync) override { return m_pInner->SetSyncPoint(bSync); }
    STDMETHODIMP IsPreroll() override { return m_pInner->IsPreroll(); }
    STDMETHODIMP SetPreroll(BOOL bPreroll) override { return m_pInner->SetPreroll(bPreroll); }
    STDMETHODIMP_(long) GetActualDataLength() override { return m_pInner->GetActualDataLength(); }
    STDMETHODIMP SetActualDataLength(long lLen) override { return m_pInner->SetActualDataLength(lLen); }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE **ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE *pMediaType) override
    {
        return m_pInner->SetMediaType(pMediaType);
    }
    STDMETHODIMP IsDiscontinuity() override { return m_pInner->IsDiscontinuity(); }
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override
    {
        return m_pInner->SetDiscontinuity(bDiscontinuity);
    }
    STDMETHODIMP GetMediaTime(LONGLONG *pStart, LONGLONG *pEnd) override
    {
        return m_pInner->GetMediaTime(pStart, pEnd);
    }
    STDMETHODIMP SetMediaTime(LONGLONG *pStart, LONGLONG *pEnd) override
    {
        return m_pInner->SetMediaTime(pStart, pEnd);
    }

private:
    const ComPtr<IMediaSample> m_pInner;
    const HostileBehaviour m_behaviour;
    std::atomic<int> m_cPointerCalls{0};
    std::atomic<size_t> m_cTypeCalls{0};
};

// pSample itself when the behaviour asks nothing hostile, else a hostile sample around it (null when
// that could not be made).
ComPtr<IMediaSample> HandedSample(IMediaSample *pSample, const HostileBehaviour &behaviour);
