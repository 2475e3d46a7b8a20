#include "bench/bench_run.h"

#include "bench/bench_source.h"
#include "bench/reference_figures.h"
#include "harness/callback_filter.h"
#include "harness/message_pump.h"
#include "harness/test_graph.h"

#include <algorithm>
#include <new>

// In strmiids, but not declared by the installed qedit.h.
extern "C" const CLSID CLSID_NullRenderer;
extern "C" const CLSID CLSID_SampleGrabber;

const BenchConfigInfo kBenchConfigs[6] = {
    {BenchConfig::NullRenderer, "null", "Null Renderer only"},
    {BenchConfig::SampleGrabber, "grabber", "Sample Grabber + callback"},
    {BenchConfig::FilterNoCallback, "filter", "ZANT filter, no callback"},
    {BenchConfig::FilterDirect, "direct", "ZANT direct, OK"},
    {BenchConfig::FilterPosted, "posted", "ZANT posted, OK"},
    {BenchConfig::FilterPostedLast, "posted-last", "ZANT posted, DELIVERLASTFRAME"},
};

namespace
{
struct BenchGraph
{
    TestGraph graph;
    ComPtr<CBenchSource> source;
    ComPtr<IBaseFilter> middle;
    ComPtr<IBaseFilter> renderer;
    ComPtr<IZNTCallback> properties;                // the ZANT filter's
    ComPtr<CBenchUserCallback> userCallback;        // for the ZANT filter
    ComPtr<CBenchGrabberCallback> grabberCallback;  // for the Sample Grabber
};

HRESULT CreateSampleGrabber(const CMediaType &mt, const BenchSettings &settings, ISampleGrabberCB *pCallback,
                            ComPtr<IBaseFilter> *pFilter)
{
    RETURN_IF_FAILED(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      pFilter->PutVoid()));
    ComPtr<ISampleGrabber> grabber;
    RETURN_IF_FAILED((*pFilter)->QueryInterface(IID_ISampleGrabber, grabber.PutVoid()));
    RETURN_IF_FAILED(grabber->SetMediaType(const_cast<CMediaType *>(&mt)));
    RETURN_IF_FAILED(grabber->SetOneShot(FALSE));
    RETURN_IF_FAILED(grabber->SetBufferSamples(FALSE));
    return grabber->SetCallback(pCallback, settings.bGrabberBufferCB ? 1 : 0);
}

HRESULT BuildGraph(BenchConfig config, const CMediaType &mt, const BenchSettings &settings,
                   BenchGraph *pGraph)
{
    RETURN_IF_FAILED(pGraph->graph.Created());
    HRESULT hr = S_OK;
    pGraph->source = new (std::nothrow) CBenchSource(mt, settings.cBuffers, &hr);
    RETURN_HR_IF(E_OUTOFMEMORY, !pGraph->source);
    RETURN_IF_FAILED(hr);
    RETURN_IF_FAILED(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      pGraph->renderer.PutVoid()));
    switch (config)
    {
    case BenchConfig::NullRenderer:
        break;
    case BenchConfig::SampleGrabber:
        pGraph->grabberCallback.Attach(new (std::nothrow) CBenchGrabberCallback(settings.touch));
        RETURN_HR_IF(E_OUTOFMEMORY, !pGraph->grabberCallback);
        RETURN_IF_FAILED(CreateSampleGrabber(mt, settings, pGraph->grabberCallback.Get(), &pGraph->middle));
        break;
    case BenchConfig::FilterNoCallback:
    case BenchConfig::FilterDirect:
    case BenchConfig::FilterPosted:
    case BenchConfig::FilterPostedLast:
    {
        pGraph->middle = CreateCallbackFilter();
        RETURN_HR_IF(E_OUTOFMEMORY, !pGraph->middle);
        RETURN_IF_FAILED(pGraph->middle->QueryInterface(IID_IZNTCallback, pGraph->properties.PutVoid()));
        const HRESULT hrVerdict =
            config == BenchConfig::FilterPostedLast ? VDCALBK_ERR_DELIVERLASTFRAME : VDCALBK_ERR_OK;
        pGraph->userCallback.Attach(new (std::nothrow) CBenchUserCallback(hrVerdict, settings.touch));
        RETURN_HR_IF(E_OUTOFMEMORY, !pGraph->userCallback);
        break;
    }
    }
    std::vector<IBaseFilter *> chain{pGraph->source.Get()};
    if (pGraph->middle)
        chain.push_back(pGraph->middle.Get());
    chain.push_back(pGraph->renderer.Get());
    RETURN_IF_FAILED(pGraph->graph.Chain(chain));
    // No reference clock: untimed samples are rendered as they come, never waited for.
    ComPtr<IMediaFilter> graphFilter;
    RETURN_IF_FAILED(pGraph->graph.Builder()->QueryInterface(IID_IMediaFilter, graphFilter.PutVoid()));
    return graphFilter->SetSyncSource(nullptr);
}

