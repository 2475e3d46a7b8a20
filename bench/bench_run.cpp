/*
 * Measures one configuration by streaming frames from a source, through an optional middle filter,
 * into a Null Renderer. The CBenchGraph constructor builds the chain and keeps any failure for
 * Stream to return. Each Stream call runs the graph, pumps messages while the source delivers, and
 * turns the ticks into microseconds per frame. Notes then compares what the callbacks saw over all
 * runs with what was expected. Construction, Stream, Notes and destruction belong on one thread,
 * the one that pumps, because posted callbacks are tied to it.
 */
#include "bench/bench_run.h"

#include "bench/bench_source.h"
#include "bench/reference_figures.h"
#include "filter/video_format.h"
#include "harness/callback_filter.h"
#include "harness/message_pump.h"
#include "harness/test_graph.h"

#include <new>
#include <vector>

// In strmiids, but not declared by the installed qedit.h.
extern "C" const CLSID CLSID_NullRenderer;
extern "C" const CLSID CLSID_SampleGrabber;

// The short names are what --configs accepts. The first row also serves as InfoOf's answer for a
// value not in the table.
const BenchConfigInfo kBenchConfigs[9] = {
    {BenchConfig::NullRenderer, "null", "Null Renderer only"},
    {BenchConfig::SampleGrabber, "grabber", "Sample Grabber + callback"},
    {BenchConfig::FloorCopy, "floor-copy", "floor: grabber + copy"},
    {BenchConfig::FloorRoundTrip, "floor-trip", "floor: grabber + trip + copy"},
    {BenchConfig::FloorReverseCopy, "floor-reverse", "floor: grabber + reversal + copy"},
    {BenchConfig::FilterNoCallback, "filter", "ZANT filter, no callback"},
    {BenchConfig::FilterDirect, "direct", "ZANT direct, OK"},
    {BenchConfig::FilterPosted, "posted", "ZANT posted, OK"},
    {BenchConfig::FilterRepeatOpposite, "repeat", "ZANT repeat, other row order"},
};

// Each path's last row is its own floor, the least it must do (the size scale compares those alone).
// The repeat path's says how far it is from the work its frames require: the frame step reverses the
// rows of such a sample before the callback, then puts the kept frame over them.
const BenchComparison kBenchComparisons[4] = {
    {BenchConfig::FilterDirect, BenchConfig::FloorCopy, 1.02},
    {BenchConfig::FilterPosted, BenchConfig::FloorRoundTrip, 1.10},
    {BenchConfig::FilterRepeatOpposite, BenchConfig::FloorCopy, 1.10},
    {BenchConfig::FilterRepeatOpposite, BenchConfig::FloorReverseCopy, 1.10},
};

// Returns a reference in every case, so callers need no test; an unlisted value gets the first
// row.
const BenchConfigInfo &InfoOf(BenchConfig config)
{
    for (const BenchConfigInfo &info : kBenchConfigs)
    {
        if (info.config == config)
            return info;
    }
    return kBenchConfigs[0];
}

// Decided by the comparison table alone: a configuration counts once it stands in the path column.
// FilterNoCallback has no row there, so it is not one.
bool IsProductPath(BenchConfig config)
{
    for (const BenchComparison &comparison : kBenchComparisons)
    {
        if (comparison.path == config)
            return true;
    }
    return false;
}

// Members are destroyed from last to first, so these references to the filters are released before
// the graph itself goes.
struct CBenchGraph::Parts
{
    TestGraph graph;
    ComPtr<CBenchSource> source;
    ComPtr<IBaseFilter> middle;
    ComPtr<IBaseFilter> renderer;
    ComPtr<IZNTCallback> properties;                // the ZANT filter's
    ComPtr<CBenchUserCallback> userCallback;        // for the ZANT filter
    ComPtr<CBenchGrabberCallback> grabberCallback;  // for the Sample Grabber
};

