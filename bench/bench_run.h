// One benchmark configuration: its graph in Wine's filter graph, built once and streamed from the
// bench source run after run (the caller interleaves the runs of all configurations) while the main
// thread pumps messages. Made and run on the main thread (apartment-threaded COM), which is also the
// owner thread of the posted callbacks and the far end of the floor's round trips.
#pragma once

#include "baseclasses/comptr.h"
#include "baseclasses/mediatype.h"
#include "bench/bench_callbacks.h"
#include "bench/round_trip.h"

#include <memory>
#include <string>
#include <vector>

class CBenchSource;
class TestGraph;

enum class BenchConfig
{
    NullRenderer,           // source -> Null Renderer
    SampleGrabber,   // source -> stock Sample Grabber, the callback's own work only -> Null Renderer
    FloorCopy,   // ... the callback's work and one copy of the frame: the direct path's floor
    FloorRoundTrip,   // ... the work on the main thread (a round trip), then the copy: the posted
        //     path's floor
    FloorReverseCopy,   // ... the rows reversed in place, the work, the copy: what a sample of the
        //     other row order takes at the least
    FilterNoCallback,   // source -> ZANT filter without a callback -> Null Renderer
    FilterDirect,   // ... a callback installed on the streaming thread (VDCALBK_ERR_OK)
    FilterPosted,   // ... installed on the main thread: posted calls (VDCALBK_ERR_OK)
    FilterRepeatOpposite,   // ... direct, VDCALBK_ERR_DELIVERLASTFRAME into samples of the other row order
};

struct BenchConfigInfo
{
    BenchConfig config;
    const char *name;   // on the command line
    const char *description;   // in the table
};

extern const BenchConfigInfo kBenchConfigs[9];
const BenchConfigInfo &InfoOf(BenchConfig config);

// A product path beside a floor, with the highest ratio of the two that meets the target.
struct BenchComparison
{
    BenchConfig path;
    BenchConfig floor;
    double target;
};

extern const BenchComparison kBenchComparisons[4];
bool IsProductPath(BenchConfig config);

struct BenchSettings
{
    long cFrames = 200;
    long cWarmup = 10;
    long cRepeats = 11;
    long cBuffers = 3;
    long cMemoryFrames = 10000;   // the frames of the memory check; 0 for none
    bool bFill = true;
    TouchMode touch = TouchMode::Lines;
    bool bGrabberBufferCB = false;   // ISampleGrabberCB::BufferCB instead of SampleCB
};

// One run.
struct RunFigures
{
    double usPerFrame = 0;   // inside the source's Deliver, per timed frame
    double usWallPerFrame = 0;   // first timed Deliver to the return of the last, per frame
    long cFrames = 0;   // timed frames
    LONGLONG cAllocations = 0;   // by the program's own code during the timed frames
    SIZE_T cbPrivateBefore = 0;
    SIZE_T cbPrivateAfter = 0;
};

class CBenchGraph
{
public:
    // pTrip: made on this thread, outlives the graph; serves the round-trip floor.
    CBenchGraph(BenchConfig config, const CMediaType &mt, const BenchSettings &settings, CRoundTrip *pTrip);
    ~CBenchGraph();
    CBenchGraph(const CBenchGraph &) = delete;
    CBenchGraph &operator=(const CBenchGraph &) = delete;

    HRESULT Built() const { return m_hrBuild; }
    // cFrames timed frames after the settings' warm-up frames, from Run to Stop.
    HRESULT Stream(long cFrames, RunFigures *pFigures);
    // What the runs so far showed that a reader of the figures must know (empty when all is as meant).
    std::string Notes() const;

private:
    HRESULT Build(const CMediaType &mt, CRoundTrip *pTrip);
    HRESULT BuildZantFilter(HRESULT hrVerdict);

    struct Parts;
    const BenchConfig m_config;
    const BenchSettings m_settings;
    std::unique_ptr<Parts> m_pParts;   // the graph and its filters
    HRESULT m_hrBuild = E_UNEXPECTED;
    bool m_bPostedInstalled = false;
    long m_cFramesOffered = 0;
    HRESULT m_hrInstall = S_OK;   // of the last install on the streaming thread
    LONG m_bOppositeTopDown = 0;
};

// The stock Sample Grabber for frames of type mt, calling pCallback (SampleCB, or BufferCB as the
// settings say) for each.
HRESULT CreateSampleGrabber(const CMediaType &mt, const BenchSettings &settings, ISampleGrabberCB *pCallback,
                            ComPtr<IBaseFilter> *pFilter);
HRESULT CreateNullRenderer(ComPtr<IBaseFilter> *pFilter);
// Adds and connects the filters in a chain and takes the graph's reference clock away.
HRESULT ChainWithoutClock(TestGraph &graph, const std::vector<IBaseFilter *> &chain);
