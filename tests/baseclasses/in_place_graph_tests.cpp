// The in-place transform in Wine's filter graph: what the filter built on it relies on. Allocator
// sharing and copying, the Transform verdicts, bypassed samples, state changes and their locks,
// stream control passed downstream, and stopping or flushing while a sample is in Transform.
#include "tests/baseclasses/graph_fixture.h"
#include "tests/harness/case_name.h"
#include "tests/harness/deadlock_watch.h"

#include <control.h>

#include <atomic>
#include <ostream>

#include <thread>

// Drives a source, the in-place filter and usually a recording sink through a filter graph, then
// compares what the source was answered with what the sink received. A typical test sets its
// options, builds and connects the chain, runs the graph and pushes frames. PushAndWait covers
// only the source's side, so WaitForSamples comes before the sink's record is read. Two
// table-driven tests take allocator agreements and Transform verdicts from rows; the others hold a
// sample inside Transform, cycle through states, reconnect pins or query the pins directly.
extern "C" const CLSID CLSID_NullRenderer;

namespace
{
class InPlaceGraph : public GraphFixture
{
};

BYTE Inverted(BYTE b)
{
    // The complement is computed as an int, so the cast keeps its low byte: 30 gives 225. Applying
    // the function twice gives the input back, which the verdict test uses to recover a frame's
    // fill.
    return static_cast<BYTE>(~b);
}

// Inputs and expected result of one negotiation. The source's read-only flag, the filter's writing
// and the sink's own allocator are set independently, so a row can combine several reasons to
// copy.
struct AllocatorCase
{
    const char *name;
    BOOL bSourceReadOnly;
    bool bFilterWrites;
    bool bSinkOwnAllocator;
    // Whether source and sink end up with the same allocator object. If false, the filter has to
    // copy each sample into a downstream buffer.
    bool bShared;
};

void PrintTo(const AllocatorCase &row, std::ostream *os)
{
    *os << row.name;
}

// A read-only source does not by itself force a copy: the two rows without a sink allocator differ
// only in whether the filter writes, and only the writing one expects separate allocators.
const AllocatorCase kAllocatorCases[] = {
    {"AllAgree", FALSE, true, false, true},
    {"SinkInsistsOnItsOwn", FALSE, true, true, false},
    {"ReadOnlyUpstreamWrittenByFilter", TRUE, true, false, false},
    {"ReadOnlyUpstreamOnlyRead", TRUE, false, false, true},
    {"ReadOnlyUpstreamAndSinksOwn", TRUE, false, true, false},
};

class InPlaceAllocators : public GraphFixture, public testing::WithParamInterface<AllocatorCase>
{
};

TEST_P(InPlaceAllocators, SharesOneAllocatorOrCopiesWithAllProperties) {
    const AllocatorCase &row = GetParam();
    PushSourceOptions sourceOptions;
    sourceOptions.bReadOnly = row.bSourceReadOnly;
    RecordingSinkOptions sinkOptions;
    sinkOptions.bOwnAllocator = row.bSinkOwnAllocator;
    ASSERT_EQ(BuildInPlace(MakeVideoType(), sourceOptions, sinkOptions, row.bFilterWrites), S_OK);
    EXPECT_EQ(source->Allocator().Get() == sink->Allocator().Get(), row.bShared);
    // The sink sees read-only buffers only when it shares the source's allocator. Once the filter
    // copies, the source's flag must not reach the sink.
    EXPECT_EQ(sink->ReadOnly(), row.bShared && row.bSourceReadOnly);

    VideoShape topDown;
    // The type attached to the middle frame has to differ from the connected one, or finding it at
    // the sink would prove little. Flipping the height's sign does that without changing the frame
    // size.
    topDown.height = -topDown.height;
    const CMediaType attached = MakeVideoType(topDown);
    PushFrame marked = VideoFrame(40);
    marked.Timed(100, 200).WithType(attached);
    marked.bDiscontinuity = true;
    // The opposite of what an unmarked frame carries, as the check on the last sample shows, so a
    // lost flag would be noticed.
    marked.bSyncPoint = false;
    marked.bPreroll = true;
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(30), marked, VideoFrame(50)}));
    ASSERT_TRUE(sink->WaitForSamples(3));

    const auto samples = sink->Samples();
    const auto filled = source->FilledBuffers();
    ASSERT_EQ(samples.size(), 3u);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The indexes line up because this filter drops nothing: sample i at the sink comes from
        // the i-th buffer the source filled.
        EXPECT_EQ(samples[i].pBuffer == filled[i], row.bShared);
        EXPECT_EQ(samples[i].bytes.size(), VideoImageBytes({}));
    }
    // Where the filter writes, 30 arrives as 225; where it only reads, 30 arrives unchanged. The
    // next byte is 31 either way.
    EXPECT_EQ(samples[0].bytes[0], row.bFilterWrites ? Inverted(30) : 30);
    EXPECT_EQ(samples[0].bytes[1], 31);
    EXPECT_EQ(samples[1].hrTime, S_OK);
    EXPECT_EQ(samples[1].rtStart, 100);
    EXPECT_EQ(samples[1].rtStop, 200);
    EXPECT_TRUE(samples[1].bDiscontinuity);
    EXPECT_FALSE(samples[1].bSyncPoint);
    EXPECT_TRUE(samples[1].bPreroll);
    ASSERT_TRUE(samples[1].mediaType.has_value());
    EXPECT_TRUE(*samples[1].mediaType == attached);
    // The type belonged to the middle frame alone. With a copying filter, this also checks that a
    // downstream buffer carries nothing over from an earlier sample.
    EXPECT_FALSE(samples[2].mediaType.has_value());
    EXPECT_EQ(samples[2].hrTime, VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_TRUE(samples[2].bSyncPoint);
}

