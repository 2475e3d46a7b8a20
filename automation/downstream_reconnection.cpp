#include "automation/downstream_reconnection.h"

#include "baseclasses/comptr.h"
#include "baseclasses/hresult.h"

#include <utility>

namespace
{
constexpr DWORD kStateTimeout = 1000;
// One bound on the enumerator answers of a walk, all filters together, so that an enumerator that
// never ends (out of sync, or pins, for ever) cannot hold it; a pin reached twice is the recorded-pin
// set's business. A filter answers once per pin and once at its end: this leaves room for a graph
// that fills the first 16384 records with filters of many pins.
constexpr size_t kMaxWalkAnswers = 16 * kInitialConnectionRecords;

template <class T>
void ReleaseCounted(T *&p, BYTE &count)
{
    for (; p != nullptr && count > 0; --count)
        p->Release();
    p = nullptr;
    count = 0;
}

// Stops the graph unless it is stopped; *pRestart says whether it was running.
HRESULT StopGraph(IGraphBuilder *pGraph, bool *pRestart)
{
    ComPtr<IMediaControl> control;
    RETURN_HR_IF(E_NOINTERFACE,
                 FAILED(pGraph->QueryInterface(IID_IMediaControl, control.PutVoid())) || !control);
    // Only the state counts, not the result code (an intermediate state is still a state).
    OAFilterState state = State_Stopped;
    control->GetState(kStateTimeout, &state);
    if (state != State_Stopped)
    {
        *pRestart = state == State_Running;
        control->Stop();
    }
    // A query that reports nothing does not count as stopped.
    state = State_Running;
    control->GetState(kStateTimeout, &state);
    RETURN_HR_IF(VFW_E_NOT_STOPPED, state != State_Stopped);
    return S_OK;
}

void RunGraph(IGraphBuilder *pGraph)
{
    // Best effort: the connections are rebuilt whether or not the graph runs again.
    ComPtr<IMediaControl> control;
    if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaControl, control.PutVoid())) && control)
        control->Run();
}

bool HasBothPins(const CONNECTION_RECORD &record)
{
    return record.pFromPin != nullptr && record.pToPin != nullptr;
}
} // namespace

void ReleaseConnectionRecord(CONNECTION_RECORD &record)
{
    ReleaseCounted(record.pFromPin, record.cFromPin);
    ReleaseCounted(record.pFromFilter, record.cFromFilter);
    ReleaseCounted(record.pToPin, record.cToPin);
    ReleaseCounted(record.pToFilter, record.cToFilter);
}

CConnectionTable::~CConnectionTable()
{
    for (CONNECTION_RECORD &record : m_records)
        ReleaseConnectionRecord(record);
}

