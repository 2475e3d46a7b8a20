/*
 * Streams several graphs at once and sorts their counted frames by what became of them.
 * RunStreamLoad builds the graphs, installs the callbacks on the calling thread or on one owner
 * thread per graph, and lets StreamAll run one streaming thread per graph from a common first due
 * time. The calling thread pumps messages while it waits, since with one owner the posted
 * callbacks run there. Callbacks are taken out on the thread that installed them, after the
 * streams have ended, and counters and delays are read once the threads are joined; that order is
 * what lets them do without locks.
 */
#include "bench/stream_load.h"

#include "bench/bench_callbacks.h"
#include "bench/bench_run.h"
#include "bench/bench_source.h"
#include "bench/reference_figures.h"
#include "filter/video_format.h"
#include "harness/callback_filter.h"
#include "harness/message_pump.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <system_error>
#include <functional>
#include <thread>

namespace
{
// Longer than any Deliver but one that sat out the filter's 500 ms wait for its callback.
constexpr double kTimedOutMs = 400;

// Set once Done has been called count times; any thread.
class CCountdown
{
public:
    // The event is manual-reset and so stays signalled once the count is reached. A count of 0
    // sets it here, as no Done would ever come; COwnerThreads relies on this when there are no
    // owner threads.
    explicit CCountdown(int count) : m_cLeft(count), m_evDone(TRUE)
    {
        if (count <= 0)
            m_evDone.Set();
    }
    void Done()
    {
        // The decrement is atomic, so exactly one caller sees the count reach 0, even when several
        // threads finish together.
        if (--m_cLeft == 0)
            m_evDone.Set();
    }
    HANDLE Handle() const { return m_evDone.Handle(); }

private:
    std::atomic<int> m_cLeft;
    CAMEvent m_evDone;
};

// source -> ZANT filter (the posted callback) -> Sample Grabber (counts what the filter passed on)
// -> Null Renderer.
class CPacedGraph
{
public:
    HRESULT Build(const StreamLoadPlan &plan)
    {
        VideoShape shape;
        shape.width = plan.width;
        shape.height = plan.height;
        shape.bitCount = static_cast<WORD>(plan.bits);
        const CMediaType mt = MakeVideoType(shape);
        const VIDEOINFOHEADER *pvi = VideoInfoOf(mt);
        RETURN_HR_IF(VFW_E_INVALIDMEDIATYPE, pvi == nullptr);
        RETURN_IF_FAILED(m_graph.Created());
        HRESULT hr = S_OK;
        // The constructor reports its failure through hr. The null test has to come first: when
        // the allocation fails no constructor runs and hr is still S_OK.
        m_source = new (std::nothrow) CBenchSource(mt, BenchSettings().cBuffers, &hr);
        RETURN_HR_IF(E_OUTOFMEMORY, !m_source);
        RETURN_IF_FAILED(hr);
        m_filter = CreateCallbackFilter();
        RETURN_HR_IF(E_OUTOFMEMORY, !m_filter);
        RETURN_IF_FAILED(m_filter->QueryInterface(IID_IZNTCallback, m_properties.PutVoid()));
        m_callback.Attach(new (std::nothrow) CTimedUserCallback(VDCALBK_ERR_OK, TouchMode::Lines));
        RETURN_HR_IF(E_OUTOFMEMORY, !m_callback);
        // SetWork is given timer ticks: with a tick of 0.1 us, 2000 us of work become 20,000
        // ticks.
        m_callback->SetWork(static_cast<LONGLONG>(plan.usWork / MicrosPerTick()));
        RETURN_IF_FAILED(m_callback->RecordDelays(static_cast<size_t>(plan.cFrames)));
        m_probe.Attach(new (std::nothrow) CBenchGrabberCallback(TouchMode::None, GrabberWork::Touch,
                                                                pvi->bmiHeader, nullptr, &hr));
        RETURN_HR_IF(E_OUTOFMEMORY, !m_probe);
        RETURN_IF_FAILED(hr);
        RETURN_IF_FAILED(CreateSampleGrabber(mt, BenchSettings(), m_probe.Get(), &m_grabber));
        RETURN_IF_FAILED(CreateNullRenderer(&m_renderer));
        return ChainWithoutClock(m_graph,
                                 {m_source.Get(), m_filter.Get(), m_grabber.Get(), m_renderer.Get()});
    }

    // On the thread that is to own the callback.
    HRESULT Install() { return m_properties->put_ReceiveProcObj(m_callback.Get()); }
    void Uninstall() { m_properties->put_ReceiveProcObj(nullptr); }
    TestGraph &Graph() { return m_graph; }

