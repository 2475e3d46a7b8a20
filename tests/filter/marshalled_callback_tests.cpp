// The callback carried over to its owner thread: a call that outlasts the frame's wait, an owner
// thread that does not pump or has gone, a replacement asked for from inside ReceiveProc, and the
// filter or the callback given up while a posted call is queued or running.
#include "tests/filter/callback_graph.h"
#include "tests/support/case_name.h"
#include "tests/support/object_count.h"

#include <memory>

namespace
{
constexpr DWORD kLongWait = 30000;   // bounds every wait: a faulty test fails, it does not hang

class MarshalledCallback : public CallbackGraph
{
protected:
    void Start(IUnknown *pCallback)
    {
        ASSERT_EQ(Build(), S_OK);
        ASSERT_EQ(Install(CallPath::Posted, pCallback), S_OK);
        ASSERT_EQ(m_graph->Run(), S_OK);
    }

    PushFrame FrameAt(BYTE seed, REFERENCE_TIME start) const
    {
        return std::move(FrameOf(Picture(m_shape, seed)).Timed(start, start + 400000));
    }

    void Push(std::vector<PushFrame> frames)
    {
        for (PushFrame &frame : frames)
            m_source->Push(std::move(frame));
        ASSERT_TRUE(m_source->WaitUntilIdle(kLongWait));
    }

    double Seconds()
    {
        double seconds = -1.0;
        EXPECT_EQ(m_properties->get_CurrentPosition(&seconds), S_OK);
        return seconds;
    }
};

// Keeps the owner thread from dispatching anything until Release.
class BusyOwner
{
public:
    explicit BusyOwner(OwnerThread &owner)
        : m_thread([this, &owner] {
              owner.Invoke([this] {
                  m_evBusy.Set();
                  m_evRelease.Wait(kLongWait);
              });
          })
    {
        m_evBusy.Wait(kLongWait);
    }
    ~BusyOwner() { Release(); }
    void Release()
    {
        m_evRelease.Set();
        m_thread.Join();
    }

private:
    CAMEvent m_evBusy{TRUE};
    CAMEvent m_evRelease{TRUE};
    WorkerThread m_thread;   // last: it starts once the events exist
};

}   // namespace

TEST_F(MarshalledCallback, CallOutlastingTheWaitIsDroppedYetMadeWithItsOwnFrame) {
    auto callback = CTestCallback::Create();
    callback->CloseGate();
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
    const PushFrame first = FrameAt(1, 10000000);

    m_source->Push(first);
    ASSERT_TRUE(callback->WaitEntered());
    ASSERT_TRUE(m_source->WaitUntilIdle(kLongWait));   // the frame's wait ran out meanwhile
    // While the call is outstanding, later frames are dropped at once and never handed over.
    ASSERT_NO_FATAL_FAILURE(Push({FrameAt(2, 20000000), FrameAt(3, 30000000)}));
    EXPECT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(m_sink->SampleCount(), 0u);

    callback->OpenGate();
    Pump().Barrier();   // the late call has returned
    EXPECT_DOUBLE_EQ(Seconds(), 1.0);   // and wrote its frame's start
    ASSERT_NO_FATAL_FAILURE(Push({FrameAt(4, 40000000)}));

    const auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].picture, first.bytes);
    EXPECT_EQ(calls[0].dwThreadId, Pump().Id());
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].bytes, Picture(m_shape, 4));
    EXPECT_TRUE(samples[0].bDiscontinuity);
    EXPECT_DOUBLE_EQ(Seconds(), 4.0);
}

TEST_F(MarshalledCallback, OwnerThreadThatDoesNotPumpGetsTheFirstFrameLate) {
    auto callback = CTestCallback::Create();
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
    {
        BusyOwner busy(Pump());
        ASSERT_NO_FATAL_FAILURE(Push({FrameAt(1, 0), FrameAt(2, 400000), FrameAt(3, 800000)}));
        EXPECT_EQ(callback->CallCount(), 0);
        EXPECT_EQ(m_sink->SampleCount(), 0u);
    }
    Pump().Barrier();
    ASSERT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(callback->Calls()[0].picture, Picture(m_shape, 1));
    ASSERT_NO_FATAL_FAILURE(Push({FrameAt(4, 1200000)}));
    EXPECT_EQ(callback->CallCount(), 2);
    ASSERT_EQ(m_sink->SampleCount(), 1u);
    EXPECT_TRUE(m_sink->Samples()[0].bDiscontinuity);
}