INSTANTIATE_TEST_SUITE_P(All, InPlaceAllocators, testing::ValuesIn(kAllocatorCases), CaseName<AllocatorCase>);

TEST_F(InPlaceGraph, CopiesIntoDownstreamBuffersLargeEnoughForUpstreamSamples) {
    // Upstream's buffers are larger than the type needs; every byte of them must fit the copy.
    PushSourceOptions big;
    big.cbBuffer = static_cast<long>(VideoImageBytes({})) + 1000;
    RecordingSinkOptions own;
    own.bOwnAllocator = true;
    ASSERT_EQ(BuildInPlace(MakeVideoType(), big, own), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({PushFrame::Filled(static_cast<DWORD>(big.cbBuffer), 9)}));
    EXPECT_EQ(source->DeliverResults(), (std::vector<HRESULT>{S_OK}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    EXPECT_EQ(sink->Samples()[0].bytes.size(), static_cast<size_t>(big.cbBuffer));
    EXPECT_GE(sink->Samples()[0].cbBuffer, big.cbBuffer);
}

// One script for Transform over four frames whose fills are 0 to 3, so that a fill also serves as
// the frame's index. S_OK delivers the frame, S_FALSE drops it but answers S_OK upstream, and
// another code drops it and goes upstream as it is.
struct VerdictCase
{
    const char *name;
    // One return value for each Transform call, in the order the frames are pushed.
    std::vector<HRESULT> verdicts;
    bool bSinkOwnAllocator;
    std::vector<BYTE> delivered;         // fills of the frames that reach the sink
    // What the source gets back for each frame. It differs from verdicts only where a skip,
    // S_FALSE, is turned into S_OK.
    std::vector<HRESULT> upstreamResults;
    // Expected EC_QUALITY_CHANGE events: one for a run with skips, however many there are, and
    // none for failures.
    int cQualityChanges;
};

void PrintTo(const VerdictCase &row, std::ostream *os)
{
    *os << row.name;
}

// In SkipsAnswerOkAndNotifyOnce, frames 1 and 2 get S_FALSE: the sink sees 0 and 3, the source
// gets four S_OK, and the two skips raise one event. The value 2 in the last row is a success code
// other than S_OK and S_FALSE, and it is handled like a failure.
const VerdictCase kVerdictCases[] = {
    {"AllPass", {S_OK, S_OK, S_OK, S_OK}, false, {0, 1, 2, 3}, {S_OK, S_OK, S_OK, S_OK}, 0},
    {"SkipsAnswerOkAndNotifyOnce",
     {S_OK, S_FALSE, S_FALSE, S_OK},
     false,
     {0, 3},
     {S_OK, S_OK, S_OK, S_OK},
     1},
    {"SkipsWhileCopying", {S_FALSE, S_OK, S_FALSE, S_OK}, true, {1, 3}, {S_OK, S_OK, S_OK, S_OK}, 1},
    {"FailureGoesUpstream", {S_OK, E_FAIL, S_OK, S_OK}, false, {0, 2, 3}, {S_OK, E_FAIL, S_OK, S_OK}, 0},
    {"FailureGoesUpstreamWhileCopying",
     {S_OK, E_OUTOFMEMORY, S_OK, S_OK},
     true,
     {0, 2, 3},
     {S_OK, E_OUTOFMEMORY, S_OK, S_OK},
     0},
    {"OtherSuccessGoesUpstream", {S_OK, 2, S_OK, S_OK}, false, {0, 2, 3}, {S_OK, 2, S_OK, S_OK}, 0},
};

class InPlaceVerdicts : public GraphFixture, public testing::WithParamInterface<VerdictCase>
{
};

TEST_P(InPlaceVerdicts, DeliverSkipOrReturnUpstream) {
    const VerdictCase &row = GetParam();
    RecordingSinkOptions sinkOptions;
    sinkOptions.bOwnAllocator = row.bSinkOwnAllocator;
    ASSERT_EQ(BuildInPlace(MakeVideoType(), {}, sinkOptions), S_OK);
    // Set before the first push, so that the first verdict meets frame 0.
    filter->SetVerdicts(row.verdicts);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(0), VideoFrame(1), VideoFrame(2), VideoFrame(3)}));

    EXPECT_EQ(source->DeliverResults(), row.upstreamResults);
    ASSERT_TRUE(sink->WaitForSamples(row.delivered.size()));
    std::vector<BYTE> delivered;
    // The filter inverted each first byte on the way, so inverting again restores the fill: 2
    // arrives as 253 and turns back into 2. Comparing the whole list catches missing, extra and
    // reordered frames alike.
    for (const auto &sample : sink->Samples())
        delivered.push_back(Inverted(sample.bytes[0]));
    EXPECT_EQ(delivered, row.delivered);
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_EQ(graph.CountEvents(EC_QUALITY_CHANGE), row.cQualityChanges);
}

