// TestGraph: Wine's real filter graph (CLSID_FilterGraph) for tests: adds filters, connects their
// pins directly, changes state and waits for it, reads the graph's events, and on Release (or
// destruction) stops, removes every filter it added and lets the graph go.
#pragma once

#include "baseclasses/streams.h"

#include <vector>

// The first pin of the filter with that direction (and, when asked, no connection yet).
ComPtr<IPin> FindPinOf(IBaseFilter *pFilter, PIN_DIRECTION dir, bool bUnconnectedOnly = true);

class TestGraph
{
public:
    TestGraph();
    ~TestGraph();
    TestGraph(const TestGraph &) = delete;
    TestGraph &operator=(const TestGraph &) = delete;

    // The result of creating the graph.
    HRESULT Created() const { return m_hrCreate; }

    HRESULT Add(IBaseFilter *pFilter, LPCWSTR pName);
    // ConnectDirect from the first unconnected output pin of pUpstream to the first unconnected
    // input pin of pDownstream.
    HRESULT Connect(IBaseFilter *pUpstream, IBaseFilter *pDownstream, const AM_MEDIA_TYPE *pmt = nullptr);
    HRESULT ConnectPins(IPin *pOutput, IPin *pInput, const AM_MEDIA_TYPE *pmt = nullptr);
    // Adds each filter (named after its position) and connects them in a chain.
    HRESULT Chain(const std::vector<IBaseFilter *> &filters);

    // State changes that return once the graph has reached the state (or failed).
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    FILTER_STATE State();

    // Takes every queued event off the graph and counts those with the code.
    int CountEvents(long code);

    IGraphBuilder *Builder() const { return m_pGraph.Get(); }
    IMediaControl *Control() const { return m_pControl.Get(); }
    IMediaEventEx *Events() const { return m_pEvents.Get(); }

    // Stops, removes the filters added through this object and releases the graph.
    void Release();

private:
    HRESULT WaitForState(HRESULT hrChange);

    HRESULT m_hrCreate = E_UNEXPECTED;
    ComPtr<IGraphBuilder> m_pGraph;
    ComPtr<IMediaControl> m_pControl;
    ComPtr<IMediaEventEx> m_pEvents;
    std::vector<ComPtr<IBaseFilter>> m_filters;
};