TEST_F(MarshalledCallback, OwnerThreadThatHasEndedDropsEveryFrame) {
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Build(), S_OK);
    {
        OwnerThread gone;
        gone.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(callback.Get()), S_OK); });
    }
    ASSERT_EQ(m_graph->Run(), S_OK);
    ASSERT_NO_FATAL_FAILURE(Push({FrameAt(1, 0), FrameAt(2, 400000), FrameAt(3, 800000)}));
    EXPECT_EQ(m_source->DeliverResults(), std::vector<HRESULT>(3, S_OK));
    EXPECT_EQ(callback->CallCount(), 0);
    EXPECT_EQ(m_sink->SampleCount(), 0u);
    // Giving the callback up from another thread still frees the marshaller (TearDown counts).
    EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
}

TEST_F(MarshalledCallback, StopOnTheOwnerThreadGoesThroughWhileAFrameWaitsForIt) {
    auto callback = CTestCallback::Create();
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
    HRESULT hrStop = E_FAIL;
    Pump().Invoke([&] {
        m_source->Push(FrameAt(1, 0));
        // The frame's call is posted to this thread, which is busy stopping the graph: the frame's
        // wait runs out, and only then can Stop take the receive lock.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kLongWait, QS_POSTMESSAGE);
        hrStop = m_graph->Stop();
    });
    EXPECT_EQ(hrStop, S_OK);
    Pump().Barrier();
    EXPECT_EQ(m_sink->SampleCount(), 0u);
    EXPECT_EQ(callback->CallCount(), 1);   // made late, once the owner thread dispatched again
}

namespace
{
struct ReplacementCase
{
    const char *name;
    int cReplacements;         // callbacks set from inside the first ReceiveProc, the last one wins
    bool bNotACallback;        // the last one set does not implement IZNTUserCallback
    bool bNothing;             // null is set
};

const ReplacementCase kReplacements[] = {
    {"AnotherCallback", 1, false, false},
    {"TwoInARow", 2, false, false},
    {"Nothing", 0, false, true},
    {"NotACallback", 0, true, false},
};

class ReplacementInsideReceiveProc : public CallbackGraph, public testing::WithParamInterface<ReplacementCase>
{
};
}   // namespace

TEST_P(ReplacementInsideReceiveProc, TakesEffectFromTheNextFrameOnTheDirectPath) {
    const ReplacementCase &row = GetParam();
    ASSERT_EQ(Build(), S_OK);
    std::vector<ComPtr<CTestCallback>> replacements;
    for (int i = 0; i < row.cReplacements; ++i)
        replacements.push_back(CTestCallback::Create());
    std::vector<HRESULT> answers;
    auto first = CTestCallback::Create([&](int index, BYTE *, const CallbackCall &) -> HRESULT {
        if (index != 0)
            return VDCALBK_ERR_OK;
        for (auto &replacement : replacements)
            answers.push_back(m_properties->put_ReceiveProcObj(replacement.Get()));
        if (row.bNothing)
            answers.push_back(m_properties->put_ReceiveProcObj(nullptr));
        if (row.bNotACallback)
            answers.push_back(m_properties->put_ReceiveProcObj(m_sink->InputPin()));
        return VDCALBK_ERR_DROP;   // the verdict of this frame still applies
    });
    ASSERT_EQ(Install(CallPath::Direct, first.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);

    EXPECT_EQ(ReceiveHere(FrameOf(Picture(m_shape, 1))), S_OK);
    EXPECT_EQ(m_sink->SampleCount(), 0u);
    ASSERT_EQ(answers.size(), std::max<size_t>(1, replacements.size()));
    EXPECT_EQ(answers.back(), row.bNotACallback ? E_NOINTERFACE : S_OK);
    EXPECT_EQ(ReceiveHere(FrameOf(Picture(m_shape, 2))), S_OK);

    EXPECT_EQ(first->CallCount(), 1);
    for (size_t i = 0; i < replacements.size(); ++i)
        EXPECT_EQ(replacements[i]->CallCount(), i + 1 == replacements.size() ? 1 : 0) << "replacement " << i;
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].bytes, Picture(m_shape, 2));
    // Only a callback's verdict clears the mark; a frame passing without one leaves it pending.
    EXPECT_EQ(samples[0].bDiscontinuity, !replacements.empty());
}

INSTANTIATE_TEST_SUITE_P(All, ReplacementInsideReceiveProc, testing::ValuesIn(kReplacements),
                         CaseName<ReplacementCase>);