INSTANTIATE_TEST_SUITE_P(All, InPlaceVerdicts, testing::ValuesIn(kVerdictCases), CaseName<VerdictCase>);

TEST_F(InPlaceGraph, QualityChangeIsSentOnceMoreAfterTheNextPause) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    filter->SetVerdicts({S_FALSE, S_FALSE, S_FALSE, S_FALSE});
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(0), VideoFrame(1)}));
    // Both frames have already been handed over, so their two skips belong to the first spell.
    // Pausing re-arms the notification without a stop in between.
    ASSERT_EQ(graph.Pause(), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(2), VideoFrame(3)}));
    ASSERT_EQ(graph.Stop(), S_OK);
    // Four skips give two events, one for each pair on either side of the pause.
    EXPECT_EQ(graph.CountEvents(EC_QUALITY_CHANGE), 2);
    EXPECT_EQ(sink->SampleCount(), 0u);
}

TEST_F(InPlaceGraph, SamplesOutsideTheMediaStreamBypassTransform) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    PushFrame control = VideoFrame(7);
    // A stream id other than the media stream's marks data the filter has to forward without
    // transforming it.
    control.dwStreamId = AM_STREAM_CONTROL;
    ASSERT_TRUE(PushAndWait({VideoFrame(1), control, VideoFrame(3)}));
    ASSERT_TRUE(sink->WaitForSamples(3));

    // Two of the three samples went through Transform. The control sample still reaches the sink
    // in its place between them, with its first byte 7 not inverted and its stream id kept.
    EXPECT_EQ(filter->TransformCount(), 2);
    const auto samples = sink->Samples();
    EXPECT_EQ(samples[0].bytes[0], Inverted(1));
    EXPECT_EQ(samples[1].bytes, control.bytes);
    EXPECT_EQ(samples[1].dwStreamId, static_cast<DWORD>(AM_STREAM_CONTROL));
    EXPECT_EQ(samples[2].bytes[0], Inverted(3));
}

