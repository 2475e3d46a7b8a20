/*
 * Records what arrives at one input pin. The pin's streaming methods let the base class act first
 * where it has a part, then add to the record under m_csRecord and set m_evRecorded. Tests read
 * copies under the same lock, or wait in WaitFor, which tests its condition again after each wake.
 * Ends of stream also go to m_completion, which Run, Stop and BeginFlush keep in step with the
 * filter's state.
 */
#include "harness/recording_sink.h"

namespace
{
// {6B2A7E11-3C0D-4E55-9F0A-1D2C3B4A5E61}: not registered, only reported by GetClassID.
const CLSID CLSID_TestRecordingSink = {
    0x6b2a7e11, 0x3c0d, 0x4e55, {0x9f, 0x0a, 0x1d, 0x2c, 0x3b, 0x4a, 0x5e, 0x61}};

const QiEntry kSinkInterfaces[] = {
    QiEntryOf<CRecordingSink, IAMFilterMiscFlags>(),
};
}   // namespace

CRecordingSinkPin::CRecordingSinkPin(CRecordingSink *pSink, CCritSec *pLock, HRESULT *phr)
    : CBaseInputPin("Recording sink pin", pSink, pLock, phr, L"In"), m_pSink(pSink)
{
}

HRESULT CRecordingSinkPin::CheckMediaType(const CMediaType *pmt)
{
    return m_pSink->m_options.accept ? m_pSink->m_options.accept(*pmt) : S_OK;
}

// The proposals are offered in their configured order; with two of them, positions 0 and 1 succeed
// and 2 ends the enumeration.
HRESULT CRecordingSinkPin::GetMediaType(int iPosition, CMediaType *pmt)
{
    RETURN_HR_IF(E_INVALIDARG, iPosition < 0);
    const auto &proposals = m_pSink->m_options.proposals;
    RETURN_HR_IF(VFW_S_NO_MORE_ITEMS, static_cast<size_t>(iPosition) >= proposals.size());
    return pmt->Set(proposals[static_cast<size_t>(iPosition)]);
}

STDMETHODIMP CRecordingSinkPin::GetAllocator(IMemAllocator **ppAllocator)
{
    if (!m_pSink->m_options.bOwnAllocator)
        return CBaseInputPin::GetAllocator(ppAllocator);
    RETURN_HR_IF(E_POINTER, ppAllocator == nullptr);
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    // Created on the first request and kept, so later requests get the same object and
    // NotifyAllocator has one to compare with.
    if (!m_pOwnAllocator)
        RETURN_IF_FAILED(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IMemAllocator, m_pOwnAllocator.PutVoid()));
    return m_pOwnAllocator.CopyTo(ppAllocator);
}

STDMETHODIMP CRecordingSinkPin::NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly)
{
    RETURN_IF_FAILED(m_pSink->m_options.hrNotifyAllocator);
    if (m_pSink->m_options.bOwnAllocator)
    {
        CAutoLock lock(m_pLock);
        // Also refuses when upstream never asked for the sink's allocator, since none exists then.
        RETURN_HR_IF(E_FAIL, !m_pOwnAllocator || pAllocator != m_pOwnAllocator.Get());
    }
    return CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

STDMETHODIMP CRecordingSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES *pProps)
{
    RETURN_HR_IF(E_POINTER, pProps == nullptr);
    // A buffer count of 0 stands for no requirements set, and E_NOTIMPL tells upstream that the
    // pin has none.
    RETURN_HR_IF(E_NOTIMPL, m_pSink->m_options.requirements.cBuffers == 0);
    *pProps = m_pSink->m_options.requirements;
    return S_OK;
}