namespace
{
GrabberWork WorkOf(BenchConfig config)
{
    switch (config)
    {
    case BenchConfig::FloorCopy:
        return GrabberWork::Copy;
    case BenchConfig::FloorRoundTrip:
        return GrabberWork::RoundTripCopy;
    case BenchConfig::FloorReverseCopy:
        return GrabberWork::ReverseCopy;
    // Reached for the plain SampleGrabber configuration, whose callback only touches the picture;
    // Build asks for no other remaining one.
    default:
        return GrabberWork::Touch;
    }
}

// Whether the renderer was handed the source's own allocator, so that no filter copies in between.
bool SharesAllocator(CBenchSource *pSource, IBaseFilter *pRenderer)
{
    ComPtr<IPin> input = FindPinOf(pRenderer, PINDIR_INPUT, false);
    ComPtr<IMemInputPin> memInput;
    ComPtr<IMemAllocator> allocator;
    // Any failure along the way counts as not shared, so Notes reports it.
    if (!input || FAILED(input->QueryInterface(IID_IMemInputPin, memInput.PutVoid())) ||
        FAILED(memInput->GetAllocator(allocator.Put())))
        return false;
    // The cast holds because pin 0 of the source is its output pin. Equal pointers mean that the
    // allocator was passed along the whole chain; a filter with its own would show a different one
    // at the renderer.
    auto *pPin = static_cast<CBaseOutputPin *>(pSource->GetPin(0));
    return pPin != nullptr && allocator.Get() == pPin->PeekAllocator();
}
}   // namespace

HRESULT CreateSampleGrabber(const CMediaType &mt, const BenchSettings &settings, ISampleGrabberCB *pCallback,
                            ComPtr<IBaseFilter> *pFilter)
{
    RETURN_IF_FAILED(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      pFilter->PutVoid()));
    ComPtr<ISampleGrabber> grabber;
    RETURN_IF_FAILED((*pFilter)->QueryInterface(IID_ISampleGrabber, grabber.PutVoid()));
    // Set before the chain is connected, since the grabber uses it to decide which type its input
    // accepts.
    RETURN_IF_FAILED(grabber->SetMediaType(const_cast<CMediaType *>(&mt)));
    RETURN_IF_FAILED(grabber->SetOneShot(FALSE));
    // Turns off the grabber's own buffering, so the only copy in a floor is the one its callback
    // makes.
    RETURN_IF_FAILED(grabber->SetBufferSamples(FALSE));
    // The second argument selects the method: 0 calls SampleCB, 1 calls BufferCB.
    return grabber->SetCallback(pCallback, settings.bGrabberBufferCB ? 1 : 0);
}

HRESULT CreateNullRenderer(ComPtr<IBaseFilter> *pFilter)
{
    return CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                            pFilter->PutVoid());
}

HRESULT ChainWithoutClock(TestGraph &graph, const std::vector<IBaseFilter *> &chain)
{
    RETURN_IF_FAILED(graph.Chain(chain));
    // No reference clock: untimed samples are rendered as they come, never waited for.
    ComPtr<IMediaFilter> graphFilter;
    RETURN_IF_FAILED(graph.Builder()->QueryInterface(IID_IMediaFilter, graphFilter.PutVoid()));
    // Without this explicit null the graph would choose a default clock when it is run.
    return graphFilter->SetSyncSource(nullptr);
}

CBenchGraph::CBenchGraph(BenchConfig config, const CMediaType &mt, const BenchSettings &settings,
                         CRoundTrip *pTrip)
    : m_config(config), m_settings(settings), m_pParts(new(std::nothrow) Parts)
{
    // A positive biHeight means rows from the bottom up, so the opposite order is top-down, 1. A
    // height of -480 is top-down already and gives 0.
    const VIDEOINFOHEADER *pvi = VideoInfoOf(mt);
    // What the callback is told of samples in the other row order than the source's type.
    m_bOppositeTopDown = pvi != nullptr && pvi->bmiHeader.biHeight > 0 ? 1 : 0;
    // A constructor returns no result, so it is kept here; Stream hands it back before it touches
    // any part.
    m_hrBuild = m_pParts ? Build(mt, pTrip) : E_OUTOFMEMORY;
    // Posted calls: installed here, on the main thread, which becomes their owner thread.
    if (SUCCEEDED(m_hrBuild) && config == BenchConfig::FilterPosted)
    {
        m_hrBuild = m_pParts->properties->put_ReceiveProcObj(m_pParts->userCallback.Get());
        // Marks that there is something to undo. A failed installation leaves it false, and the
        // destructor then does nothing.
        m_bPostedInstalled = SUCCEEDED(m_hrBuild);
    }
}

