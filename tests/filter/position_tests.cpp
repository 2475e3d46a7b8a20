// The stream position through the filter: segment start plus the last callback sample's start
// scaled by the segment rate, and its frame number from the graph or, failing that, from the input's
// frame duration.
#include "tests/filter/callback_graph.h"
#include "tests/filter/fake_graph.h"
#include "tests/support/case_name.h"

#include <optional>

namespace
{
class Position : public CallbackGraph, public testing::WithParamInterface<CallPath>
{
protected:
    // Times are in units of 100 ns, so each segment is 10 seconds long. The direct path calls the
    // input pin itself. The posted path goes through the source and has to wait until it is idle,
    // or the position could be read before the segment arrived.
    void SendSegment(REFERENCE_TIME tStart, double dRate)
    {
        if (GetParam() == CallPath::Direct)
        {
            EXPECT_EQ(m_input->NewSegment(tStart, tStart + 100000000, dRate), S_OK);
            return;
        }
        m_source->PushNewSegment(tStart, tStart + 100000000, dRate);
        EXPECT_TRUE(m_source->WaitUntilIdle(30000));
    }

    // Without a start the frame carries no time stamps. With one it lasts 400000 units, or 40 ms.
    // The expected vector also demands exactly one result for the one frame.
    void SendFrameAt(std::optional<REFERENCE_TIME> start)
    {
        PushFrame frame = FrameOf(Picture(m_shape, 0));
        if (start)
            frame.Timed(*start, *start + 400000);
        EXPECT_EQ(Send(GetParam(), {frame}), std::vector<HRESULT>{S_OK});
    }

    double Seconds()
    {
        // Begins at a value none of the tests expects, so a getter that returned S_OK without
        // writing would show.
        double seconds = -1.0;
        EXPECT_EQ(m_properties->get_CurrentPosition(&seconds), S_OK);
        return seconds;
    }
};

}   // namespace