HRESULT CConnectionTable::Reserve(size_t cRecords)
{
    return m_records.Reserve(cRecords) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CConnectionTable::Append(const CONNECTION_RECORD &record)
{
    CONNECTION_RECORD kept = record;
    if ((record.pFromPin != nullptr && !m_recordedPins.Insert(record.pFromPin)) ||
        !m_records.PushBack(std::move(kept)))
    {
        // The table takes the record's references either way.
        CONNECTION_RECORD lost = record;
        ReleaseConnectionRecord(lost);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CConnectionTable::Collect(IPin *pOutPin)
{
    RETURN_HR_IF(E_POINTER, pOutPin == nullptr);
    PIN_INFO info{};
    pOutPin->QueryPinInfo(&info);
    RETURN_HR_IF(E_FAIL, info.pFilter == nullptr);
    CONNECTION_RECORD first{};
    first.pFromFilter = info.pFilter;   // QueryPinInfo's reference
    first.cFromFilter = 1;
    first.pFromPin = pOutPin;
    if (pOutPin->ConnectedTo(&first.pToPin) == S_OK && first.pToPin != nullptr)
    {
        first.cToPin = 1;
        PIN_INFO toInfo{};
        first.pToPin->QueryPinInfo(&toInfo);
        first.pToFilter = toInfo.pFilter;
        first.cToFilter = toInfo.pFilter != nullptr ? 1 : 0;
    }
    if (first.pToFilter == nullptr)
    {
        // Nothing below the pin: one record, released at once.
        ReleaseConnectionRecord(first);
        return Append(first);
    }
    const ComPtr<IBaseFilter> toFilter(first.pToFilter);
    RETURN_IF_FAILED(Append(first));
    return Walk(toFilter.Get());
}

HRESULT CConnectionTable::RecordOutput(IPin *pPin, IBaseFilter **ppToFilter)
{
    *ppToFilter = nullptr;
    PIN_DIRECTION direction = PINDIR_INPUT;
    if (FAILED(pPin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT ||
        m_recordedPins.Contains(pPin))
        return S_FALSE;
    ComPtr<IPin> toPin;
    if (pPin->ConnectedTo(toPin.Put()) != S_OK || !toPin)
        return S_FALSE;
    PIN_INFO info{};
    toPin->QueryPinInfo(&info);
    CONNECTION_RECORD record{};
    pPin->AddRef();
    record.pFromPin = pPin;
    record.cFromPin = 1;
    record.pToPin = toPin.Detach();
    record.cToPin = 1;
    record.pToFilter = info.pFilter;   // QueryPinInfo's reference
    record.cToFilter = info.pFilter != nullptr ? 1 : 0;
    if (info.pFilter != nullptr)
    {
        info.pFilter->AddRef();
        *ppToFilter = info.pFilter;
    }
    return Append(record);
}

HRESULT CConnectionTable::Walk(IBaseFilter *pFilter)
{
    // Depth first without recursion, so a long chain cannot exhaust the stack: one enumerator per
    // filter on the way down, the innermost answered first.
    NoThrowVector<ComPtr<IEnumPins>> path;
    // A filter that cannot be walked (null, no enumerator) is skipped, as is its branch.
    const auto enter = [&path](IBaseFilter *pNext) {
        ComPtr<IEnumPins> pins;
        if (pNext == nullptr || FAILED(pNext->EnumPins(pins.Put())) || !pins)
            return;
        path.PushBack(std::move(pins));
    };
    enter(pFilter);
    // Past the bound the walk ends with the records made so far: what it did not reach stays
    // connected, untouched by the rebuild.
    for (size_t cAnswers = 0; !path.Empty() && cAnswers < kMaxWalkAnswers; ++cAnswers)
    {
        IEnumPins *pPins = path.Back().Get();
        ComPtr<IPin> pin;
        ULONG cFetched = 0;
        const HRESULT hrNext = pPins->Next(1, pin.Put(), &cFetched);
        if (hrNext == VFW_E_ENUM_OUT_OF_SYNC)
        {
            pPins->Reset();   // records already made stay
            continue;
        }
        if (hrNext != S_OK)
        {
            path.PopBack();
            continue;
        }
        if (!pin)
            continue;
        ComPtr<IBaseFilter> next;
        const HRESULT hrRecord = RecordOutput(pin.Get(), next.Put());
        RETURN_IF_FAILED(hrRecord);
        if (hrRecord == S_OK)
            enter(next.Get());
    }
    return S_OK;
}

HRESULT RebuildDownstreamChain(IGraphBuilder *pGraph, IPin *pOutPin, const AM_MEDIA_TYPE *pmt)
{
    RETURN_HR_IF(E_POINTER, pGraph == nullptr || pOutPin == nullptr);
    bool restart = false;
    RETURN_IF_FAILED(StopGraph(pGraph, &restart));
    CConnectionTable table;
    if (FAILED(table.Reserve(kInitialConnectionRecords)))
    {
        if (restart)
            RunGraph(pGraph);
        return E_OUTOFMEMORY;
    }
    RETURN_IF_FAILED(table.Collect(pOutPin));
    // Every step runs whatever an earlier one gave, so as much of the chain as can be is made
    // again; the first failure is the result, so a connection left broken is never an S_OK.
    HRESULT hr = S_OK;
    const auto keepFirstFailure = [&hr](HRESULT hrStep) {
        if (SUCCEEDED(hr) && FAILED(hrStep))
            hr = hrStep;
    };
    for (size_t i = 0; i < table.Count(); ++i)
    {
        const CONNECTION_RECORD &record = table[i];
        if (!HasBothPins(record))
            continue;
        keepFirstFailure(record.pFromPin->Disconnect());
        keepFirstFailure(record.pToPin->Disconnect());
    }
    // Only the first connection is given the new type; the others negotiate theirs.
    for (size_t i = 0; i < table.Count(); ++i)
    {
        const CONNECTION_RECORD &record = table[i];
        if (!HasBothPins(record))
            continue;
        const AM_MEDIA_TYPE *pType = i == 0 ? pmt : nullptr;
        HRESULT hrConnect = pGraph->ConnectDirect(record.pFromPin, record.pToPin, pType);
        // The fallback negotiates a type of its own: after the new type itself ran out of memory,
        // a connection it makes is not the one asked for. A refusal of the new type is the
        // negotiation's to settle.
        const bool bNewTypeLost = i == 0 && pType != nullptr && hrConnect == E_OUTOFMEMORY;
        if (FAILED(hrConnect))
            hrConnect = pGraph->Connect(record.pFromPin, record.pToPin);
        keepFirstFailure(bNewTypeLost ? E_OUTOFMEMORY : hrConnect);
    }
    if (restart)
        RunGraph(pGraph);
    return hr;
}
