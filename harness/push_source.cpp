/*
 * Streams queued commands out of one output pin. The Push methods append to m_queue from the
 * calling thread; the loop takes one command at a time, runs it through the pin with no queue lock
 * held, and stores its result. Pausing the filter activates the pin, which starts the thread, and
 * stopping deactivates the pin, which joins it. m_evWork wakes the loop, while m_evIdle tells
 * waiting tests that the queue has drained. Flushes bypass the queue.
 */
#include "harness/push_source.h"

#include <algorithm>
#include <cstring>

namespace
{
// {6B2A7E10-3C0D-4E55-9F0A-1D2C3B4A5E61}: not registered, only reported by GetClassID.
const CLSID CLSID_TestPushSource = {
    0x6b2a7e10, 0x3c0d, 0x4e55, {0x9f, 0x0a, 0x1d, 0x2c, 0x3b, 0x4a, 0x5e, 0x61}};

// The first size known wins: the option, then the type's sample size, then the image size of a
// video format. With no option set, lSampleSize 0 and biSizeImage 230400, the result is 230400.
long BufferBytesFor(const CMediaType &mt, const PushSourceOptions &options)
{
    if (options.cbBuffer > 0)
        return options.cbBuffer;
    if (mt.lSampleSize > 0)
        return static_cast<long>(mt.lSampleSize);
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
        return static_cast<long>(
            reinterpret_cast<const VIDEOINFOHEADER *>(mt.pbFormat)->bmiHeader.biSizeImage);
    return 1;
}
}   // namespace

// The BYTE cast wraps the pattern: cb 4 and fill 254 give 254, 255, 0, 1.
PushFrame PushFrame::Filled(DWORD cb, BYTE fill)
{
    PushFrame frame;
    frame.bytes.resize(cb);
    for (DWORD i = 0; i < cb; ++i)
        frame.bytes[i] = static_cast<BYTE>(fill + i);
    return frame;
}

// Setting bTimed is what makes FillSample write the times; it returns the frame itself, so calls
// can be chained.
PushFrame &PushFrame::Timed(REFERENCE_TIME start, REFERENCE_TIME stop)
{
    bTimed = true;
    rtStart = start;
    rtStop = stop;
    return *this;
}

PushFrame &PushFrame::WithType(const CMediaType &mt)
{
    mediaType = mt;
    return *this;
}

// The probe takes its duration from the source's m_options, so the source must have initialised
// them before it creates the pin.
CPushSourcePin::CPushSourcePin(CPushSource *pSource, CCritSec *pLock, HRESULT *phr)
    : CBaseOutputPin("Push source pin", pSource, pLock, phr, L"Out"), m_pSource(pSource),
      m_seeking(GetOwner(), pSource->m_options.rtDuration)
{
}

STDMETHODIMP CPushSourcePin::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (IsEqualIID(riid, IID_IMediaSeeking))
        return GetInterface(static_cast<IMediaSeeking *>(&m_seeking), ppv);
    if (IsEqualIID(riid, IID_IMediaPosition))
        return GetInterface(static_cast<IMediaPosition *>(&m_seeking), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CPushSourcePin::CheckMediaType(const CMediaType *pmt)
{
    if (m_pSource->m_options.bAcceptAnyType)
        return S_OK;
    return *pmt == m_pSource->m_mt ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CPushSourcePin::GetMediaType(int iPosition, CMediaType *pmt)
{
    RETURN_HR_IF(E_INVALIDARG, iPosition < 0);
    RETURN_HR_IF(VFW_S_NO_MORE_ITEMS, iPosition > 0);
    return pmt->Set(m_pSource->m_mt);
}

// Starts from the request passed in and only raises it: a request for 1 buffer with cBuffers 2
// becomes 2, and a request for 5 stays 5.
HRESULT CPushSourcePin::DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pRequest)
{
    ALLOCATOR_PROPERTIES request = *pRequest;
    request.cBuffers = std::max(request.cBuffers, m_pSource->m_options.cBuffers);
    // The connection's type, which differs from the configured one when any type is accepted.
    request.cbBuffer = std::max(request.cbBuffer, BufferBytesFor(CurrentMediaType(), m_pSource->m_options));
    request.cbAlign = std::max(request.cbAlign, 1L);
    ALLOCATOR_PROPERTIES actual{};
    RETURN_IF_FAILED(pAlloc->SetProperties(&request, &actual));
    // An allocator may succeed and still grant less than was asked, so the granted values are
    // checked too.
    RETURN_HR_IF(E_FAIL, actual.cbBuffer < request.cbBuffer || actual.cBuffers < request.cBuffers);
    return S_OK;
}

HRESULT CPushSourcePin::DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc)
{
    RETURN_IF_FAILED(CBaseOutputPin::DecideAllocator(pPin, ppAlloc));
    // Telling the same allocator again is how a pin changes only the read-only flag.
    if (m_pSource->m_options.bReadOnly)
        return pPin->NotifyAllocator(*ppAlloc, TRUE);
    return S_OK;
}

