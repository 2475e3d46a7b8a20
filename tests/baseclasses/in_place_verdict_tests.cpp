// The in-place transform's verdicts in Wine's filter graph: a sample delivered, skipped (with the
// quality notice) or failed upstream, and samples outside the media stream that bypass Transform.
#include "tests/baseclasses/in_place_graph.h"
#include "tests/support/case_name.h"

#include <ostream>

namespace
{
// Scripts what Transform returns for each frame and checks where that verdict ends up. S_OK
// delivers the frame, S_FALSE drops it while the source still gets S_OK, and the other codes tried
// go back to the source with the frame undelivered. The table's rows run through one parameterized
// test that compares the source's results, the sink's frames and the quality events. Two more
// tests cover the notice after a pause and samples that are not media.
struct VerdictCase
{
    const char *name;
    std::vector<HRESULT> verdicts;
    // The rows that set this are the copying ones: the sink brings its own allocator, so the
    // source's buffer is not simply passed on.
    bool bSinkOwnAllocator;
    std::vector<BYTE> delivered;         // fills of the frames that reach the sink
    std::vector<HRESULT> upstreamResults;
    int cQualityChanges;
};

// GoogleTest finds this overload by the argument's namespace and prints the row's name in place of
// its raw bytes.
void PrintTo(const VerdictCase &row, std::ostream *os)
{
    *os << row.name;
}

// Verdict i belongs to the frame filled with i. In the second row frames 1 and 2 are skipped, so
// the sink gets 0 and 3, the source gets four times S_OK, and the two skips raise one event.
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
    filter->SetVerdicts(row.verdicts);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(0), VideoFrame(1), VideoFrame(2), VideoFrame(3)}));

    EXPECT_EQ(source->DeliverResults(), row.upstreamResults);
    ASSERT_TRUE(sink->WaitForSamples(row.delivered.size()));
    std::vector<BYTE> delivered;
    // Transform inverts the bytes, so inverting them again gives back the fill that was pushed,
    // which the row lists.
    for (const auto &sample : sink->Samples())
        delivered.push_back(Inverted(sample.bytes[0]));
    EXPECT_EQ(delivered, row.delivered);
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_EQ(graph.CountEvents(EC_QUALITY_CHANGE), row.cQualityChanges);
}

INSTANTIATE_TEST_SUITE_P(All, InPlaceVerdicts, testing::ValuesIn(kVerdictCases), CaseName<VerdictCase>);

TEST_F(InPlaceGraph, QualityChangeIsSentOnceMoreAfterTheNextPause) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    // The verdicts run on across the pause: frame 0 raises the first notice and frame 2 the
    // second, while frames 1 and 3 add none.
    filter->SetVerdicts({S_FALSE, S_FALSE, S_FALSE, S_FALSE});
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(0), VideoFrame(1)}));
    ASSERT_EQ(graph.Pause(), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(2), VideoFrame(3)}));
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_EQ(graph.CountEvents(EC_QUALITY_CHANGE), 2);
    EXPECT_EQ(sink->SampleCount(), 0u);
}

TEST_F(InPlaceGraph, SamplesOutsideTheMediaStreamBypassTransform) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    PushFrame control = VideoFrame(7);
    // The stream id alone sets this frame apart. It sits between two media frames to show that
    // order is kept around it.
    control.dwStreamId = AM_STREAM_CONTROL;
    ASSERT_TRUE(PushAndWait({VideoFrame(1), control, VideoFrame(3)}));
    ASSERT_TRUE(sink->WaitForSamples(3));

    EXPECT_EQ(filter->TransformCount(), 2);
    const auto samples = sink->Samples();
    EXPECT_EQ(samples[0].bytes[0], Inverted(1));
    EXPECT_EQ(samples[1].bytes, control.bytes);
    EXPECT_EQ(samples[1].dwStreamId, static_cast<DWORD>(AM_STREAM_CONTROL));
    EXPECT_EQ(samples[2].bytes[0], Inverted(3));
}
}   // namespace
