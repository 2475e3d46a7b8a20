/*
 * Builds a filter graph, connects filters pin to pin and drives the graph through state changes
 * with a bounded wait. The constructor creates the graph and then queries its control and event
 * interfaces, keeping the first failure in m_hrCreate. Adding and connecting need the graph and
 * state changes need the control interface; without them the calls return E_UNEXPECTED. Filters
 * the graph accepted stay referenced in m_filters until Release, which the destructor also calls.
 */
#include "harness/test_graph.h"

#include <string>

namespace
{
// In milliseconds, as IMediaControl::GetState takes it.
constexpr DWORD kStateTimeout = 30000;   // a loaded machine may take seconds; only a fault takes this long
}

// Walks the pins in the filter's own enumeration order and returns the first match, or null when
// the filter is null, cannot enumerate or has no such pin.
ComPtr<IPin> FindPinOf(IBaseFilter *pFilter, PIN_DIRECTION dir, bool bUnconnectedOnly)
{
    ComPtr<IEnumPins> pins;
    if (pFilter == nullptr || FAILED(pFilter->EnumPins(pins.Put())))
        return nullptr;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.Put(), nullptr) == S_OK)
    {
        PIN_DIRECTION pinDir;
        if (FAILED(pin->QueryDirection(&pinDir)) || pinDir != dir)
            continue;
        ComPtr<IPin> peer;
        // ConnectedTo gives S_OK when there is a peer; an unconnected pin answers with a failure
        // code and is kept as a candidate.
        if (bUnconnectedOnly && pin->ConnectedTo(peer.Put()) == S_OK)
            continue;
        return pin;
    }
    return nullptr;
}

TestGraph::TestGraph()
{
    m_hrCreate = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  m_pGraph.PutVoid());
    if (SUCCEEDED(m_hrCreate))
        m_hrCreate = m_pGraph->QueryInterface(IID_IMediaControl, m_pControl.PutVoid());
    if (SUCCEEDED(m_hrCreate))
        m_hrCreate = m_pGraph->QueryInterface(IID_IMediaEventEx, m_pEvents.PutVoid());
}

TestGraph::~TestGraph()
{
    Release();
}

HRESULT TestGraph::Add(IBaseFilter *pFilter, LPCWSTR pName)
{
    RETURN_HR_IF(E_UNEXPECTED, !m_pGraph);
    RETURN_IF_FAILED(m_pGraph->AddFilter(pFilter, pName));
    // Recorded after AddFilter has succeeded, so Release does not try to remove a filter the graph
    // refused.
    m_filters.emplace_back(pFilter);
    return S_OK;
}

HRESULT TestGraph::Connect(IBaseFilter *pUpstream, IBaseFilter *pDownstream, const AM_MEDIA_TYPE *pmt)
{
    // The search skips connected pins by default, so a second Connect from the same splitter takes
    // its next free output.
    ComPtr<IPin> output = FindPinOf(pUpstream, PINDIR_OUTPUT);
    ComPtr<IPin> input = FindPinOf(pDownstream, PINDIR_INPUT);
    RETURN_HR_IF(VFW_E_NOT_FOUND, !output || !input);
    return ConnectPins(output.Get(), input.Get(), pmt);
}

HRESULT TestGraph::ConnectPins(IPin *pOutput, IPin *pInput, const AM_MEDIA_TYPE *pmt)
{
    RETURN_HR_IF(E_UNEXPECTED, !m_pGraph);
    // ConnectDirect inserts no intermediate filters, so a mismatch between the two pins shows up
    // as a failure. A null pmt leaves the media type to the pins.
    return m_pGraph->ConnectDirect(pOutput, pInput, pmt);
}

HRESULT TestGraph::Chain(const std::vector<IBaseFilter *> &filters)
{
    // All filters are added before any is connected, since the graph connects pins of filters it
    // contains. Three filters become "Filter 0" to "Filter 2" and are joined 0 to 1, then 1 to 2;
    // an empty list succeeds without doing anything.
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const std::wstring name = L"Filter " + std::to_wstring(i);
        RETURN_IF_FAILED(Add(filters[i], name.c_str()));
    }
    for (size_t i = 1; i < filters.size(); ++i)
        RETURN_IF_FAILED(Connect(filters[i - 1], filters[i]));
    return S_OK;
}

// Takes the result of the state call itself: a failure is returned at once, while a success may
// still mean that the change is in progress.
HRESULT TestGraph::WaitForState(HRESULT hrChange)
{
    RETURN_IF_FAILED(hrChange);
    OAFilterState state;
    const HRESULT hr = m_pControl->GetState(kStateTimeout, &state);
    // VFW_S_STATE_INTERMEDIATE is a success code, so a timeout would pass for a finished change if
    // it were not turned into an error.
    return hr == VFW_S_STATE_INTERMEDIATE ? VFW_E_TIME_EXPIRED : hr;
}

HRESULT TestGraph::Run()
{
    RETURN_HR_IF(E_UNEXPECTED, !m_pControl);
    return WaitForState(m_pControl->Run());
}

HRESULT TestGraph::Pause()
{
    RETURN_HR_IF(E_UNEXPECTED, !m_pControl);
    return WaitForState(m_pControl->Pause());
}

HRESULT TestGraph::Stop()
{
    RETURN_HR_IF(E_UNEXPECTED, !m_pControl);
    return WaitForState(m_pControl->Stop());
}

FILTER_STATE TestGraph::State()
{
    // Reported when there is no control interface. The zero timeout below asks for the state
    // without waiting for a pending change.
    OAFilterState state = State_Stopped;
    if (m_pControl)
        m_pControl->GetState(0, &state);
    return static_cast<FILTER_STATE>(state);
}

int TestGraph::CountEvents(long code)
{
    if (!m_pEvents)
        return 0;
    int count = 0;
    long eventCode = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    // Empties the queue without waiting, so events with other codes are gone for later calls too.
    while (m_pEvents->GetEvent(&eventCode, &param1, &param2, 0) == S_OK)
    {
        if (eventCode == code)
            ++count;
        // Event parameters may hold strings or references, so they are freed for uncounted events
        // as well.
        m_pEvents->FreeEventParams(eventCode, param1, param2);
    }
    return count;
}

// A second call finds null pointers and an empty list and does nothing, so an explicit Release
// before destruction is fine.
void TestGraph::Release()
{
    // Best effort throughout: whatever fails here, everything is still let go.
    if (m_pControl)
        m_pControl->Stop();
    if (m_pGraph)
    {
        for (auto &filter : m_filters)
            m_pGraph->RemoveFilter(filter.Get());
    }
    m_filters.clear();
    m_pEvents = nullptr;
    m_pControl = nullptr;
    m_pGraph = nullptr;
}