TEST_P(Position, IsTheSegmentStartPlusTheScaledStartOfTheLastCallbackSample) {
    ASSERT_EQ(Build(), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(GetParam(), callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    EXPECT_EQ(Seconds(), 0.0);

    SendSegment(50000000, 2.0);
    EXPECT_DOUBLE_EQ(Seconds(), 5.0);   // the segment start, before any frame
    // The sample starts at 1 second; times the rate of 2.0 that is 2 seconds, added to the segment
    // start of 5 seconds.
    SendFrameAt(10000000);
    EXPECT_DOUBLE_EQ(Seconds(), 7.0);
    // Wine's graph converts no media time to frames: the input's 25 frames a second count.
    long frames = -1;
    EXPECT_EQ(m_properties->get_CurrentFramePosition(&frames), S_OK);
    // 7 seconds at 25 frames a second make 175.
    EXPECT_EQ(frames, 175);
    SendFrameAt(std::nullopt);   // no start time: the position stays
    EXPECT_DOUBLE_EQ(Seconds(), 7.0);

    // A new segment also drops the last sample's start: the position is 0 at once. The next frame
    // at 2 seconds then counts half, which gives 1 second.
    SendSegment(0, 0.5);
    EXPECT_EQ(Seconds(), 0.0);
    SendFrameAt(20000000);
    EXPECT_DOUBLE_EQ(Seconds(), 1.0);

    // Frames that pass while no callback is installed do not move it.
    ASSERT_EQ(Install(GetParam(), nullptr), S_OK);
    // Had this frame counted, the position would be 6 seconds times 0.5, or 3 seconds.
    SendFrameAt(60000000);
    EXPECT_DOUBLE_EQ(Seconds(), 1.0);
    // The frames at 1 second, without a time and at 2 seconds reached the callback; the one sent
    // after its removal did not.
    EXPECT_EQ(callback->CallCount(), 3);
}

TEST_P(Position, RestartsFromZeroWhenStreamingStartsAgain) {
    ASSERT_EQ(Build(), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(GetParam(), callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    SendSegment(30000000, 2.0);
    SendFrameAt(10000000);
    ASSERT_DOUBLE_EQ(Seconds(), 5.0);

    ASSERT_EQ(m_graph->Stop(), S_OK);
    EXPECT_DOUBLE_EQ(Seconds(), 5.0);   // stopping keeps it
    // Going from stopped to paused starts streaming again, and that is the point where segment
    // start, rate and last sample are reset.
    ASSERT_EQ(m_graph->Pause(), S_OK);
    EXPECT_EQ(Seconds(), 0.0);
    ASSERT_EQ(m_graph->Run(), S_OK);
    // No segment is sent first, so the defaults apply: 0 plus 1 second times 1.0. The old segment
    // would have given 3 + 1 * 2.0 = 5 seconds.
    SendFrameAt(10000000);
    EXPECT_DOUBLE_EQ(Seconds(), 1.0);   // rate 1.0 again
}

INSTANTIATE_TEST_SUITE_P(Paths, Position, testing::ValuesIn({CallPath::Direct, CallPath::Posted}), PathName);

TEST_F(CallbackGraph, PositionMembersRefuseNullPointers) {
    m_filter = CreateCallbackFilter();
    ASSERT_TRUE(m_filter);
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNTCallback, m_properties.PutVoid()), S_OK);
    EXPECT_EQ(m_properties->get_CurrentPosition(nullptr), E_POINTER);
    EXPECT_EQ(m_properties->get_CurrentFramePosition(nullptr), E_POINTER);
    double seconds = -1.0;
    long frames = -1;
    EXPECT_EQ(m_properties->get_CurrentPosition(&seconds), S_OK);
    EXPECT_EQ(m_properties->get_CurrentFramePosition(&frames), S_OK);
    EXPECT_EQ(seconds, 0.0);
    EXPECT_EQ(frames, 0);
}

TEST_F(CallbackGraph, FrameDurationComesFromTheConnectedInput) {
    m_filter = CreateCallbackFilter(&m_pFilter);
    ASSERT_TRUE(m_filter);
    // 333333 units of 100 ns are a thirtieth of a second, the value used when no connected input
    // supplies one. Asking must work before GetPin has made the pins.
    EXPECT_EQ(m_pFilter->GetFrameDuration(), 333333);   // no pins yet
    ASSERT_NE(m_pFilter->GetPin(0), nullptr);
    EXPECT_EQ(m_pFilter->GetFrameDuration(), 333333);   // unconnected
    m_filter = nullptr;
    // A raw pointer that keeps nothing alive: it must not outlast the filter released just above.
    // Build then sets up a new one.
    m_pFilter = nullptr;
    ASSERT_EQ(Build(VideoShape{.avgTimePerFrame = 400000}), S_OK);
    EXPECT_EQ(m_pFilter->GetFrameDuration(), 400000);
    ASSERT_EQ(m_graph->Builder()->Disconnect(m_input.Get()), S_OK);
    EXPECT_EQ(m_pFilter->GetFrameDuration(), 333333);   // disconnected again
}

namespace
{
struct FrameCase
{
    const char *name;
    REFERENCE_TIME avgTimePerFrame;   // of the input type; -1: input unconnected
    // In units of 100 ns; the test sends it as the start of a segment.
    REFERENCE_TIME position;
    LONG frame;
};

// Position divided by duration, rounded to the nearest frame, with halves going to the later one:
// 10200000 / 400000 = 25.5 gives 26, 10190000 / 400000 = 25.475 gives 25, and -1000000 / 400000 =
// -2.5 gives -2, not -3. Without a usable duration 333333 serves: 10000000 / 333333 gives 30.
const FrameCase kFallbackFrames[] = {
    {"HalfwayCountsAsTheLaterFrame", 400000, 10200000, 26},
    {"JustBeforeHalfway", 400000, 10190000, 25},
    {"Preroll", 400000, -1000000, -2},
    {"Start", 400000, 0, 0},
    {"UnconnectedInput", -1, 10000000, 30},
    {"ZeroFrameDurationMeansThirtieths", 0, 10000000, 30},
};

class FallbackFrames : public CallbackGraph, public testing::WithParamInterface<FrameCase>
{
};
}   // namespace

TEST_P(FallbackFrames, AreTheNearestFrameByDurationOutsideAGraph) {
    const FrameCase &row = GetParam();
    m_filter = CreateCallbackFilter(&m_pFilter);
    ASSERT_TRUE(m_filter);
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNTCallback, m_properties.PutVoid()), S_OK);
    ASSERT_EQ(m_filter->FindPin(L"In", m_input.Put()), S_OK);
    if (row.avgTimePerFrame >= 0)
    {
        m_source = CreatePushSource(MakeVideoType(VideoShape{.avgTimePerFrame = row.avgTimePerFrame}));
        ASSERT_TRUE(m_source);
        // Pins connect without a graph; the filter then has none to ask.
        ASSERT_EQ(m_source->OutputPin()->Connect(m_input.Get(), nullptr), S_OK);
    }
    // No sample follows, so the segment start alone is the position, and negative positions can be
    // set as well.
    ASSERT_EQ(m_input->NewSegment(row.position, row.position + 1, 1.0), S_OK);
    long frames = 12345;
    EXPECT_EQ(m_properties->get_CurrentFramePosition(&frames), S_OK);
    EXPECT_EQ(frames, row.frame);
    if (m_source)
    {
        // No graph is there to undo the connection, and disconnecting one pin does not disconnect
        // its peer, so both ends are told.
        m_source->OutputPin()->Disconnect();
        m_input->Disconnect();
    }
}