HRESULT CPushSourcePin::Active()
{
    // The base call commits the allocator, so it must come before the thread, whose first frame
    // asks for a buffer.
    RETURN_IF_FAILED(CBaseOutputPin::Active());
    return m_pSource->StartStreaming();
}

HRESULT CPushSourcePin::Inactive()
{
    // Decommitting first releases the thread if it waits for a buffer.
    const HRESULT hr = CBaseOutputPin::Inactive();
    // Runs even when the base call failed, so the thread has ended by the time the pin reports
    // itself inactive.
    m_pSource->StopStreaming();
    return hr;
}

CPushSource::CPushSource(const CMediaType &mt, const PushSourceOptions &options, HRESULT *phr)
    : CBaseFilter("Test push source", nullptr, &m_csFilter, CLSID_TestPushSource), m_mt(mt),
      m_options(options)
{
    m_pPin.reset(new (std::nothrow) CPushSourcePin(this, &m_csFilter, phr));
    if (m_pPin == nullptr || !m_evWork || !m_evIdle)
        *phr = E_OUTOFMEMORY;
    // Nothing is queued yet, so a wait before the first push returns at once.
    m_evIdle.Set();
}

CPushSource::~CPushSource()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    StopStreaming();
}

CBasePin *CPushSource::GetPin(int n)
{
    return n == 0 ? m_pPin.get() : nullptr;
}

// Both events change under the queue lock together with the queue, so the loop cannot report idle
// between the append and the reset. Works without a running thread too: the command then waits for
// the next start.
void CPushSource::Enqueue(Command command)
{
    CAutoLock lock(&m_csQueue);
    m_queue.push_back(std::move(command));
    m_evIdle.Reset();
    m_evWork.Set();
}

void CPushSource::Push(PushFrame frame)
{
    Command command;
    command.frame = std::move(frame);
    Enqueue(std::move(command));
}

// Successive frames start one higher, wrapping at 256: count 3 and firstFill 255 give frames
// starting at 255, 0 and 1.
void CPushSource::PushFrames(int count, DWORD cb, BYTE firstFill)
{
    for (int i = 0; i < count; ++i)
        Push(PushFrame::Filled(cb, static_cast<BYTE>(firstFill + i)));
}

void CPushSource::PushNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    Command command;
    command.kind = Command::NewSegment;
    command.tStart = tStart;
    command.tStop = tStop;
    command.dRate = dRate;
    Enqueue(std::move(command));
}

void CPushSource::PushEndOfStream()
{
    Command command;
    command.kind = Command::EndOfStream;
    Enqueue(std::move(command));
}

// Commands pushed while the filter is stopped keep the source busy, so a wait then runs to its
// timeout unless the filter is paused meanwhile.
bool CPushSource::WaitUntilIdle(DWORD dwTimeout)
{
    return m_evIdle.Wait(dwTimeout);
}

// Goes straight to the pin and so overtakes queued commands. The queue is not emptied: the loop
// goes on executing commands during the flush, and their answers are recorded as usual.
HRESULT CPushSource::BeginFlush()
{
    return m_pPin->DeliverBeginFlush();
}

HRESULT CPushSource::EndFlush()
{
    return m_pPin->DeliverEndFlush();
}

std::vector<HRESULT> CPushSource::DeliverResults() const
{
    CAutoLock lock(&m_csQueue);
    return m_results;
}

std::vector<const BYTE *> CPushSource::FilledBuffers() const
{
    CAutoLock lock(&m_csQueue);
    return m_buffers;
}

ComPtr<IMemAllocator> CPushSource::Allocator() const
{
    CAutoLock lock(m_pLock);
    return ComPtr<IMemAllocator>(m_pPin->PeekAllocator());
}

