// The in-place transform racing its streaming thread in Wine's filter graph: stopping or flushing
// while a sample is in Transform, and a renderer asking upstream at the end of the stream while Stop
// waits.
#include "tests/baseclasses/in_place_graph.h"
#include "tests/support/deadlock_watch.h"
#include "tests/support/lock_probe.h"

#include <thread>

namespace
{
TEST_F(InPlaceGraph, StopWaitsForTheSampleInTransformWithoutDeadlock) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    filter->HoldNextTransform();
    source->Push(VideoFrame(1));
    ASSERT_TRUE(filter->WaitUntilHeld());

    CAMEvent stopped(TRUE);
    HRESULT hrStop = E_PENDING;
    std::thread stopper([&] {
        hrStop = graph.Stop();
        stopped.Set();
    });
    const bool bStoppedWhileHeld = stopped.Wait(200);
    filter->ReleaseHeld();
    const bool bStopped = stopped.Wait(30000);
    stopper.join();

    EXPECT_FALSE(bStoppedWhileHeld);
    ASSERT_TRUE(bStopped);
    EXPECT_EQ(hrStop, S_OK);
    EXPECT_EQ(filter->TransformsFinished(), 1);
    ASSERT_EQ(filter->StopCalls().size(), 1u);
    EXPECT_FALSE(filter->StopCalls()[0].bTransformRunning);
}

TEST_F(InPlaceGraph, FlushReachesDownstreamWhileASampleIsInTransform) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    filter->HoldNextTransform();
    source->Push(VideoFrame(1));
    ASSERT_TRUE(filter->WaitUntilHeld());

    // Were BeginFlush to wait for the receive lock, it would return only after the hold ran out.
    EXPECT_EQ(source->BeginFlush(), S_OK);
    EXPECT_EQ(filter->TransformsFinished(), 0);
    EXPECT_EQ(sink->BeginFlushCount(), 1);
    filter->ReleaseHeld();
    ASSERT_TRUE(source->WaitUntilIdle());
    EXPECT_EQ(sink->SampleCount(), 0u);   // the sink refuses it: it is flushing
    EXPECT_EQ(source->EndFlush(), S_OK);
    EXPECT_EQ(sink->EndFlushCount(), 1);

    ASSERT_TRUE(PushAndWait({VideoFrame(2)}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    EXPECT_EQ(sink->Samples()[0].bytes[0], Inverted(2));
}

// A renderer at the end of the stream asks upstream for the stream's stop position, on the
// streaming thread, while the filter's Stop may already hold the filter lock and wait for that
// thread to leave the filter: the pin's peer and its seeking pass-through take no filter lock.
TEST_F(InPlaceGraph, RendererAskingUpstreamAtTheEndOfTheStreamDoesNotBlockStop) {
    std::thread stopper;
    HRESULT hrStop = E_PENDING;
    HRESULT hrPosition = E_PENDING;
    RecordingSinkOptions sinkOptions;
    sinkOptions.onEndOfStream = [&](IPin *pUpstream) {
        stopper = std::thread([&] { hrStop = filter->Stop(); });
        EXPECT_TRUE(WaitUntilLockTaken(*filter->FilterLock()));   // no other thread takes it meanwhile
        DeadlockWatch watch("a renderer asking upstream at the end of the stream waits for a Stop that "
                            "waits for it");
        ComPtr<IPin> connected;
        pUpstream->ConnectedTo(connected.Put());
        ComPtr<IMediaSeeking> seeking;
        if (SUCCEEDED(pUpstream->QueryInterface(IID_IMediaSeeking, seeking.PutVoid())))
        {
            LONGLONG stop = 0;
            hrPosition = seeking->GetStopPosition(&stop);
        }
    };
    ASSERT_EQ(BuildInPlace(MakeVideoType(), {}, sinkOptions), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    source->PushEndOfStream();
    const bool ended = sink->WaitForEndOfStream(60000);   // the watch above speaks first
    if (stopper.joinable())
        stopper.join();

    EXPECT_TRUE(ended);
    EXPECT_EQ(hrStop, S_OK);
    EXPECT_NE(hrPosition, E_PENDING);   // answered, whatever upstream can say
}
}   // namespace
