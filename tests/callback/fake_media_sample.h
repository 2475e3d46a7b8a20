// A counting IMediaSample over a small buffer, for the marshaller tests. Every call on it is counted,
// so a test can prove that a dropped frame was not touched at all.
#pragma once

#include <windows.h>

#include <dshow.h>

#include <atomic>
#include <vector>

class FakeMediaSample : public IMediaSample
{
public:
    explicit FakeMediaSample(REFERENCE_TIME rtStart = 0);
    // Fails the test when a reference is still held.
    virtual ~FakeMediaSample();
    FakeMediaSample(const FakeMediaSample &) = delete;
    FakeMediaSample &operator=(const FakeMediaSample &) = delete;

    BYTE *Buffer() { return m_buffer.data(); }
    LONG BufferAddress() const { return static_cast<LONG>(reinterpret_cast<LONG_PTR>(m_buffer.data())); }
    LONG References() const { return m_cRef.load(); }
    // Calls of any member, AddRef and Release included.
    LONG Touches() const { return m_cTouches.load(); }
    LONG GetPointerCalls() const { return m_cGetPointer.load(); }

    HRESULT m_hrGetPointer = S_OK;
    HRESULT m_hrGetTime = S_OK;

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
    HRESULT Touched(HRESULT hr);

    // The fixture's picture: the callback reads all of it.
    static constexpr long kBufferBytes = 320 * 240 * 3;
    std::vector<BYTE> m_buffer = std::vector<BYTE>(kBufferBytes);
    REFERENCE_TIME m_rtStart;
    std::atomic<LONG> m_cRef{1};
    std::atomic<LONG> m_cTouches{0};
    std::atomic<LONG> m_cGetPointer{0};
};