TEST_F(InPlaceGraph, StartAndStopStreamingRunUnderBothLocksOncePerStreamingSpell) {
    // The first Run starts streaming, and the following Pause and Run stay within the same spell
    // until Stop ends it. Pausing from stopped starts the second spell, Stop ends that one, and
    // the last Stop finds nothing to end. That makes two starts and two stops.
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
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
        // Stopping under the receive lock means that no sample is halfway through Transform when
        // the filter releases what it streams with.
        EXPECT_FALSE(locks.bTransformRunning);
    }
}

TEST_F(InPlaceGraph, StreamingNeedsBothPinsConnected) {
    ASSERT_EQ(graph.Created(), S_OK);
    source = CreatePushSource(MakeVideoType());
    filter = CreateTestInPlaceFilter();
    sink = CreateRecordingSink();
    // The sink stays out of the chain, which leaves the filter's output pin unconnected.
    ASSERT_EQ(graph.Chain({source.Get(), filter.Get()}), S_OK);
    // Running still succeeds: the missing connection shows up in the answer to the pushed sample,
    // not in the state change.
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(1)}));
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_TRUE(filter->StartCalls().empty());
    EXPECT_EQ(filter->TransformCount(), 0);
    EXPECT_EQ(source->DeliverResults(), (std::vector<HRESULT>{VFW_E_NOT_CONNECTED}));
}

