// CGuardedSample: an IMediaSample whose buffer ends at a no-access page, so that the frame step
// faulting on a byte past the sample shows at once. Its data length, attached type and the result of
// GetPointer are the test's to choose. Used on one thread at a time.
#pragma once

#include <windows.h>

#include "baseclasses/comptr.h"
#include "baseclasses/mediatype.h"
#include "tests/harness/guarded_format.h"

#include <atomic>
#include <optional>
#include <vector>

class CGuardedSample : public IMediaSample
{
public:
    // A buffer of exactly bytes.size() bytes holding them; its actual length is their count.
    static ComPtr<CGuardedSample> Create(const std::vector<BYTE> &bytes);

    BYTE *Buffer() const { return m_buffer.Data(); }
    std::vector<BYTE> Bytes() const;
    void Attach(const CMediaType &mt) { m_mt = mt; }

    HRESULT m_hrGetPointer = S_OK;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IMediaSample
    STDMETHODIMP GetPointer(BYTE **ppBuffer) override;
    STDMETHODIMP_(long) GetSize() override;
    STDMETHODIMP GetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd) override;
    STDMETHODIMP SetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
    STDMETHODIMP_(long) GetActualDataLength() override;
    STDMETHODIMP SetActualDataLength(long lLen) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE **ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE *pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
    STDMETHODIMP GetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd) override;
    STDMETHODIMP SetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd) override;

private:
    explicit CGuardedSample(const std::vector<BYTE> &bytes);
    virtual ~CGuardedSample() = default;

    std::atomic<LONG> m_cRef{1};
    GuardedBuffer m_buffer;
    long m_lActual;
    std::optional<CMediaType> m_mt;
    bool m_bDiscontinuity = false;
    bool m_bSyncPoint = false;
    bool m_bPreroll = false;
};