STDMETHODIMP CRecordingSinkPin::Receive(IMediaSample *pSample)
{
    const HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class answers S_FALSE while flushing and an error when it refuses the sample, for
    // example when stopped. Neither kind is recorded.
    if (hr != S_OK)
        return hr;
    ReceivedSample record;
    BYTE *pBuffer = nullptr;
    if (SUCCEEDED(pSample->GetPointer(&pBuffer)))
    {
        record.pBuffer = pBuffer;
        record.cbBuffer = pSample->GetSize();
        const long cb = pSample->GetActualDataLength();
        // The bytes are copied because upstream may refill the buffer once the sample is released;
        // pBuffer is kept only as an address to compare.
        if (cb > 0)
            record.bytes.assign(pBuffer, pBuffer + cb);
    }
    record.hrTime = pSample->GetTime(&record.rtStart, &record.rtStop);
    record.bDiscontinuity = pSample->IsDiscontinuity() == S_OK;
    record.bSyncPoint = pSample->IsSyncPoint() == S_OK;
    record.bPreroll = pSample->IsPreroll() == S_OK;
    AM_MEDIA_TYPE *pRaw = nullptr;
    // S_FALSE with a null pointer means that no type is attached. Otherwise the caller owns the
    // returned structure, so MediaTypePtr frees it after the copy.
    if (pSample->GetMediaType(&pRaw) == S_OK && pRaw != nullptr)
    {
        MediaTypePtr attached(pRaw);
        record.mediaType.emplace(*attached);
    }
    // The base Receive call above filled these properties for the current sample.
    record.dwStreamId = SampleProps()->dwStreamId;
    record.dwThreadId = GetCurrentThreadId();

    // Taken only now, with the record complete, so that no call into the sample is made under the
    // lock.
    CAutoLock lock(&m_pSink->m_csRecord);
    m_pSink->m_samples.push_back(std::move(record));
    m_pSink->Recorded();
    // The configured answer comes after the recording, so a sample answered with a failure still
    // counts as received.
    return m_pSink->m_hrReceive;
}

// The callback runs without m_csRecord, as it may call upstream. The count rises before
// m_completion is told, so a test woken by WaitForEndOfStream may run before the graph hears of
// the end.
STDMETHODIMP CRecordingSinkPin::EndOfStream()
{
    if (m_pSink->m_options.onEndOfStream)
    {
        ComPtr<IPin> upstream;   // asked for on the streaming thread, so through the leaf lock
        ConnectedTo(upstream.Put());
        m_pSink->m_options.onEndOfStream(upstream.Get());
    }
    {
        CAutoLock lock(&m_pSink->m_csRecord);
        ++m_pSink->m_cEndOfStream;
        m_pSink->Recorded();
    }
    // Renderers report the end of the stream to the graph; outside a graph there is no one to tell.
    m_pSink->m_completion.EndOfStream();
    return S_OK;
}

STDMETHODIMP CRecordingSinkPin::BeginFlush()
{
    RETURN_IF_FAILED(CBaseInputPin::BeginFlush());
    // An end of stream still held back belongs to the data being flushed and must not be reported
    // later.
    m_pSink->m_completion.Forget();
    CAutoLock lock(&m_pSink->m_csRecord);
    ++m_pSink->m_cBeginFlush;
    m_pSink->Recorded();
    return S_OK;
}

STDMETHODIMP CRecordingSinkPin::EndFlush()
{
    RETURN_IF_FAILED(CBaseInputPin::EndFlush());
    CAutoLock lock(&m_pSink->m_csRecord);
    ++m_pSink->m_cEndFlush;
    m_pSink->Recorded();
    return S_OK;
}

STDMETHODIMP CRecordingSinkPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CBaseInputPin::NewSegment(tStart, tStop, dRate);
    CAutoLock lock(&m_pSink->m_csRecord);
    m_pSink->m_segments.push_back({tStart, tStop, dRate});
    m_pSink->Recorded();
    return S_OK;
}

STDMETHODIMP CRecordingSink::Stop()
{
    m_completion.Forget();
    return CBaseFilter::Stop();
}

STDMETHODIMP CRecordingSink::Run(REFERENCE_TIME tStart)
{
    RETURN_IF_FAILED(CBaseFilter::Run(tStart));
    // Told only after the base class has really entered the running state; a failed Run leaves a
    // held end of stream held.
    m_completion.Running();
    return S_OK;
}