CBenchGraph::~CBenchGraph()
{
    // The flag also vouches for m_pParts, as it is set only after a successful build. The callback
    // is taken out here, before the parts are released.
    if (m_bPostedInstalled)
        m_pParts->properties->put_ReceiveProcObj(nullptr);
}

// Creates the callback but doesn't install it. When that happens decides the path: in the
// constructor for posted calls, in Stream for inline ones, and not at all for FilterNoCallback.
HRESULT CBenchGraph::BuildZantFilter(HRESULT hrVerdict)
{
    Parts &g = *m_pParts;
    g.middle = CreateCallbackFilter();
    RETURN_HR_IF(E_OUTOFMEMORY, !g.middle);
    RETURN_IF_FAILED(g.middle->QueryInterface(IID_IZNTCallback, g.properties.PutVoid()));
    g.userCallback.Attach(new (std::nothrow) CBenchUserCallback(hrVerdict, m_settings.touch));
    RETURN_HR_IF(E_OUTOFMEMORY, !g.userCallback);
    return S_OK;
}

HRESULT CBenchGraph::Build(const CMediaType &mt, CRoundTrip *pTrip)
{
    Parts &g = *m_pParts;
    RETURN_IF_FAILED(g.graph.Created());
    HRESULT hr = S_OK;
    g.source = new (std::nothrow) CBenchSource(mt, m_settings.cBuffers, &hr);
    // Two separate failures: no memory for the object leaves the pointer null, while a constructor
    // that failed reports through hr.
    RETURN_HR_IF(E_OUTOFMEMORY, !g.source);
    RETURN_IF_FAILED(hr);
    RETURN_IF_FAILED(CreateNullRenderer(&g.renderer));
    switch (m_config)
    {
    case BenchConfig::NullRenderer:
        break;
    case BenchConfig::SampleGrabber:
    case BenchConfig::FloorCopy:
    case BenchConfig::FloorRoundTrip:
    case BenchConfig::FloorReverseCopy:
    {
        const VIDEOINFOHEADER *pvi = VideoInfoOf(mt);
        RETURN_HR_IF(VFW_E_INVALIDMEDIATYPE, pvi == nullptr);
        const GrabberWork work = WorkOf(m_config);
        // hr is still S_OK at this point, which matters because the callback's constructor writes
        // it only on failure.
        g.grabberCallback.Attach(
            new (std::nothrow) CBenchGrabberCallback(m_settings.touch, work, pvi->bmiHeader, pTrip, &hr));
        RETURN_HR_IF(E_OUTOFMEMORY, !g.grabberCallback);
        RETURN_IF_FAILED(hr);
        RETURN_IF_FAILED(CreateSampleGrabber(mt, m_settings, g.grabberCallback.Get(), &g.middle));
        break;
    }
    case BenchConfig::FilterNoCallback:
    case BenchConfig::FilterDirect:
    case BenchConfig::FilterPosted:
        RETURN_IF_FAILED(BuildZantFilter(VDCALBK_ERR_OK));
        break;
    case BenchConfig::FilterRepeatOpposite:
        // Differs from the direct path only in the verdict here and in the opposite rows that
        // Stream asks of the source.
        RETURN_IF_FAILED(BuildZantFilter(VDCALBK_ERR_DELIVERLASTFRAME));
        break;
    }
    // Upstream first: two filters for the Null Renderer configuration, three for the others.
    std::vector<IBaseFilter *> chain{g.source.Get()};
    if (g.middle)
        chain.push_back(g.middle.Get());
    chain.push_back(g.renderer.Get());
    return ChainWithoutClock(g.graph, chain);
}

