// The test source and sink in Wine's filter graph: what the harness promises the other test
// programs, and the base pins' streaming, segment, end-of-stream and flushing paths.
#include "tests/baseclasses/graph_fixture.h"
#include "tests/support/case_name.h"

#include <ostream>
#include <string>

namespace
{
class SourceSinkGraph : public GraphFixture
{
};

TEST_F(SourceSinkGraph, DeliversFramesInOrderWithTheirBytesTimesAndFlags) {
    ASSERT_EQ(BuildSourceSink(MakeVideoType()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    // Times are in units of 100 nanoseconds, so this frame runs from 40 to 80 milliseconds. The
    // three frames differ in times and flags so that anything carried over from one sample to the
    // next shows up.
    PushFrame timed = VideoFrame(10);
    timed.Timed(400000, 800000);
    PushFrame untimed = VideoFrame(20);
    untimed.bSyncPoint = false;
    PushFrame flagged = VideoFrame(30);
    flagged.bDiscontinuity = true;
    flagged.bPreroll = true;
    ASSERT_TRUE(PushAndWait({timed, untimed, flagged}));
    ASSERT_TRUE(sink->WaitForSamples(3));

    const auto samples = sink->Samples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].bytes, timed.bytes);
    EXPECT_EQ(samples[0].hrTime, S_OK);
    EXPECT_EQ(samples[0].rtStart, 400000);
    EXPECT_EQ(samples[0].rtStop, 800000);
    EXPECT_TRUE(samples[0].bSyncPoint);
    EXPECT_EQ(samples[1].bytes, untimed.bytes);
    // The untimed frame follows a timed one and must not inherit its times; the sample has to
    // report that none are set.
    EXPECT_EQ(samples[1].hrTime, VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_FALSE(samples[1].bSyncPoint);
    EXPECT_FALSE(samples[1].bDiscontinuity);
    EXPECT_TRUE(samples[2].bDiscontinuity);
    EXPECT_TRUE(samples[2].bPreroll);
    for (const auto &sample : samples)
    {
        // Samples arrive on a thread other than the test's, which is why the tests wait for them
        // before looking at what the sink recorded.
        EXPECT_NE(sample.dwThreadId, GetCurrentThreadId());
        EXPECT_FALSE(sample.mediaType.has_value());
    }
    EXPECT_EQ(source->DeliverResults(), (std::vector<HRESULT>{S_OK, S_OK, S_OK}));
}

TEST_F(SourceSinkGraph, TypeAttachedToOneSampleReachesTheSinkWithThatSampleOnly) {
    VideoShape topDown;
    // A negative height means the rows are stored from the top down. The image keeps its size in
    // bytes, so the frame still fits the buffers of the connection, while the type is a different
    // one.
    topDown.height = -topDown.height;
    const CMediaType attached = MakeVideoType(topDown);
    ASSERT_EQ(BuildSourceSink(MakeVideoType()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(1), VideoFrame(2).WithType(attached), VideoFrame(3)}));
    ASSERT_TRUE(sink->WaitForSamples(3));
    const auto samples = sink->Samples();
    EXPECT_FALSE(samples[0].mediaType.has_value());
    ASSERT_TRUE(samples[1].mediaType.has_value());
    EXPECT_TRUE(*samples[1].mediaType == attached);
    // The type belongs to the second sample alone and must not stay behind on the third.
    EXPECT_FALSE(samples[2].mediaType.has_value());
}

TEST_F(SourceSinkGraph, AttachedTypeTheSinkRefusesIsRejectedUndelivered) {
    VideoShape other;
    other.bitCount = 32;
    RecordingSinkOptions picky;
    const CMediaType connected = MakeVideoType();
    // The sink agrees to the connected type and to nothing else, so the connection succeeds and
    // only the type attached to the first frame is refused.
    picky.accept = [connected](const CMediaType &mt) {
        return mt == connected ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    };
    ASSERT_EQ(BuildSourceSink(connected, {}, picky), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(1).WithType(MakeVideoType(other)), VideoFrame(2)}));
    // The source sees VFW_E_INVALIDMEDIATYPE, not the code the callback returned. The second frame
    // still gets S_OK, so one refused sample does not end the stream.
    EXPECT_EQ(source->DeliverResults(), (std::vector<HRESULT>{VFW_E_INVALIDMEDIATYPE, S_OK}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    // The refused frame was not recorded, so the first sample at the sink is the second one
    // pushed.
    EXPECT_EQ(sink->Samples()[0].bytes, VideoFrame(2).bytes);
}

TEST_F(SourceSinkGraph, EveryRunAfterAStopStreamsAgain) {
    ASSERT_EQ(BuildSourceSink(MakeVideoType()), S_OK);
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(graph.Pause(), S_OK);
        ASSERT_EQ(graph.Run(), S_OK);
        ASSERT_TRUE(
            PushAndWait({VideoFrame(static_cast<BYTE>(cycle)), VideoFrame(static_cast<BYTE>(cycle + 100))}));
        // The sink keeps its samples across stops, so the total to wait for grows from 2 to 4 to
        // 6.
        ASSERT_TRUE(sink->WaitForSamples(2u * (cycle + 1)));
        ASSERT_EQ(graph.Pause(), S_OK);
        ASSERT_EQ(graph.Stop(), S_OK);
        EXPECT_EQ(graph.State(), State_Stopped);
    }
    // Each cycle adds two frames: 0 and 100, then 1 and 101, then 2 and 102. Index 4 is thus the
    // first frame of the third cycle, which shows that the last run delivered its own data.
    EXPECT_EQ(sink->Samples()[4].bytes, VideoFrame(2).bytes);
}