TEST_F(InPlaceGraph, StopWaitsForTheSampleInTransformWithoutDeadlock) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    // The hold has to be armed before the push, or the frame could pass through Transform before
    // the test asks for it.
    filter->HoldNextTransform();
    source->Push(VideoFrame(1));
    ASSERT_TRUE(filter->WaitUntilHeld());

    // Manual reset keeps the event signalled, so a Stop that finishes during the first wait is
    // still seen by the second.
    CAMEvent stopped(TRUE);
    HRESULT hrStop = E_PENDING;
    std::thread stopper([&] {
        hrStop = graph.Stop();
        stopped.Set();
    });
    // The result is stored and judged after the join. A fatal assertion here would leave the test
    // with the thread still joinable, and destroying such a std::thread terminates the process.
    const bool bStoppedWhileHeld = stopped.Wait(200);
    filter->ReleaseHeld();
    const bool bStopped = stopped.Wait(30000);
    stopper.join();

    EXPECT_FALSE(bStoppedWhileHeld);
    ASSERT_TRUE(bStopped);
    EXPECT_EQ(hrStop, S_OK);
    // The held sample was finished rather than abandoned, and stop streaming ran once, after
    // Transform had returned.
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
    // The sample is still inside Transform although BeginFlush has already returned and reached
    // the sink, so the flush did not wait for it.
    EXPECT_EQ(filter->TransformsFinished(), 0);
    EXPECT_EQ(sink->BeginFlushCount(), 1);
    filter->ReleaseHeld();
    // The held frame has to come back before EndFlush. Otherwise it could reach a sink that
    // accepts samples again and be counted as the first one below.
    ASSERT_TRUE(source->WaitUntilIdle());
    EXPECT_EQ(sink->SampleCount(), 0u);   // the sink refuses it: it is flushing
    EXPECT_EQ(source->EndFlush(), S_OK);
    EXPECT_EQ(sink->EndFlushCount(), 1);

    // Streaming goes on after the flush without a stop and a new run.
    ASSERT_TRUE(PushAndWait({VideoFrame(2)}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    EXPECT_EQ(sink->Samples()[0].bytes[0], Inverted(2));
}

TEST_F(InPlaceGraph, OutputPinPassesSeekingAndPositionUpstream) {
    PushSourceOptions options;
    // In units of 100 nanoseconds this is 5 seconds, the 5.0 that get_Duration reports below.
    options.rtDuration = 50000000;
    ASSERT_EQ(BuildInPlace(MakeVideoType(), options), S_OK);
    ComPtr<IPin> output = FindPinOf(filter.Get(), PINDIR_OUTPUT, false);
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(output->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()), S_OK);
    ComPtr<IMediaPosition> position;
    ASSERT_EQ(output->QueryInterface(IID_IMediaPosition, position.PutVoid()), S_OK);

    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 50000000);
    LONGLONG current = 20000000;
    LONGLONG stop = 40000000;
    EXPECT_EQ(seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop,
                                    AM_SEEKING_AbsolutePositioning),
              S_OK);
    REFTIME seconds = 0;
    EXPECT_EQ(position->get_Duration(&seconds), S_OK);
    EXPECT_EQ(seconds, 5.0);
    EXPECT_EQ(position->put_Rate(1.5), S_OK);

    // The probe sits on the source's pin, so these values prove that calls made on the filter's
    // output travelled through the filter.
    const CSeekingProbe::Record record = source->Pin()->Seeking().Recorded();
    EXPECT_EQ(record.cSetPositions, 1);
    EXPECT_EQ(record.rtCurrent, 20000000);
    EXPECT_EQ(record.rtStop, 40000000);
    EXPECT_EQ(record.dRate, 1.5);

    // One object: the interfaces lead back to the pin.
    ComPtr<IUnknown> fromSeeking;
    ComPtr<IUnknown> fromPin;
    ASSERT_EQ(seeking->QueryInterface(IID_IUnknown, fromSeeking.PutVoid()), S_OK);
    ASSERT_EQ(output->QueryInterface(IID_IUnknown, fromPin.PutVoid()), S_OK);
    // COM identity: querying one object for IUnknown yields the same pointer whichever interface
    // is asked.
    EXPECT_EQ(fromSeeking.Get(), fromPin.Get());
    ComPtr<IPin> back;
    EXPECT_EQ(position->QueryInterface(IID_IPin, back.PutVoid()), S_OK);
}

TEST_F(InPlaceGraph, SeekingWithoutUpstreamSaysNotConnected) {
    filter = CreateTestInPlaceFilter();
    ASSERT_TRUE(filter);
    ComPtr<IPin> output = FindPinOf(filter.Get(), PINDIR_OUTPUT, false);
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(output->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()), S_OK);
    // Starts at a value that is no valid duration; the filter is in no graph and has no peer to
    // ask.
    LONGLONG duration = -1;
    EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_NOT_CONNECTED);
}