    // On a streaming thread of its own.
    void Stream(const StreamLoadPlan &plan, LONGLONG llFirstDue)
    {
        StreamPlan stream;
        stream.cWarmup = plan.cWarmup;
        stream.cFrames = plan.cFrames;
        stream.llFirstDue = llFirstDue;
        // At 30 frames per second the interval is 33,333.3 us, or 333,333 ticks of 0.1 us; the
        // fraction is cut off. fps must not be 0.
        stream.llIntervalTicks = static_cast<LONGLONG>(1e6 / plan.fps / MicrosPerTick());
        stream.bSkipLate = true;
        stream.bStamp = true;
        const LONGLONG llTimedOut = static_cast<LONGLONG>(kTimedOutMs * 1000 / MicrosPerTick());
        LONG cPassed = 0;
        // Holds references to locals of this method, so it may be called only while Stream is
        // running. It tells the outcome of a frame from two things: whether the probe's call count
        // moved, and how long the Deliver took.
        stream.onDelivered = [&](long iFrame, LONGLONG llStart, LONGLONG llEnd) {
            // The grabber downstream sees the frame, on this thread, inside the Deliver.
            const LONG cNow = m_probe->Calls();
            const bool bPassed = cNow != cPassed;
            cPassed = cNow;
            // Comes after cPassed is updated. Otherwise the warm-up calls would still show as a
            // difference at the first counted frame, which would pass for delivered even if it was
            // dropped. With a warm-up of 5, frames 0 to 4 end here.
            if (iFrame < plan.cWarmup)
                return;
            if (bPassed)
                ++m_frames.cDelivered;
            else if (llEnd - llStart >= llTimedOut)
                ++m_frames.cTimedOut;
            else
                ++m_frames.cDropped;
        };
        const StreamTiming timing = m_source->Stream(stream);
        m_frames.cSkipped = timing.cSkipped;
        m_hrStream = timing.hr;
    }

