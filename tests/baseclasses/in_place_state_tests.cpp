// The in-place transform's state changes in Wine's filter graph: streaming starts and stops under
// both locks, needs both pins, survives reconnection and a new input type, and state cycles.
#include "tests/baseclasses/in_place_graph.h"

// Chains a push source, the in-place filter and a sink or renderer in a graph, changes the graph's
// state, and checks when the filter started and stopped streaming and what reached each end.
// BuildInPlace sets up the usual chain, while two tests chain the filters themselves to leave the
// output unconnected or to end in another renderer. Connections are changed only before the graph
// first runs, and frames pushed are waited for before their results are read.
extern "C" const CLSID CLSID_NullRenderer;

namespace
{
TEST_F(InPlaceGraph, StartAndStopStreamingRunUnderBothLocksOncePerStreamingSpell) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    // These calls make two streaming spells: Run, Pause, Run up to the first Stop, then Pause up
    // to the second. Going between paused and running starts nothing anew, and the last Stop finds
    // the graph already stopped, hence two starts and two stops.
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_EQ(graph.Pause(), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_EQ(graph.Stop(), S_OK);
    ASSERT_EQ(graph.Pause(), S_OK);
    ASSERT_EQ(graph.Stop(), S_OK);
    ASSERT_EQ(graph.Stop(), S_OK);

    const auto starts = filter->StartCalls();
    const auto stops = filter->StopCalls();
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(stops.size(), 2u);
    for (const LocksHeld &locks : starts)
    {
        EXPECT_TRUE(locks.bFilter);
        EXPECT_TRUE(locks.bReceive);
    }
    for (const LocksHeld &locks : stops)
    {
        EXPECT_TRUE(locks.bFilter);
        EXPECT_TRUE(locks.bReceive);
        EXPECT_FALSE(locks.bTransformRunning);
    }
}

TEST_F(InPlaceGraph, StreamingNeedsBothPinsConnected) {
    ASSERT_EQ(graph.Created(), S_OK);
    source = CreatePushSource(MakeVideoType());
    filter = CreateTestInPlaceFilter();
    sink = CreateRecordingSink();
    // The sink is created but left out of the chain, so the filter has its input connected and its
    // output not.
    ASSERT_EQ(graph.Chain({source.Get(), filter.Get()}), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(1)}));
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_TRUE(filter->StartCalls().empty());
    EXPECT_EQ(filter->TransformCount(), 0);
    // The graph runs all the same, and the frame's refusal travels back to the source as its
    // delivery result.
    EXPECT_EQ(source->DeliverResults(), (std::vector<HRESULT>{VFW_E_NOT_CONNECTED}));
}

TEST_F(InPlaceGraph, DisconnectedAndReconnectedFilterStreamsAgain) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    ComPtr<IPin> input = FindPinOf(filter.Get(), PINDIR_INPUT, false);
    ComPtr<IPin> output = FindPinOf(filter.Get(), PINDIR_OUTPUT, false);
    // The graph's Disconnect undoes one end only, so two connections take four calls.
    ASSERT_EQ(graph.Builder()->Disconnect(output.Get()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(sink->InputPin()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(input.Get()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(source->OutputPin()), S_OK);
    ASSERT_EQ(graph.Connect(source.Get(), filter.Get()), S_OK);
    ASSERT_EQ(graph.Connect(filter.Get(), sink.Get()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(5)}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    // Equal buffer addresses show that the sample went through in place, without a copy, after the
    // reconnection.
    EXPECT_EQ(sink->Samples()[0].pBuffer, source->FilledBuffers()[0]);
}

TEST_F(InPlaceGraph, NewInputTypeReconnectsTheOutputWithIt) {
    PushSourceOptions anyType;
    anyType.bAcceptAnyType = true;
    ASSERT_EQ(BuildInPlace(MakeVideoType(), anyType), S_OK);
    ComPtr<IPin> input = FindPinOf(filter.Get(), PINDIR_INPUT, false);
    // Only the link between source and filter is broken. The filter's output stays connected to
    // the sink with the old type, and the new input type has to be carried over to it.
    ASSERT_EQ(graph.Builder()->Disconnect(source->OutputPin()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(input.Get()), S_OK);
    VideoShape wider;
    wider.width = 64;
    const CMediaType mtNew = MakeVideoType(wider);
    ASSERT_EQ(graph.ConnectPins(source->OutputPin(), input.Get(), &mtNew), S_OK);

    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(sink->InputPin()->ConnectionMediaType(&connected), S_OK);
    const CMediaType atSink(connected);
    // The copy owns its own format block, so the block that ConnectionMediaType allocated is freed
    // here, after the copy is made.
    FreeMediaType(connected);
    EXPECT_TRUE(atSink == mtNew);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({PushFrame::Filled(VideoImageBytes(wider), 3)}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    EXPECT_EQ(sink->Samples()[0].bytes.size(), VideoImageBytes(wider));
}

TEST_F(InPlaceGraph, StreamsIntoTheNullRendererAcrossStateCycles) {
    ASSERT_EQ(graph.Created(), S_OK);
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               renderer.PutVoid()),
              S_OK);
    source = CreatePushSource(MakeVideoType());
    filter = CreateTestInPlaceFilter();
    ASSERT_EQ(graph.Chain({source.Get(), filter.Get(), renderer.Get()}), S_OK);
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        // The renderer completes a pause only once it holds a sample: queue them first.
        source->Push(VideoFrame(1));
        source->Push(VideoFrame(2));
        source->Push(VideoFrame(3));
        source->PushEndOfStream();
        ASSERT_EQ(graph.Run(), S_OK);
        ASSERT_TRUE(source->WaitUntilIdle());
        long code = 0;
        // Completion is signalled only after the end of the stream has passed through the filter
        // to the renderer.
        EXPECT_EQ(graph.Events()->WaitForCompletion(30000, &code), S_OK);
        ASSERT_EQ(graph.Stop(), S_OK);
    }
    EXPECT_EQ(filter->TransformsFinished(), 9);
    std::vector<HRESULT> expected;
    // Each cycle adds four results, three frames and the end of the stream, so twelve in all,
    // while Transform sees only the nine frames.
    for (int cycle = 0; cycle < 3; ++cycle)
        expected.insert(expected.end(), 4, S_OK);
    EXPECT_EQ(source->DeliverResults(), expected);
    EXPECT_EQ(filter->StartCalls().size(), 3u);
}
}   // namespace