TEST_F(MarshalledCallback, ReplacementFromAPostedReceiveProcWaitsForTheFrameStepToEnd) {
    auto replacement = CTestCallback::Create();
    auto first = CTestCallback::Create([&](int index, BYTE *, const CallbackCall &) -> HRESULT {
        // Blocks until the streaming thread's wait has run out: this frame is dropped.
        if (index == 0)
        {
            EXPECT_EQ(m_properties->put_ReceiveProcObj(replacement.Get()), S_OK);
        }
        return VDCALBK_ERR_OK;
    });
    ASSERT_NO_FATAL_FAILURE(Start(first.Get()));
    ASSERT_NO_FATAL_FAILURE(Push({FrameAt(1, 0)}));
    Pump().Barrier();
    // The replacement's marshaller made a window of its own: its first call is not its first message.
    Pump().ProbeWindows();
    ASSERT_NO_FATAL_FAILURE(Push({FrameAt(2, 400000)}));

    EXPECT_EQ(first->CallCount(), 1);
    ASSERT_EQ(replacement->CallCount(), 1);
    EXPECT_EQ(replacement->Calls()[0].dwThreadId, Pump().Id());
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].bytes, Picture(m_shape, 2));
    EXPECT_TRUE(samples[0].bDiscontinuity);
}

TEST_F(MarshalledCallback, CallbackGivenUpWhileItsCallIsQueuedIsNeverCalled) {
    auto callback = CTestCallback::Create();
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
    {
        BusyOwner busy(Pump());
        ASSERT_NO_FATAL_FAILURE(Push({FrameAt(1, 0)}));   // queued behind the busy owner
        EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
    }
    Pump().Barrier();
    EXPECT_EQ(callback->CallCount(), 0);
    ASSERT_NO_FATAL_FAILURE(Push({FrameAt(2, 400000)}));
    EXPECT_EQ(m_sink->SampleCount(), 1u);   // without a callback it passes
}

TEST_F(MarshalledCallback, CallbackGivenUpWhileItsCallRunsFinishesThatCallOnly) {
    auto callback = CTestCallback::Create();
    callback->CloseGate();
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
    m_source->Push(FrameAt(1, 0));
    ASSERT_TRUE(callback->WaitEntered());
    // Waits for the frame step (its wait runs out), not for the running call.
    EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
    callback->OpenGate();
    Pump().Barrier();
    ASSERT_NO_FATAL_FAILURE(Push({FrameAt(2, 400000)}));
    EXPECT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(m_sink->SampleCount(), 1u);
}

TEST_F(MarshalledCallback, FilterReleasedWhileACallIsQueuedOrRunningLeavesNothingBehind) {
    for (const bool bRunning : {false, true})
    {
        SCOPED_TRACE(bRunning ? "running" : "queued");
        auto callback = CTestCallback::Create();
        callback->CloseGate();
        ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
        {
            std::unique_ptr<BusyOwner> busy;
            if (!bRunning)
                busy = std::make_unique<BusyOwner>(Pump());
            m_source->Push(FrameAt(1, 10000000));
            if (bRunning)
            {
                ASSERT_TRUE(callback->WaitEntered());
            }
            ASSERT_TRUE(m_source->WaitUntilIdle(kLongWait));
            // Everything else goes: graph, filter, source and sink, with the call still outstanding.
            ReleaseAll();
            callback->OpenGate();
            if (busy)
                busy->Release();
            Pump().Barrier();
        }
        // The late call ran with its own frame, after the filter had gone.
        EXPECT_EQ(callback->CallCount(), 1);
        EXPECT_EQ(callback->Calls()[0].picture, Picture(m_shape, 1));
        callback = nullptr;
        TearDown();
    }
}

// The owner thread ends without pumping while a call waits in its queue: once the application lets
// go (of the callback, then of the graph and the filter), nothing of it stays alive.
TEST_F(MarshalledCallback, OwnerThreadEndingWithACallQueuedLeavesNothingBehind) {
    for (const bool bReplacedFirst : {false, true})
    {
        SCOPED_TRACE(bReplacedFirst ? "callback given up while queued" : "filter released afterwards");
        auto callback = CTestCallback::Create();
        ASSERT_EQ(Build(), S_OK);
        CAMEvent evInstalled(TRUE), evEnd(TRUE);
        WorkerThread owner([&] {
            EXPECT_EQ(m_properties->put_ReceiveProcObj(callback.Get()), S_OK);
            evInstalled.Set();
            evEnd.Wait(kLongWait);   // ends without dispatching a message
        });
        ASSERT_TRUE(evInstalled.Wait(kLongWait));
        ASSERT_EQ(m_graph->Run(), S_OK);
        ASSERT_NO_FATAL_FAILURE(Push({FrameAt(1, 0)}));
        if (bReplacedFirst)
        {
            EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
        }
        evEnd.Set();
        owner.Join();
        ReleaseAll();

        // The thread pool's wait on the ended thread gives the call back.
        EXPECT_EQ(ObjectsActiveOnceSettled(0, kLongWait), 0);
        EXPECT_EQ(callback->CallCount(), 0) << "no call on a thread that has gone";
        callback = nullptr;
        TearDown();
    }
}