HRESULT CBenchGraph::Stream(long cFrames, RunFigures *pFigures)
{
    RETURN_IF_FAILED(m_hrBuild);
    Parts &g = *m_pParts;
    StreamPlan plan;
    plan.cWarmup = m_settings.cWarmup;
    plan.cFrames = cFrames;
    plan.bFill = m_settings.bFill;
    plan.bOppositeRows = m_config == BenchConfig::FilterRepeatOpposite;
    if (m_config == BenchConfig::FilterDirect || m_config == BenchConfig::FilterRepeatOpposite)
    {
        // Installed from the streaming thread itself, the callback is called inline there.
        plan.onStart = [&] { m_hrInstall = g.properties->put_ReceiveProcObj(g.userCallback.Get()); };
        // Taken out on the thread that installed it, so each run starts without a callback and
        // installs it anew. The posted one stays in place between runs.
        plan.onEnd = [&] { g.properties->put_ReceiveProcObj(nullptr); };
    }
    RETURN_IF_FAILED(g.graph.Control()->Run());
    StreamTiming timing;
    // Posted callbacks can only arrive while this thread pumps, so the source must deliver from
    // another. plan and timing are captured by reference and have to outlive that work.
    HRESULT hr = RunWhilePumping([&] { timing = g.source->Stream(plan); });
    // Stops the graph before any result is tested, so a failed run doesn't leave it running.
    g.graph.Stop();
    RETURN_IF_FAILED(hr);
    // Without this test, a run whose callback was never installed would pass for a measurement of
    // the path.
    RETURN_IF_FAILED(m_hrInstall);
    RETURN_IF_FAILED(timing.hr);
    // Also keeps the divisions below from dividing by zero.
    RETURN_HR_IF(E_FAIL, timing.cTimed == 0);
    // Warm-up frames count too, as the callbacks see them: three runs of 10 + 200 frames make 630,
    // the total Notes expects.
    m_cFramesOffered += plan.cWarmup + plan.cFrames;
    const double usPerTick = MicrosPerTick();
    // With ticks of 0.1 microseconds, 2,000,000 ticks over 200 frames give 1000 microseconds per
    // frame.
    pFigures->usPerFrame = static_cast<double>(timing.llDeliverTicks) * usPerTick / timing.cTimed;
    pFigures->usWallPerFrame = static_cast<double>(timing.llWallTicks) * usPerTick / timing.cTimed;
    pFigures->cFrames = timing.cTimed;
    pFigures->cAllocations = timing.cAllocations;
    pFigures->cbPrivateBefore = timing.cbPrivateBefore;
    pFigures->cbPrivateAfter = timing.cbPrivateAfter;
    return S_OK;
}

// An empty string means that nothing was out of the ordinary. The figures are totals over all
// runs, so it belongs after the last Stream.
std::string CBenchGraph::Notes() const
{
    std::string notes;
    // After a failed build some parts may be null, and the checks below would use them.
    if (FAILED(m_hrBuild))
        return notes;
    const Parts &g = *m_pParts;
    if (!SharesAllocator(g.source.Get(), g.renderer.Get()))
        notes += "own allocator downstream; ";
    LONG cCalls = g.userCallback ? g.userCallback->Calls() : 0;
    if (g.grabberCallback)
        cCalls = g.grabberCallback->Calls();
    // FilterNoCallback does own a callback object, but it is never installed, so its count of 0 is
    // not a finding.
    const bool bCalled = m_config != BenchConfig::NullRenderer && m_config != BenchConfig::FilterNoCallback;
    if (bCalled && cCalls != m_cFramesOffered)
        notes += std::to_string(cCalls) + " calls for " + std::to_string(m_cFramesOffered) + " frames; ";
    if (g.userCallback && bCalled)
    {
        const bool bOnMain = g.userCallback->LastThreadId() == GetCurrentThreadId();
        // Posted calls must arrive on this thread and inline ones on another, so a note is due
        // when the two sides differ: a direct call seen here gives true against false.
        if (bOnMain != (m_config == BenchConfig::FilterPosted))
            notes += "callback on an unexpected thread; ";
    }
    // The callback has to be told the opposite of the source type's row order, since those are the
    // samples this path streams.
    if (m_config == BenchConfig::FilterRepeatOpposite && g.userCallback->LastTopDown() != m_bOppositeTopDown)
        notes += "the rows kept their order; ";
    // A late trip makes the floor's figure doubtful, so it is reported even when the number of
    // calls is right.
    if (g.grabberCallback && g.grabberCallback->LateTrips() != 0)
        notes += std::to_string(g.grabberCallback->LateTrips()) + " round trips late; ";
    return notes;
}
