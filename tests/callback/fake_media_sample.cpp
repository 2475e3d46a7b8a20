/*
 * Implements a sample that hands out one fixed buffer and counts what is done to it. Every
 * interface method adds to m_cTouches, directly or by passing its result through Touched, while
 * GetPointer also keeps a count of its own. The test picks the results of GetPointer and GetTime
 * beforehand; the setters refuse with E_NOTIMPL. The reference count never frees the object, it is
 * only compared with its starting value at destruction.
 */
#include "tests/callback/fake_media_sample.h"

#include <gtest/gtest.h>

FakeMediaSample::FakeMediaSample(REFERENCE_TIME rtStart) : m_rtStart(rtStart)
{
}

FakeMediaSample::~FakeMediaSample()
{
    // The count starts at 1 for the test's own reference, so 2 here means an AddRef without its
    // Release, and 0 a Release too many.
    EXPECT_EQ(m_cRef.load(), 1) << "sample references not given back";
}

HRESULT FakeMediaSample::Touched(HRESULT hr)
{
    ++m_cTouches;
    return hr;
}

STDMETHODIMP FakeMediaSample::QueryInterface(REFIID riid, void **ppv)
{
    ++m_cTouches;
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMediaSample))
    {
        *ppv = static_cast<IMediaSample *>(this);
        // Counts as a touch of its own, so a successful query adds 2 to m_cTouches and a refused
        // one adds 1.
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FakeMediaSample::AddRef()
{
    ++m_cTouches;
    return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) FakeMediaSample::Release()
{
    ++m_cTouches;
    // Owned by the test: never deleted through Release.
    return static_cast<ULONG>(--m_cRef);
}

STDMETHODIMP FakeMediaSample::GetPointer(BYTE **ppBuffer)
{
    // Counted before the null check, so refused and failing calls show up in GetPointerCalls too.
    ++m_cGetPointer;
    if (ppBuffer == nullptr)
        return Touched(E_POINTER);
    *ppBuffer = SUCCEEDED(m_hrGetPointer) ? m_buffer.data() : nullptr;
    return Touched(m_hrGetPointer);
}

STDMETHODIMP_(long) FakeMediaSample::GetSize()
{
    ++m_cTouches;
    return kBufferBytes;
}

STDMETHODIMP FakeMediaSample::GetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr)
        return Touched(E_POINTER);
    // A failing m_hrGetTime leaves both outputs as the caller had them. Otherwise the span is one
    // unit long: a start of 500 ends at 501.
    if (SUCCEEDED(m_hrGetTime))
    {
        *pTimeStart = m_rtStart;
        *pTimeEnd = m_rtStart + 1;
    }
    return Touched(m_hrGetTime);
}

STDMETHODIMP FakeMediaSample::SetTime(REFERENCE_TIME *, REFERENCE_TIME *)
{
    return Touched(E_NOTIMPL);
}

STDMETHODIMP FakeMediaSample::IsSyncPoint()
{
    return Touched(S_OK);
}

STDMETHODIMP FakeMediaSample::SetSyncPoint(BOOL)
{
    return Touched(E_NOTIMPL);
}

STDMETHODIMP FakeMediaSample::IsPreroll()
{
    return Touched(S_FALSE);
}

STDMETHODIMP FakeMediaSample::SetPreroll(BOOL)
{
    return Touched(E_NOTIMPL);
}

STDMETHODIMP_(long) FakeMediaSample::GetActualDataLength()
{
    ++m_cTouches;
    return kBufferBytes;
}

STDMETHODIMP FakeMediaSample::SetActualDataLength(long)
{
    return Touched(E_NOTIMPL);
}

STDMETHODIMP FakeMediaSample::GetMediaType(AM_MEDIA_TYPE **ppMediaType)
{
    if (ppMediaType != nullptr)
        *ppMediaType = nullptr;
    return Touched(S_FALSE);
}

STDMETHODIMP FakeMediaSample::SetMediaType(AM_MEDIA_TYPE *)
{
    return Touched(E_NOTIMPL);
}

STDMETHODIMP FakeMediaSample::IsDiscontinuity()
{
    return Touched(S_FALSE);
}

STDMETHODIMP FakeMediaSample::SetDiscontinuity(BOOL)
{
    return Touched(E_NOTIMPL);
}

STDMETHODIMP FakeMediaSample::GetMediaTime(LONGLONG *, LONGLONG *)
{
    return Touched(VFW_E_MEDIA_TIME_NOT_SET);
}

STDMETHODIMP FakeMediaSample::SetMediaTime(LONGLONG *, LONGLONG *)
{
    return Touched(E_NOTIMPL);
}