INSTANTIATE_TEST_SUITE_P(All, FallbackFrames, testing::ValuesIn(kFallbackFrames), CaseName<FrameCase>);

TEST_F(CallbackGraph, OnlyAPlainAnswerOfTheGraphStands) {
    struct GraphCase
    {
        const char *name;
        bool bSeeking;
        HRESULT hr;
        LONG frame;
    };
    // The graph's 1234 is far from the fallback, 10200000 / 400000 = 25.5 rounded to 26, so the
    // result shows which source was used. The fake offers 1234 in each row, and it must be ignored
    // unless the call returned S_OK.
    const GraphCase cases[] = {
        {"Converted", true, S_OK, 1234},
        {"SuccessOtherThanOk", true, S_FALSE, 26},
        {"Refused", true, E_NOTIMPL, 26},
        {"NoSeeking", false, S_OK, 26},
    };
    ASSERT_EQ(AddUnconnected(MakeVideoType(VideoShape{.avgTimePerFrame = 400000})), S_OK);
    ASSERT_EQ(m_graph->Connect(m_source.Get(), m_filter.Get()), S_OK);
    ASSERT_EQ(m_input->NewSegment(10200000, 10200001, 1.0), S_OK);
    for (const GraphCase &row : cases)
    {
        SCOPED_TRACE(row.name);
        // Lives for one turn of the loop. A filter holds its graph without a reference, so it has
        // to rejoin the real graph before this object goes.
        CFakeGraph graph;
        graph.m_bSeeking = row.bSeeking;
        graph.m_hrConvert = row.hr;
        graph.m_llConverted = 1234;
        // Membership swapped for the fake; the real graph takes the filter back below.
        ASSERT_EQ(m_filter->JoinFilterGraph(&graph, L"Fake"), S_OK);
        long frames = -1;
        EXPECT_EQ(m_properties->get_CurrentFramePosition(&frames), S_OK);
        EXPECT_EQ(frames, row.frame);
        // A graph that offers seeking must have been asked even when its answer is then discarded.
        EXPECT_EQ(graph.AskedForFrames(), row.bSeeking);
        ComPtr<IFilterGraph> real;
        ASSERT_EQ(m_graph->Builder()->QueryInterface(IID_IFilterGraph, real.PutVoid()), S_OK);
        ASSERT_EQ(m_filter->JoinFilterGraph(real.Get(), L"Callback"), S_OK);
        // Back at its initial count: the filter has released what it obtained from the fake graph
        // while converting.
        EXPECT_EQ(graph.References(), 1);
    }
}
