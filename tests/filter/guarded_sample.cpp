/*
 * Implements a media sample over a buffer of fixed size, with its state in plain members that the
 * setters change and the getters report. Stream and media times are not kept: reading them reports
 * them as not set, and setting them is refused. The object lives by its reference count and
 * deletes itself when the last reference goes.
 */
#include "tests/filter/guarded_sample.h"

ComPtr<CGuardedSample> CGuardedSample::Create(const std::vector<BYTE> &bytes)
{
    ComPtr<CGuardedSample> sample;
    // The count starts at one, and Attach takes that reference over; adding another would keep the
    // object from ever being deleted.
    sample.Attach(new CGuardedSample(bytes));
    return sample;
}

CGuardedSample::CGuardedSample(const std::vector<BYTE> &bytes)
    : m_buffer(bytes.data(), static_cast<DWORD>(bytes.size())), m_lActual(static_cast<long>(bytes.size()))
{
}

// Returns the whole buffer, whatever the actual data length is set to.
std::vector<BYTE> CGuardedSample::Bytes() const
{
    return std::vector<BYTE>(m_buffer.Data(), m_buffer.Data() + m_buffer.Size());
}

STDMETHODIMP CGuardedSample::QueryInterface(REFIID riid, void **ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMediaSample))
    {
        *ppv = static_cast<IMediaSample *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CGuardedSample::AddRef()
{
    return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) CGuardedSample::Release()
{
    // The result is kept in a local because the member is gone after the delete, and because one
    // atomic decrement lets only one caller see zero.
    const LONG cRef = --m_cRef;
    if (cRef == 0)
        delete this;
    return static_cast<ULONG>(cRef);
}

// A test that sets m_hrGetPointer to a failure gets that code back together with a null pointer.
STDMETHODIMP CGuardedSample::GetPointer(BYTE **ppBuffer)
{
    if (ppBuffer == nullptr)
        return E_POINTER;
    *ppBuffer = SUCCEEDED(m_hrGetPointer) ? m_buffer.Data() : nullptr;
    return m_hrGetPointer;
}

STDMETHODIMP_(long) CGuardedSample::GetSize()
{
    return static_cast<long>(m_buffer.Size());
}

STDMETHODIMP CGuardedSample::GetTime(REFERENCE_TIME *, REFERENCE_TIME *)
{
    return VFW_E_SAMPLE_TIME_NOT_SET;
}

STDMETHODIMP CGuardedSample::SetTime(REFERENCE_TIME *, REFERENCE_TIME *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CGuardedSample::IsSyncPoint()
{
    // S_FALSE is a success code too, so callers must compare with S_OK rather than use SUCCEEDED.
    // The preroll and discontinuity flags answer the same way.
    return m_bSyncPoint ? S_OK : S_FALSE;
}

STDMETHODIMP CGuardedSample::SetSyncPoint(BOOL bIsSyncPoint)
{
    m_bSyncPoint = bIsSyncPoint != FALSE;
    return S_OK;
}

STDMETHODIMP CGuardedSample::IsPreroll()
{
    return m_bPreroll ? S_OK : S_FALSE;
}

STDMETHODIMP CGuardedSample::SetPreroll(BOOL bIsPreroll)
{
    m_bPreroll = bIsPreroll != FALSE;
    return S_OK;
}

STDMETHODIMP_(long) CGuardedSample::GetActualDataLength()
{
    return m_lActual;
}

STDMETHODIMP CGuardedSample::SetActualDataLength(long lLen)
{
    // The limit is the buffer's size, not the current length, so a shortened sample can grow back.
    // A refused length leaves the old one in force.
    if (lLen < 0 || lLen > GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = lLen;
    return S_OK;
}

STDMETHODIMP CGuardedSample::GetMediaType(AM_MEDIA_TYPE **ppMediaType)
{
    if (ppMediaType == nullptr)
        return E_POINTER;
    *ppMediaType = nullptr;
    // S_FALSE with a null pointer means that no type is attached. Otherwise the caller gets a
    // newly created type, which it has to free.
    if (!m_mt)
        return S_FALSE;
    *ppMediaType = CreateMediaType(&*m_mt);
    return *ppMediaType != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CGuardedSample::SetMediaType(AM_MEDIA_TYPE *pMediaType)
{
    // Null detaches the type, so GetMediaType answers S_FALSE again.
    if (pMediaType == nullptr)
        m_mt.reset();
    else
        m_mt = CMediaType(*pMediaType);
    return S_OK;
}

STDMETHODIMP CGuardedSample::IsDiscontinuity()
{
    return m_bDiscontinuity ? S_OK : S_FALSE;
}

STDMETHODIMP CGuardedSample::SetDiscontinuity(BOOL bDiscontinuity)
{
    m_bDiscontinuity = bDiscontinuity != FALSE;
    return S_OK;
}

STDMETHODIMP CGuardedSample::GetMediaTime(LONGLONG *, LONGLONG *)
{
    return VFW_E_MEDIA_TIME_NOT_SET;
}

STDMETHODIMP CGuardedSample::SetMediaTime(LONGLONG *, LONGLONG *)
{
    return E_NOTIMPL;
}
