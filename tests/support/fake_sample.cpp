#include "tests/support/fake_sample.h"

#include <gtest/gtest.h>

CFakeSample::CFakeSample(const std::vector<BYTE> &bytes)
    : m_buffer(bytes.data(), static_cast<DWORD>(bytes.size())), m_lActual(static_cast<long>(bytes.size()))
{
}

CFakeSample::~CFakeSample()
{
    EXPECT_EQ(References(), 1) << "sample references not given back";
}

std::vector<BYTE> CFakeSample::Bytes() const
{
    return std::vector<BYTE>(m_buffer.Data(), m_buffer.Data() + m_buffer.Size());
}

void CFakeSample::SetTimes(REFERENCE_TIME rtStart, REFERENCE_TIME rtStop)
{
    m_times = Times::Both;
    m_rtStart = rtStart;
    m_rtStop = rtStop;
}

HRESULT CFakeSample::Touched(HRESULT hr)
{
    ++m_cTouches;
    return hr;
}

STDMETHODIMP CFakeSample::QueryInterface(REFIID riid, void **ppv)
{
    return Touched(Base::QueryInterface(riid, ppv));
}

STDMETHODIMP_(ULONG) CFakeSample::AddRef()
{
    ++m_cTouches;
    return Base::AddRef();
}

STDMETHODIMP_(ULONG) CFakeSample::Release()
{
    ++m_cTouches;
    return Base::Release();
}

STDMETHODIMP CFakeSample::GetPointer(BYTE **ppBuffer)
{
    ++m_cGetPointer;
    if (ppBuffer == nullptr)
        return Touched(E_POINTER);
    *ppBuffer = SUCCEEDED(m_hrGetPointer) ? m_buffer.Data() : nullptr;
    return Touched(m_hrGetPointer);
}

STDMETHODIMP_(long) CFakeSample::GetSize()
{
    ++m_cTouches;
    return static_cast<long>(m_buffer.Size());
}

STDMETHODIMP CFakeSample::GetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr)
        return Touched(E_POINTER);
    HRESULT hr = VFW_E_SAMPLE_TIME_NOT_SET;
    if (m_times != Times::None)
        hr = m_times == Times::Both ? S_OK : VFW_S_NO_STOP_TIME;
    if (m_hrGetTime)
        hr = *m_hrGetTime;
    if (SUCCEEDED(hr))
    {
        *pTimeStart = m_rtStart;
        // Without a stop time the platform's samples answer one unit past the start.
        *pTimeEnd = m_times == Times::Both ? m_rtStop : m_rtStart + 1;
    }
    return Touched(hr);
}

STDMETHODIMP CFakeSample::SetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd)
{
    m_times = pTimeStart == nullptr ? Times::None : pTimeEnd == nullptr ? Times::StartOnly : Times::Both;
    m_rtStart = pTimeStart != nullptr ? *pTimeStart : 0;
    m_rtStop = m_times == Times::Both ? *pTimeEnd : 0;
    return Touched(S_OK);
}

STDMETHODIMP CFakeSample::IsSyncPoint()
{
    return Touched(m_bSyncPoint ? S_OK : S_FALSE);
}

STDMETHODIMP CFakeSample::SetSyncPoint(BOOL bIsSyncPoint)
{
    m_bSyncPoint = bIsSyncPoint != FALSE;
    return Touched(S_OK);
}

STDMETHODIMP CFakeSample::IsPreroll()
{
    return Touched(m_bPreroll ? S_OK : S_FALSE);
}

STDMETHODIMP CFakeSample::SetPreroll(BOOL bIsPreroll)
{
    m_bPreroll = bIsPreroll != FALSE;
    return Touched(S_OK);
}

STDMETHODIMP_(long) CFakeSample::GetActualDataLength()
{
    ++m_cTouches;
    return m_lActual;
}

STDMETHODIMP CFakeSample::SetActualDataLength(long lLen)
{
    if (lLen < 0 || lLen > static_cast<long>(m_buffer.Size()))
        return Touched(VFW_E_BUFFER_OVERFLOW);
    m_lActual = lLen;
    return Touched(S_OK);
}

STDMETHODIMP CFakeSample::GetMediaType(AM_MEDIA_TYPE **ppMediaType)
{
    if (ppMediaType == nullptr)
        return Touched(E_POINTER);
    *ppMediaType = nullptr;
    if (!m_mt)
        return Touched(S_FALSE);
    *ppMediaType = CreateMediaType(&*m_mt);
    return Touched(*ppMediaType != nullptr ? S_OK : E_OUTOFMEMORY);
}

STDMETHODIMP CFakeSample::SetMediaType(AM_MEDIA_TYPE *pMediaType)
{
    if (pMediaType == nullptr)
        m_mt.reset();
    else
        m_mt = CMediaType(*pMediaType);
    return Touched(S_OK);
}

STDMETHODIMP CFakeSample::IsDiscontinuity()
{
    return Touched(m_bDiscontinuity ? S_OK : S_FALSE);
}

STDMETHODIMP CFakeSample::SetDiscontinuity(BOOL bDiscontinuity)
{
    m_bDiscontinuity = bDiscontinuity != FALSE;
    return Touched(S_OK);
}

STDMETHODIMP CFakeSample::GetMediaTime(LONGLONG *, LONGLONG *)
{
    return Touched(VFW_E_MEDIA_TIME_NOT_SET);
}

STDMETHODIMP CFakeSample::SetMediaTime(LONGLONG *, LONGLONG *)
{
    return Touched(E_NOTIMPL);
}