HRESULT CPushSource::StartStreaming()
{
    if (m_thread.joinable())
        return S_OK;
    {
        // m_bQuit is still true after an earlier stop; left so, the new thread would return before
        // taking a command.
        CAutoLock lock(&m_csQueue);
        m_bQuit = false;
    }
    try
    {
        m_thread = std::thread([this] { StreamingLoop(); });
    }
    catch (...)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Returns early when no thread runs, which keeps commands queued before a start. Otherwise the
// command in progress finishes, and what is left in the queue is dropped.
void CPushSource::StopStreaming()
{
    if (!m_thread.joinable())
        return;
    {
        // The lock is released before the join, because the loop needs it to see m_bQuit and the
        // join would otherwise never return. Setting m_evWork wakes a loop that waits on an empty
        // queue.
        CAutoLock lock(&m_csQueue);
        m_bQuit = true;
        m_evWork.Set();
    }
    m_thread.join();
    CAutoLock lock(&m_csQueue);
    m_queue.clear();
    m_bBusy = false;
    // Releases tests waiting for commands that have just been dropped.
    m_evIdle.Set();
}

// A failed command does not end the loop; its result is stored and the next command follows. Only
// m_bQuit ends it, and it is checked before each command.
void CPushSource::StreamingLoop()
{
    for (;;)
    {
        Command command;
        bool bHaveCommand = false;
        {
            CAutoLock lock(&m_csQueue);
            if (m_bQuit)
                return;
            if (m_queue.empty())
            {
                m_evIdle.Set();
            }
            else
            {
                command = std::move(m_queue.front());
                m_queue.pop_front();
                m_bBusy = bHaveCommand = true;
            }
        }
        if (!bHaveCommand)
        {
            // A push between releasing the lock and this wait is not lost, since the event stays
            // set until a wait consumes it. An event left over from an earlier push costs one
            // empty pass.
            m_evWork.Wait();
            continue;
        }
        const HRESULT hr = Execute(command);
        CAutoLock lock(&m_csQueue);
        // The result is stored before the idle event is set, so a test that wakes from
        // WaitUntilIdle finds the answers of all executed commands.
        m_results.push_back(hr);
        m_bBusy = false;
        // Commands may have been queued while this one ran, so idle is signalled only if the queue
        // is still empty.
        if (m_queue.empty())
            m_evIdle.Set();
    }
}

HRESULT CPushSource::Execute(Command &command)
{
    switch (command.kind)
    {
    case Command::NewSegment:
        return m_pPin->DeliverNewSegment(command.tStart, command.tStop, command.dRate);
    case Command::EndOfStream:
        return m_pPin->DeliverEndOfStream();
    case Command::Frame:
        break;
    }
    return DeliverFrame(command.frame);
}

// Waits in GetDeliveryBuffer while downstream holds all the buffers. A frame that fails before its
// buffer is recorded still gets a result but no entry in m_buffers, so the two lists match by
// index only while every command is a frame that gets this far.
HRESULT CPushSource::DeliverFrame(const PushFrame &frame)
{
    ComPtr<IMediaSample> sample;
    RETURN_IF_FAILED(m_pPin->GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0));
    RETURN_IF_FAILED(FillSample(sample.Get(), frame));
    BYTE *pBuffer = nullptr;
    RETURN_IF_FAILED(sample->GetPointer(&pBuffer));
    {
        CAutoLock lock(&m_csQueue);
        m_buffers.push_back(pBuffer);
    }
    const ComPtr<IMediaSample> handed = HandedSample(sample.Get(), frame.hostile);
    RETURN_HR_IF(E_OUTOFMEMORY, !handed);
    return m_pPin->Deliver(handed.Get());
}

HRESULT FillSample(IMediaSample *pSample, const PushFrame &frame)
{
    RETURN_HR_IF(E_POINTER, pSample == nullptr);
    BYTE *pBuffer = nullptr;
    RETURN_IF_FAILED(pSample->GetPointer(&pBuffer));
    // Surplus bytes are cut: 5000 bytes for a 4096 byte buffer copy 4096 and set that as the
    // actual length.
    const long cb = std::min(static_cast<long>(frame.bytes.size()), pSample->GetSize());
    if (cb > 0)
        std::memcpy(pBuffer, frame.bytes.data(), static_cast<size_t>(cb));
    RETURN_IF_FAILED(pSample->SetActualDataLength(cb));
    REFERENCE_TIME start = frame.rtStart;
    REFERENCE_TIME stop = frame.rtStop;
    // Null pointers clear the times, so an untimed frame does not inherit those of the sample's
    // previous use.
    RETURN_IF_FAILED(frame.bTimed ? pSample->SetTime(&start, &stop) : pSample->SetTime(nullptr, nullptr));
    RETURN_IF_FAILED(pSample->SetDiscontinuity(frame.bDiscontinuity));
    RETURN_IF_FAILED(pSample->SetSyncPoint(frame.bSyncPoint));
    RETURN_IF_FAILED(pSample->SetPreroll(frame.bPreroll));
    if (frame.mediaType)
        RETURN_IF_FAILED(pSample->SetMediaType(const_cast<CMediaType *>(&*frame.mediaType)));
    // A recycled sample keeps the stream id it was given last time.
    ComPtr<IMediaSample2> sample2;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, sample2.PutVoid())))
    {
        // The whole structure is read first and written back with only the id changed, so the
        // other properties set above survive.
        AM_SAMPLE2_PROPERTIES props{};
        RETURN_IF_FAILED(sample2->GetProperties(sizeof(props), reinterpret_cast<BYTE *>(&props)));
        if (props.dwStreamId != frame.dwStreamId)
        {
            props.dwStreamId = frame.dwStreamId;
            RETURN_IF_FAILED(sample2->SetProperties(sizeof(props), reinterpret_cast<const BYTE *>(&props)));
        }
    }
    else if (frame.dwStreamId != AM_STREAM_MEDIA)
    {
        // Without IMediaSample2 the id cannot be expressed; failing keeps the sample from passing
        // as ordinary media data.
        return E_NOINTERFACE;
    }
    return S_OK;
}

ComPtr<CPushSource> CreatePushSource(const CMediaType &mt, const PushSourceOptions &options)
{
    // The filter and its pin both report construction failures through this one variable.
    HRESULT hr = S_OK;
    ComPtr<CPushSource> source(new (std::nothrow) CPushSource(mt, options, &hr));
    if (FAILED(hr))
        return nullptr;
    return source;
}
