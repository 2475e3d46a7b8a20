// CFakeSample: an IMediaSample over a buffer that ends at a no-access page, so that a read one byte
// past the sample faults at once. Every call on it is counted, so that a test can prove a frame was not
// touched at all. Its times, flags, data length and attached type are set as IMediaSample sets them;
// the answers of GetPointer and GetTime are the test's to choose. Owned by the test (Release never
// deletes it), whose end fails the test while a reference is still held. The counts may be read on any
// thread while a call is made on another.
#pragma once

#include <windows.h>

#include "baseclasses/com_object.h"
#include "baseclasses/mediatype.h"
#include "harness/guarded_format.h"

#include <atomic>
#include <optional>
#include <vector>

class CFakeSample : public COwnedComObject<IMediaSample>
{
public:
    // A buffer of exactly bytes.size() bytes holding them; its actual length is their count. Untimed.
    explicit CFakeSample(const std::vector<BYTE> &bytes);
    ~CFakeSample() override;

    BYTE *Buffer() const { return m_buffer.Data(); }
    std::vector<BYTE> Bytes() const;
    // What GetMediaType answers, as SetMediaType would leave it.
    void Attach(const CMediaType &mt) { m_mt = mt; }
    // As SetTime, without counting a call.
    void SetTimes(REFERENCE_TIME rtStart, REFERENCE_TIME rtStop);

    // Calls of any member, AddRef and Release included.
    LONG Touches() const { return m_cTouches.load(); }
    LONG GetPointerCalls() const { return m_cGetPointer.load(); }

    HRESULT m_hrGetPointer = S_OK;
    // When set, GetTime answers it instead of what the times say, writing them when it is a success.
    std::optional<HRESULT> m_hrGetTime;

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
    using Base = COwnedComObject<IMediaSample>;
    HRESULT Touched(HRESULT hr);

    enum class Times
    {
        None,
        StartOnly,
        Both
    };

    GuardedBuffer m_buffer;
    long m_lActual;
    Times m_times = Times::None;
    REFERENCE_TIME m_rtStart = 0;
    REFERENCE_TIME m_rtStop = 0;
    std::optional<CMediaType> m_mt;
    bool m_bDiscontinuity = false;
    bool m_bSyncPoint = false;
    bool m_bPreroll = false;
    std::atomic<LONG> m_cTouches{0};
    std::atomic<LONG> m_cGetPointer{0};
};