// m_options is constant, so the answer for Receive is copied into m_hrReceive, which
// SetReceiveResult can change during streaming.
CRecordingSink::CRecordingSink(const RecordingSinkOptions &options, HRESULT *phr)
    : CBaseFilter("Test recording sink", nullptr, &m_csFilter, CLSID_TestRecordingSink), m_options(options),
      m_hrReceive(options.hrReceive)
{
    m_pPin.reset(new (std::nothrow) CRecordingSinkPin(this, &m_csFilter, phr));
    if (m_pPin == nullptr || !m_evRecorded)
        *phr = E_OUTOFMEMORY;
}

STDMETHODIMP CRecordingSink::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    const HRESULT hr = QueryFromTable(this, kSinkInterfaces, riid, ppv);
    // The base class is asked only when the table does not know the interface; other errors go
    // back unchanged.
    return hr == E_NOINTERFACE ? CBaseFilter::NonDelegatingQueryInterface(riid, ppv) : hr;
}

CBasePin *CRecordingSink::GetPin(int n)
{
    return n == 0 ? m_pPin.get() : nullptr;
}

// Returns a copy, so the caller can walk it without the lock while more samples arrive.
std::vector<ReceivedSample> CRecordingSink::Samples() const
{
    CAutoLock lock(&m_csRecord);
    return m_samples;
}

size_t CRecordingSink::SampleCount() const
{
    CAutoLock lock(&m_csRecord);
    return m_samples.size();
}

std::vector<ReceivedSegment> CRecordingSink::Segments() const
{
    CAutoLock lock(&m_csRecord);
    return m_segments;
}

int CRecordingSink::EndOfStreamCount() const
{
    CAutoLock lock(&m_csRecord);
    return m_cEndOfStream;
}

int CRecordingSink::BeginFlushCount() const
{
    CAutoLock lock(&m_csRecord);
    return m_cBeginFlush;
}

int CRecordingSink::EndFlushCount() const
{
    CAutoLock lock(&m_csRecord);
    return m_cEndFlush;
}

// Leaves the answer for Receive and m_evRecorded alone. An event still set merely makes the next
// WaitFor test its condition once more.
void CRecordingSink::ClearRecord()
{
    CAutoLock lock(&m_csRecord);
    m_samples.clear();
    m_segments.clear();
    m_cEndOfStream = m_cBeginFlush = m_cEndFlush = 0;
}

ComPtr<IMemAllocator> CRecordingSink::Allocator() const
{
    CAutoLock lock(m_pLock);
    return ComPtr<IMemAllocator>(m_pPin->PeekAllocator());
}

BOOL CRecordingSink::ReadOnly() const
{
    CAutoLock lock(m_pLock);
    return m_pPin->IsReadOnly();
}

void CRecordingSink::SetReceiveResult(HRESULT hr)
{
    CAutoLock lock(&m_csRecord);
    m_hrReceive = hr;
}

// Called with m_csRecord held and after the record has changed, so a woken waiter sees the change.
void CRecordingSink::Recorded()
{
    m_evRecorded.Set();
}

// Tests before it waits, so what was recorded earlier counts and a timeout of 0 still tests once.
// A record made between the test and the wait leaves the event set, and the wait returns at once.
bool CRecordingSink::WaitFor(const std::function<bool()> &done, DWORD dwTimeout)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        {
            CAutoLock lock(&m_csRecord);
            if (done())
                return true;
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= dwTimeout)
            return false;
        m_evRecorded.Wait(dwTimeout - elapsed);
    }
}

// Counts from the last ClearRecord, not from this call: with 3 samples already recorded, waiting
// for 3 returns at once.
bool CRecordingSink::WaitForSamples(size_t count, DWORD dwTimeout)
{
    // WaitFor runs the test under m_csRecord.
    return WaitFor([&]() REQUIRES(m_csRecord) { return m_samples.size() >= count; }, dwTimeout);
}

bool CRecordingSink::WaitForEndOfStream(DWORD dwTimeout)
{
    return WaitFor([&]() REQUIRES(m_csRecord) { return m_cEndOfStream > 0; }, dwTimeout);
}

ComPtr<CRecordingSink> CreateRecordingSink(const RecordingSinkOptions &options)
{
    HRESULT hr = S_OK;
    ComPtr<CRecordingSink> sink(new (std::nothrow) CRecordingSink(options, &hr));
    if (FAILED(hr))
        return nullptr;
    return sink;
}