// Whether the renderer was handed the source's own allocator, so that no filter copies in between.
bool SharesAllocator(CBenchSource *pSource, IBaseFilter *pRenderer)
{
    ComPtr<IPin> input = FindPinOf(pRenderer, PINDIR_INPUT, false);
    ComPtr<IMemInputPin> memInput;
    ComPtr<IMemAllocator> allocator;
    if (!input || FAILED(input->QueryInterface(IID_IMemInputPin, memInput.PutVoid())) ||
        FAILED(memInput->GetAllocator(allocator.Put())))
        return false;
    auto *pPin = static_cast<CBaseOutputPin *>(pSource->GetPin(0));
    return pPin != nullptr && allocator.Get() == pPin->PeekAllocator();
}

// The figures of the repeats run, one entry each, for frames per repeat.
void Summarise(const std::vector<double> &deliver, const std::vector<double> &wall, double frames,
               BenchFigures *pFigures)
{
    pFigures->usPerFrame = Median(deliver);
    pFigures->usMin = *std::min_element(deliver.begin(), deliver.end());
    pFigures->usMax = *std::max_element(deliver.begin(), deliver.end());
    pFigures->usWallPerFrame = Median(wall);
    pFigures->callsPerFrame /= frames * static_cast<double>(deliver.size());
}

HRESULT RunRepeats(BenchConfig config, BenchGraph &g, const BenchSettings &settings, BenchFigures *pFigures)
{
    const double usPerTick = MicrosPerTick();
    const bool bDirect = config == BenchConfig::FilterDirect;
    const bool bPosted = config == BenchConfig::FilterPosted || config == BenchConfig::FilterPostedLast;

    HRESULT hrInstall = S_OK;
    StreamPlan plan;
    plan.cWarmup = settings.cWarmup;
    plan.cFrames = settings.cFrames;
    plan.bFill = settings.bFill;
    if (bDirect)
    {
        // Installed from the streaming thread itself, the callback is called inline there.
        plan.onStart = [&] { hrInstall = g.properties->put_ReceiveProcObj(g.userCallback.Get()); };
        plan.onEnd = [&] { g.properties->put_ReceiveProcObj(nullptr); };
    }
    if (bPosted)
        RETURN_IF_FAILED(g.properties->put_ReceiveProcObj(g.userCallback.Get()));

    std::vector<double> deliver;
    std::vector<double> wall;
    HRESULT hr = S_OK;
    for (long r = 0; r < settings.cRepeats && SUCCEEDED(hr); ++r)
    {
        hr = g.graph.Control()->Run();
        if (FAILED(hr))
            break;
        StreamTiming timing;
        hr = RunWhilePumping([&] { timing = g.source->Stream(plan); });
        g.graph.Stop();
        if (SUCCEEDED(hr))
            hr = FAILED(hrInstall) ? hrInstall : timing.hr;
        if (FAILED(hr) || timing.cTimed == 0)
            break;
        deliver.push_back(static_cast<double>(timing.llDeliverTicks) * usPerTick / timing.cTimed);
        wall.push_back(static_cast<double>(timing.llWallTicks) * usPerTick / timing.cTimed);
    }
    if (bPosted)
        g.properties->put_ReceiveProcObj(nullptr);
    RETURN_IF_FAILED(hr);
    RETURN_HR_IF(E_FAIL, deliver.empty());

    if (g.userCallback)
    {
        pFigures->callsPerFrame = g.userCallback->Calls();
        const bool bOnMain = g.userCallback->LastThreadId() == GetCurrentThreadId();
        pFigures->bOnExpectedThread = !(bDirect || bPosted) || bOnMain == bPosted;
    }
    if (g.grabberCallback)
        pFigures->callsPerFrame = g.grabberCallback->Calls();
    Summarise(deliver, wall, settings.cWarmup + settings.cFrames, pFigures);
    return S_OK;
}
}

BenchFigures MeasureConfig(BenchConfig config, const CMediaType &mt, const BenchSettings &settings)
{
    BenchFigures figures;
    BenchGraph g;
    figures.hr = BuildGraph(config, mt, settings, &g);
    if (FAILED(figures.hr))
        return figures;
    figures.bSharedAllocator = SharesAllocator(g.source.Get(), g.renderer.Get());
    figures.hr = RunRepeats(config, g, settings, &figures);
    return figures;
}