    HRESULT StreamResult() const { return m_hrStream; }
    const GraphFrames &Frames() const { return m_frames; }
    std::vector<LONGLONG> Delays() const { return m_callback->Delays(); }

private:
    // Declared first and so destroyed last, after the references to the filters below have been
    // released.
    TestGraph m_graph;
    ComPtr<CBenchSource> m_source;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IZNTCallback> m_properties;
    ComPtr<CTimedUserCallback> m_callback;
    ComPtr<CBenchGrabberCallback> m_probe;
    ComPtr<IBaseFilter> m_grabber;
    ComPtr<IBaseFilter> m_renderer;
    GraphFrames m_frames;
    // A graph whose stream never ran therefore reads as failed, not as a success with no frames.
    HRESULT m_hrStream = E_UNEXPECTED;
};

// Threads joined on destruction, whatever way the run ends.
class CThreads
{
public:
    // Blocks until the work of each thread returns, so whatever that work waits for must be
    // signalled before this object goes.
    ~CThreads()
    {
        for (std::thread &thread : m_threads)
            thread.join();
    }
    // A thread that can't be started becomes an error code, and the threads already running stay
    // in the list to be joined.
    HRESULT Start(std::function<void()> work)
    {
        try
        {
            m_threads.emplace_back(std::move(work));
        }
        catch (const std::system_error &)
        {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    std::vector<std::thread> m_threads;
};

// Owner threads: each installs its graph's callback, pumps until told to stop, then uninstalls it.
class COwnerThreads
{
public:
    // The count is the number of Start calls to come, one per graph, or 0 when the main thread
    // owns the callbacks.
    explicit COwnerThreads(int count) : m_installed(count), m_evStop(TRUE) {}
    ~COwnerThreads() { m_evStop.Set(); }   // before the threads are joined

    HRESULT Start(CPacedGraph *pGraph)
    {
        return m_threads.Start([this, pGraph] {
            const HRESULT hr = pGraph->Install();
            // Stored before Done, so WaitInstalled finds the error when it wakes. Done is called
            // after a failure too, or that wait would never end.
            if (FAILED(hr))
                m_hrInstall = hr;
            m_installed.Done();
            // Pumping is what lets the callbacks posted to this thread run; it goes on until Stop,
            // which comes after the streams have ended.
            PumpUntilSignalled(m_evStop.Handle());
            pGraph->Uninstall();
        });
    }
    // To be called only when Start succeeded for the full count: a thread that was never started
    // doesn't count down. RunStreamLoad skips it after a failed Start.
    HRESULT WaitInstalled()
    {
        PumpUntilSignalled(m_installed.Handle());
        return m_hrInstall;
    }
    void Stop() { m_evStop.Set(); }

private:
    CCountdown m_installed;
    std::atomic<HRESULT> m_hrInstall{S_OK};
    CAMEvent m_evStop;
    CThreads m_threads;   // last: joined first, while the events above still exist
};

// Starts every graph's stream at one moment, so that their frames are due together, and pumps until
// all have ended.
HRESULT StreamAll(const StreamLoadPlan &plan, std::vector<std::unique_ptr<CPacedGraph>> &graphs)
{
    for (auto &graph : graphs)
        RETURN_IF_FAILED(
            graph->Graph().Control()->Run());   // renderers complete the change with the first sample
    // Outside the block below, because the streaming threads use it until they are joined.
    CCountdown ended(static_cast<int>(graphs.size()));
    HRESULT hr = S_OK;
    {
        CThreads streams;
        // The first frame is due 100 ms from now, which gives the threads time to start before it;
        // with a tick of 0.1 us that is 1,000,000 ticks.
        const LONGLONG llFirstDue = TimerTicks() + static_cast<LONGLONG>(100000 / MicrosPerTick());
        size_t cStarted = 0;
        for (auto &graph : graphs)
        {
            CPacedGraph *pGraph = graph.get();
            // The graph's pointer and the due time are copied, as the loop variable moves on while
            // the thread runs. plan and ended are referenced and outlive the threads.
            hr = streams.Start([&plan, &ended, pGraph, llFirstDue] {
                pGraph->Stream(plan, llFirstDue);
                ended.Done();
            });
            if (FAILED(hr))
                break;
            ++cStarted;
        }
        // The graphs not started count as ended; the event waits for the streams that were.
        for (size_t i = cStarted; i < graphs.size(); ++i)
            ended.Done();
        // A plain join here would keep the main thread from running the callbacks it owns, and
        // their frames would time out. The join at the end of the block comes when the streams are
        // already done.
        PumpUntilSignalled(ended.Handle());
    }
    for (auto &graph : graphs)
        graph->Graph().Stop();
    return hr;
}
}   // namespace

double Percentile(const std::vector<double> &sorted, double q)
{
    if (sorted.empty())
        return 0;
    // The rank counts from 1 and is rounded up: the median of 4 values is the 2nd, of 5 the 3rd,
    // and 0.99 of 10 values is the 10th. The clamp turns a q of 0 into the first value.
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

StreamLoadResult RunStreamLoad(const StreamLoadPlan &plan)
{
    StreamLoadResult result;
    std::vector<std::unique_ptr<CPacedGraph>> graphs;
    for (int i = 0; i < plan.cGraphs; ++i)
    {
        graphs.emplace_back(new (std::nothrow) CPacedGraph);
        // A failure returns before any thread exists, with no graphs in the result.
        result.hr = graphs.back() ? graphs.back()->Build(plan) : E_OUTOFMEMORY;
        if (FAILED(result.hr))
            return result;
    }
    {
        // Declared after graphs, so the owner threads, which hold plain pointers to them, are
        // joined before the graphs are destroyed.
        COwnerThreads owners(plan.bOneOwner ? 0 : plan.cGraphs);
        for (auto &graph : graphs)
        {
            result.hr = plan.bOneOwner ? graph->Install() : owners.Start(graph.get());
            if (FAILED(result.hr))
                break;
        }
        // With one owner thread the count is 0, the event is already set and this returns S_OK at
        // once.
        if (SUCCEEDED(result.hr))
            result.hr = owners.WaitInstalled();
        if (SUCCEEDED(result.hr))
            result.hr = StreamAll(plan, graphs);
        // Done after a failure too, and for graphs whose Install was not reached. Owner threads do
        // the same for their own graph once Stop lets them go.
        if (plan.bOneOwner)
        {
            for (auto &graph : graphs)
                graph->Uninstall();
        }
        owners.Stop();
    }
    if (FAILED(result.hr))
        return result;
    const double msPerTick = MicrosPerTick() / 1000;
    for (const auto &graph : graphs)
    {
        // The figures are still collected from the other graphs; when several streams failed, the
        // code of the last one is returned.
        if (FAILED(graph->StreamResult()))
            result.hr = graph->StreamResult();
        result.graphs.push_back(graph->Frames());
        for (LONGLONG llDelay : graph->Delays())
            result.delaysMs.push_back(static_cast<double>(llDelay) * msPerTick);
    }
    // The delays were appended graph by graph; Percentile and the maximum taken in
    // scale_streams.cpp need them in ascending order over all graphs.
    std::sort(result.delaysMs.begin(), result.delaysMs.end());
    return result;
}