TEST_F(SourceSinkGraph, SourceStreamsFromTheAllocatorTheSinkInsistsOn) {
    RecordingSinkOptions own;
    own.bOwnAllocator = true;
    ASSERT_EQ(BuildSourceSink(MakeVideoType(), {}, own), S_OK);
    ComPtr<IMemAllocator> sinkAllocator = sink->Allocator();
    ASSERT_TRUE(sinkAllocator);
    // Comparing the pointers proves that both ends use the same allocator object, not merely two
    // with equal properties.
    EXPECT_EQ(source->Allocator().Get(), sinkAllocator.Get());
    ALLOCATOR_PROPERTIES props{};
    ASSERT_EQ(sinkAllocator->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cBuffers, 2);
    // One buffer holds exactly one image of the default shape.
    EXPECT_EQ(props.cbBuffer, static_cast<long>(VideoImageBytes({})));
}

// Stream control takes the same road with and without an in-place filter in between.
class StreamControl : public GraphFixture, public testing::WithParamInterface<bool>
{
protected:
    // Both ways of building fill the same graph, source and sink members, so the test bodies need
    // not know which chain they run on.
    HRESULT Build() { return GetParam() ? BuildInPlace(MakeVideoType()) : BuildSourceSink(MakeVideoType()); }
};