TEST_F(InPlaceGraph, PinsOfferThePeerTypesAndTheFilterProposesNone) {
    VideoShape proposal;
    // Makes the sink's proposal differ from the source's type, so the checks below can tell which
    // peer an offered type came from.
    proposal.width = 64;
    RecordingSinkOptions sinkOptions;
    sinkOptions.proposals = {MakeVideoType(proposal)};
    ASSERT_EQ(AddInPlace(MakeVideoType(), {}, sinkOptions), S_OK);
    ComPtr<IEnumMediaTypes> types;
    EXPECT_EQ(filterOut->EnumMediaTypes(types.Put()), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(filterIn->EnumMediaTypes(types.Put()), VFW_E_NOT_CONNECTED);
    const CMediaType mt = MakeVideoType();
    // The input connects first; until then the output takes no type.
    EXPECT_EQ(graph.ConnectPins(filterOut.Get(), sink->InputPin(), &mt), VFW_E_TYPE_NOT_ACCEPTED);

    ASSERT_EQ(graph.Connect(source.Get(), filter.Get()), S_OK);
    // With the input connected, the output pin offers the types of the peer upstream.
    ASSERT_EQ(filterOut->EnumMediaTypes(types.Put()), S_OK);
    AM_MEDIA_TYPE *pRaw = nullptr;
    ASSERT_EQ(types->Next(1, &pRaw, nullptr), S_OK);
    // Next hands over a type the caller must free; the smart pointer takes that duty, and the
    // reset below frees this one before holding the second.
    MediaTypePtr offered(pRaw);
    EXPECT_TRUE(CMediaType(*offered) == MakeVideoType());

    ASSERT_EQ(graph.Connect(filter.Get(), sink.Get()), S_OK);
    // The mirror case: once the output is connected, the input pin offers what the sink proposes,
    // here the type 64 pixels wide.
    ASSERT_EQ(filterIn->EnumMediaTypes(types.Put()), S_OK);
    ASSERT_EQ(types->Next(1, &pRaw, nullptr), S_OK);
    offered.reset(pRaw);
    EXPECT_TRUE(CMediaType(*offered) == MakeVideoType(proposal));
    CMediaType proposed;
    EXPECT_EQ(filter->GetMediaType(0, &proposed), E_UNEXPECTED);
}

TEST_F(InPlaceGraph, DisconnectedAndReconnectedFilterStreamsAgain) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    ComPtr<IPin> input = FindPinOf(filter.Get(), PINDIR_INPUT, false);
    ComPtr<IPin> output = FindPinOf(filter.Get(), PINDIR_OUTPUT, false);
    // The graph's Disconnect releases one pin only, so each of the two connections takes two
    // calls.
    ASSERT_EQ(graph.Builder()->Disconnect(output.Get()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(sink->InputPin()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(input.Get()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(source->OutputPin()), S_OK);
    ASSERT_EQ(graph.Connect(source.Get(), filter.Get()), S_OK);
    ASSERT_EQ(graph.Connect(filter.Get(), sink.Get()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(5)}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    // The same address at both ends shows that the new connections agreed on a shared allocator
    // again.
    EXPECT_EQ(sink->Samples()[0].pBuffer, source->FilledBuffers()[0]);
}

TEST_F(InPlaceGraph, NewInputTypeReconnectsTheOutputWithIt) {
    PushSourceOptions anyType;
    // The source must accept the wider type too, or the connection would fail before the filter's
    // part is tested.
    anyType.bAcceptAnyType = true;
    ASSERT_EQ(BuildInPlace(MakeVideoType(), anyType), S_OK);
    ComPtr<IPin> input = FindPinOf(filter.Get(), PINDIR_INPUT, false);
    // Only the input side is taken apart. The filter's output stays connected to the sink with the
    // old type and has to follow the new one.
    ASSERT_EQ(graph.Builder()->Disconnect(source->OutputPin()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(input.Get()), S_OK);
    VideoShape wider;
    wider.width = 64;
    const CMediaType mtNew = MakeVideoType(wider);
    ASSERT_EQ(graph.ConnectPins(source->OutputPin(), input.Get(), &mtNew), S_OK);

    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(sink->InputPin()->ConnectionMediaType(&connected), S_OK);
    const CMediaType atSink(connected);
    // ConnectionMediaType fills a structure whose format block the caller owns; atSink holds its
    // own copy by now.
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
        EXPECT_EQ(graph.Events()->WaitForCompletion(30000, &code), S_OK);
        ASSERT_EQ(graph.Stop(), S_OK);
    }
    // Three cycles of three frames each. The end of the stream does not go through Transform.
    EXPECT_EQ(filter->TransformsFinished(), 9);
    std::vector<HRESULT> expected;
    // Each cycle adds four answers, three for the frames and one for the end of the stream, twelve
    // in all.
    for (int cycle = 0; cycle < 3; ++cycle)
        expected.insert(expected.end(), 4, S_OK);
    EXPECT_EQ(source->DeliverResults(), expected);
    EXPECT_EQ(filter->StartCalls().size(), 3u);
}

// Full types the filter's pins refuse, through the graph's ConnectDirect: the transform check's
// E_FAIL and the downstream pin's S_FALSE both come back as VFW_E_TYPE_NOT_ACCEPTED.
TEST_F(InPlaceGraph, RefusedFullTypesAreNotAcceptedAtEitherPin) {
    PushSourceOptions anyType;
    anyType.bAcceptAnyType = true;
    RecordingSinkOptions sinkOptions;
    const CMediaType original = MakeVideoType();
    // Captures the type by value, so the check does not depend on the lifetime of the local
    // variable.
    sinkOptions.accept = [original](const CMediaType &mt) { return mt == original ? S_OK : S_FALSE; };
    ASSERT_EQ(AddInPlace(original, anyType, sinkOptions), S_OK);
    ASSERT_EQ(graph.ConnectPins(source->OutputPin(), filterIn.Get(), &original), S_OK);

    VideoShape wider;
    wider.width = 64;
    const CMediaType other = MakeVideoType(wider);
    // The input is already connected with the original type, and the output may not be connected
    // with a different one.
    EXPECT_EQ(graph.ConnectPins(filterOut.Get(), sink->InputPin(), &other), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(filterOut->QueryAccept(&other), S_FALSE);
    ASSERT_EQ(graph.ConnectPins(filterOut.Get(), sink->InputPin(), &original), S_OK);

    ASSERT_EQ(graph.Builder()->Disconnect(source->OutputPin()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(filterIn.Get()), S_OK);
    // The output is still connected, so the filter must ask downstream about the new type, and the
    // sink accepts only the original.
    EXPECT_EQ(graph.ConnectPins(source->OutputPin(), filterIn.Get(), &other), VFW_E_TYPE_NOT_ACCEPTED);
    ComPtr<IPin> peer;
    // A refused connection leaves neither pin half connected.
    EXPECT_EQ(filterIn->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(source->OutputPin()->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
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
        // Atomic because this thread polls it while the new one writes it. That store is the new
        // thread's only use of it, and the loop below waits for it, so a local is enough.
        std::atomic<DWORD> stopperId{0};
        stopper = std::thread([&] {
            stopperId = GetCurrentThreadId();
            hrStop = filter->Stop();
        });
        // Waits until Stop really owns the filter lock. Asking earlier could succeed simply
        // because nobody held it yet.
        while (stopperId == 0 || !filter->FilterLock()->IsHeldByThread(stopperId))
            Sleep(1);
        DeadlockWatch watch("a renderer asking upstream at the end of the stream waits for a Stop that "
                            "waits for it");
        ComPtr<IPin> connected;
        pUpstream->ConnectedTo(connected.Put());
        ComPtr<IMediaSeeking> seeking;
        if (SUCCEEDED(pUpstream->QueryInterface(IID_IMediaSeeking, seeking.PutVoid())))
        {
            LONGLONG stop = 0;
            // If the interface is refused, hrPosition keeps E_PENDING and the last check fails.
            hrPosition = seeking->GetStopPosition(&stop);
        }
    };
    ASSERT_EQ(BuildInPlace(MakeVideoType(), {}, sinkOptions), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    source->PushEndOfStream();
    const bool ended = sink->WaitForEndOfStream(60000);   // the watch above speaks first
    // If the callback never ran, there is no thread, and joining would throw. The join also comes
    // before hrStop is read, which the other thread writes.
    if (stopper.joinable())
        stopper.join();

    EXPECT_TRUE(ended);
    EXPECT_EQ(hrStop, S_OK);
    EXPECT_NE(hrPosition, E_PENDING);   // answered, whatever upstream can say
}
}   // namespace
