// One benchmark measurement: a graph of one configuration in Wine's filter graph, streamed from the
// bench source a few times while the main thread pumps messages, and the per-frame figures of it.
// Runs on the main thread (apartment-threaded COM), which is also the posted callbacks' owner thread.
#pragma once

#include "baseclasses/mediatype.h"
#include "bench/bench_callbacks.h"

#include <vector>

enum class BenchConfig
{
    NullRenderer,       // source -> Null Renderer: the baseline
    SampleGrabber,      // source -> stock Sample Grabber with a callback -> Null Renderer
    FilterNoCallback,   // source -> ZANT filter without a callback -> Null Renderer
    FilterDirect,       // ... with a callback installed on the streaming thread (VDCALBK_ERR_OK)
    FilterPosted,       // ... installed on the main thread, posted calls (VDCALBK_ERR_OK)
    FilterPostedLast,   // ... posted calls answering VDCALBK_ERR_DELIVERLASTFRAME
};

struct BenchConfigInfo
{
    BenchConfig config;
    const char *name;          // on the command line
    const char *description;   // in the table
};

extern const BenchConfigInfo kBenchConfigs[6];

struct BenchSettings
{
    long cFrames = 300;
    long cWarmup = 10;
    long cRepeats = 5;
    long cBuffers = 3;
    bool bFill = true;
    TouchMode touch = TouchMode::Lines;
    bool bGrabberBufferCB = false;   // ISampleGrabberCB::BufferCB instead of SampleCB
};

struct BenchFigures
{
    HRESULT hr = E_UNEXPECTED;
    double usPerFrame = 0;    // median over the repeats of the time inside Deliver per frame
    double usMin = 0;         // the fastest and slowest repeat
    double usMax = 0;
    double usWallPerFrame = 0;   // median of first to last Deliver per frame, source work included
    double callsPerFrame = 0;    // callbacks per frame delivered (1 expected where there is one)
    bool bOnExpectedThread = true;   // direct: the streaming thread; posted: the main thread
    bool bSharedAllocator = false;   // the source's samples reach the renderer: no copy between
};

BenchFigures MeasureConfig(BenchConfig config, const CMediaType &mt, const BenchSettings &settings);