TEST_P(StreamControl, SegmentsAndEndOfStreamArriveInOrderAndTheGraphCompletes) {
    ASSERT_EQ(Build(), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    source->PushNewSegment(0, 5000000, 0.5);
    source->Push(VideoFrame(1));
    source->PushNewSegment(5000000, 9000000, 2.0);
    source->PushEndOfStream();
    ASSERT_TRUE(source->WaitUntilIdle());
    ASSERT_TRUE(sink->WaitForEndOfStream());

    const auto segments = sink->Segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].tStart, 0);
    EXPECT_EQ(segments[0].tStop, 5000000);
    EXPECT_EQ(segments[0].dRate, 0.5);
    EXPECT_EQ(segments[1].tStart, 5000000);
    EXPECT_EQ(segments[1].tStop, 9000000);
    EXPECT_EQ(segments[1].dRate, 2.0);
    EXPECT_EQ(sink->SampleCount(), 1u);
    EXPECT_EQ(sink->EndOfStreamCount(), 1);
    long code = 0;
    EXPECT_EQ(graph.Events()->WaitForCompletion(30000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
}

TEST_P(StreamControl, SamplesDuringAFlushAreRefusedUntilItEnds) {
    ASSERT_EQ(Build(), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_EQ(source->BeginFlush(), S_OK);
    // The wait has to finish before EndFlush. Otherwise the first frame might be delivered after
    // the flush had ended and be accepted.
    ASSERT_TRUE(PushAndWait({VideoFrame(1)}));
    ASSERT_EQ(source->EndFlush(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(2)}));

    // The frame pushed during the flush gets S_FALSE, the one after it S_OK, so the stream
    // recovers without a stop.
    EXPECT_EQ(source->DeliverResults(), (std::vector<HRESULT>{S_FALSE, S_OK}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    EXPECT_EQ(sink->SampleCount(), 1u);
    EXPECT_EQ(sink->Samples()[0].bytes[1], VideoFrame(2).bytes[1]);
    // One flush at the source must reach the sink as one begin and one end, with the in-place
    // filter in the chain too.
    EXPECT_EQ(sink->BeginFlushCount(), 1);
    EXPECT_EQ(sink->EndFlushCount(), 1);
}

// A short stream can end while the graph is still paused, on its way to running: the renderer holds
// the end until it runs, since the graph counts EC_COMPLETE only from running renderers.
TEST_P(StreamControl, EndOfStreamWhilePausedCompletesTheGraphOnceItRuns) {
    ASSERT_EQ(Build(), S_OK);
    ASSERT_EQ(graph.Pause(), S_OK);
    source->Push(VideoFrame(1));
    source->PushEndOfStream();
    ASSERT_TRUE(sink->WaitForEndOfStream());
    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    while (graph.Events()->GetEvent(&code, &param1, &param2, 0) == S_OK)
    {
        graph.Events()->FreeEventParams(code, param1, param2);
        EXPECT_NE(code, EC_COMPLETE) << "reported while paused";
    }

    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(graph.Events()->WaitForCompletion(30000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
}

// testing::Bool yields false and then true; the names replace the bare indices in the test output.
INSTANTIATE_TEST_SUITE_P(Graphs, StreamControl, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "ThroughInPlaceFilter" : "SourceToSink");
                         });

struct TypeCase
{
    const char *name;
    VideoShape shape;
};

void PrintTo(const TypeCase &row, std::ostream *os)
{
    *os << row.name;
}

// A negative height gives a top-down image: Shape(32, -16) has 16 rows, stored from the top.
VideoShape Shape(WORD bitCount, LONG height = 16, DWORD compression = BI_RGB)
{
    VideoShape shape;
    shape.bitCount = bitCount;
    shape.height = height;
    shape.compression = compression;
    return shape;
}

// The shape is passed by value and the changed copy returned, so a call can wrap Shape directly in
// the table below.
VideoShape WithFormat(VideoShape shape, DWORD clrUsed, DWORD trailingBytes, DWORD cutFormatTo)
{
    shape.clrUsed = clrUsed;
    shape.trailingBytes = trailingBytes;
    shape.cutFormatTo = cutFormatTo;
    return shape;
}

// A colour count of zero stands for the full palette, 256 entries at 8 bits; the next row names
// just 16. The cut row ends 10 bytes past the VIDEOINFOHEADER, in the middle of the third
// four-byte palette entry, so a filter that rebuilt the block from its header fields would not
// reproduce it.
const TypeCase kTypeCases[] = {
    {"Rgb24", Shape(24)},
    {"Rgb32TopDown", Shape(32, -16)},
    {"Rgb8FullPalette", Shape(8)},
    {"Rgb8SixteenColours", WithFormat(Shape(8), 16, 0, 0)},
    {"Rgb565Masks", Shape(16, 16, BI_BITFIELDS)},
    {"TrailingBytes", WithFormat(Shape(24), 0, 37, 0)},
    {"FormatCutShort", WithFormat(Shape(8), 0, 0, sizeof(VIDEOINFOHEADER) + 10)},
};

class VideoTypes : public GraphFixture, public testing::WithParamInterface<TypeCase>
{
};

// The whole format block travels: palettes, masks, padding and cut blocks arrive byte for byte.
TEST_P(VideoTypes, ConnectThroughAnInPlaceFilterAndStreamUnchanged) {
    const CMediaType mt = MakeVideoType(GetParam().shape);
    ASSERT_EQ(BuildInPlace(mt), S_OK);
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(sink->InputPin()->ConnectionMediaType(&connected), S_OK);
    // The copy must be taken before FreeMediaType releases the block it is made from.
    const CMediaType atSink(connected);
    FreeMediaType(connected);
    EXPECT_TRUE(atSink == mt);
    EXPECT_EQ(atSink.lSampleSize, VideoImageBytes(GetParam().shape));

    ASSERT_EQ(graph.Run(), S_OK);
    // The rows differ in bytes per image, so the frame is sized from the row's own shape.
    ASSERT_TRUE(PushAndWait({PushFrame::Filled(VideoImageBytes(GetParam().shape), 4)}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    EXPECT_EQ(sink->Samples()[0].bytes.size(), VideoImageBytes(GetParam().shape));
}

INSTANTIATE_TEST_SUITE_P(All, VideoTypes, testing::ValuesIn(kTypeCases), CaseName<TypeCase>);
}   // namespace
