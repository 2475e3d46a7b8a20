// Position arithmetic: rate scaling, frame rounding, frame durations from format blocks, and the
// graph's frame conversion.
#include "baseclasses/comptr.h"
#include "filter/position_math.h"
#include "tests/filter/fake_graph.h"
#include "tests/support/case_name.h"
#include "harness/guarded_format.h"

#include <dvdmedia.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace
{

using Limits = std::numeric_limits<REFERENCE_TIME>;

// One row of the ScaleMediaTime table: the three arguments in call order and the exact result. All
// times are in 100 ns units, so 10000000 is one second.
struct ScaleCase
{
    const char *name;
    REFERENCE_TIME lastSampleStart;
    double rate;
    REFERENCE_TIME segmentStart;
    REFERENCE_TIME expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure message in place of the raw bytes of the struct.
void PrintTo(const ScaleCase &row, std::ostream *os)
{
    *os << row.name;
}

// The product is cut to an integer before the segment start is added: 10000000 x 2.0 + 50000000
// gives 70000000, and -3 x 0.5 = -1.5 becomes -1, not -2. A NaN rate counts as a product of 0,
// which leaves the segment start of 42. Saturation also comes before the addition, so the last row
// expects the limit less one, not the limit itself.
const ScaleCase kScales[] = {
    {"Start", 0, 1.0, 0, 0},
    {"FiveSecondsAtDoubleRate", 10000000, 2.0, 50000000, 70000000},
    {"HalfRate", 20000000, 0.5, 0, 10000000},
    {"TruncatesTowardZero", 3, 0.5, 0, 1},
    {"TruncatesNegativeTowardZero", -3, 0.5, 0, -1},
    {"Preroll", -1000000, 1.0, 0, -1000000},
    {"ZeroRateKeepsSegmentStart", 123456789, 0.0, 42, 42},
    {"NotANumberRate", 10000000, std::nan(""), 42, 42},
    {"InfiniteRateSaturates", 1, HUGE_VAL, 0, Limits::max()},
    {"NegativeInfiniteRateSaturates", 1, -HUGE_VAL, 0, Limits::min()},
    {"HugeProductSaturates", Limits::max(), 1e10, -1, Limits::max() - 1},
};

class ScaleMediaTimeTable : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(ScaleMediaTimeTable, ScalesThenAddsTheSegmentStart) {
    const ScaleCase &row = GetParam();
    EXPECT_EQ(ScaleMediaTime(row.lastSampleStart, row.rate, row.segmentStart), row.expected);
}

// The last argument builds each test's name from its row. GoogleTest requires these names to be
// unique within the suite, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(All, ScaleMediaTimeTable, testing::ValuesIn(kScales), CaseName<ScaleCase>);

struct FramesCase
{
    const char *name;
    REFERENCE_TIME time;
    REFERENCE_TIME duration;
    // A LONG holds 32 bits while the frame number is worked out from 64-bit times, so large
    // results wrap instead of saturating.
    LONG expected;
};

void PrintTo(const FramesCase &row, std::ostream *os)
{
    *os << row.name;
}

// Halves round towards the later frame on both sides of zero: 10200000 / 400000 = 25.5 gives 26,
// while -1000000 / 400000 = -2.5 gives -2. Durations of zero or below count as 333333, hence 30
// frames in one second. At the 64-bit limit with 400000 the frame is 23058430092137, whose low 32
// bits are 3045647209; with a duration of 1 the low bits are all ones, which reads as -1.
const FramesCase kFrames[] = {
    {"Start", 0, 333333, 0},
    {"TwentyFiveFpsRoundsUp", 10200000, 400000, 26},
    {"TwentyFiveFpsRoundsDown", 10190000, 400000, 25},
    {"DefaultDurationAtOneSecond", 10000000, 333333, 30},
    {"HalfwayCountsAsLaterFrame", 200000, 400000, 1},
    {"JustBeforeHalfway", 199999, 400000, 0},
    {"Preroll", -1000000, 400000, -2},
    {"NegativeHalfwayCountsAsLaterFrame", -600000, 400000, -1},
    {"ZeroDurationFallsBack", 10000000, 0, 30},
    {"NegativeDurationFallsBack", 10000000, -400000, 30},
    // Frame 2^32 + 5: only the low 32 bits are kept.
    {"KeepsLow32Bits", (4294967296LL + 5) * 333333, 333333, 5},
    // t + d/2 would pass the 64-bit limit.
    {"LargestTimeOneUnitFrames", Limits::max(), 1, -1},
    {"LargestTimeNoOverflow", Limits::max(), 400000, static_cast<LONG>(3045647209u)},
    {"SmallestTime", Limits::min(), 1, 0},
};

class FramesFromDurationTable : public testing::TestWithParam<FramesCase>
{
};

TEST_P(FramesFromDurationTable, RoundsToTheNearestFrameStart) {
    const FramesCase &row = GetParam();
    EXPECT_EQ(FramesFromDuration(row.time, row.duration), row.expected);
}

INSTANTIATE_TEST_SUITE_P(All, FramesFromDurationTable, testing::ValuesIn(kFrames), CaseName<FramesCase>);

struct DurationCase
{
    const char *name;
    GUID formattype;
    DWORD cbFormat;
    // True where the duration in the block must come back, false where the default must.
    bool readable;
};

void PrintTo(const DurationCase &row, std::ostream *os)
{
    *os << row.name;
}

// 40 ms, or 25 frames a second. It has to differ from the default of 333333, or a value that was
// read could not be told from the fallback.
constexpr REFERENCE_TIME kBlockDuration = 400000;

// The duration is 8 bytes at offset 40 in all four video headers, so 48 bytes are just enough and
// 47 are not. The last two rows carry a block that is long enough but a format type that is not
// one of the four, so the type alone must lead to the default.
const DurationCase kDurations[] = {
    {"VideoInfo", FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER), true},
    {"VideoInfo2", FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER2), true},
    {"Mpeg2Video", FORMAT_MPEG2Video, sizeof(MPEG2VIDEOINFO), true},
    {"MpegVideo", FORMAT_MPEGVideo, sizeof(MPEG1VIDEOINFO), true},
    {"JustHoldsTheDuration", FORMAT_VideoInfo, 48, true},
    {"OneByteShortOfTheDuration", FORMAT_VideoInfo, 47, false},
    {"EmptyBlock", FORMAT_VideoInfo, 0, false},
    {"WaveFormat", FORMAT_WaveFormatEx, sizeof(VIDEOINFOHEADER), false},
    {"NoFormatType", GUID_NULL, sizeof(VIDEOINFOHEADER), false},
};

class AvgTimePerFrameTable : public testing::TestWithParam<DurationCase>
{
};

TEST_P(AvgTimePerFrameTable, ReadsTheDurationOnlyWhereTheBlockHoldsIt) {
    const DurationCase &row = GetParam();
    std::vector<BYTE> bytes(row.cbFormat, 0);
    // The copy fills bytes 40 to 47; a shorter block would be overrun, so it stays all zeros.
    if (row.cbFormat >= 48)
        std::memcpy(bytes.data() + 40, &kBlockDuration, sizeof(kBlockDuration));
    GuardedFormat block(bytes);
    AM_MEDIA_TYPE mt = block.MediaType();
    // The format type is set apart from the bytes, so that a row can pair any type with any block
    // length.
    mt.formattype = row.formattype;
    EXPECT_EQ(GetAvgTimePerFrame(&mt), row.readable ? kBlockDuration : DEFAULT_FRAME_DURATION);
}

INSTANTIATE_TEST_SUITE_P(All, AvgTimePerFrameTable, testing::ValuesIn(kDurations), CaseName<DurationCase>);

TEST(AvgTimePerFrame, WithoutATypeIsOneThirtiethSecond) {
    EXPECT_EQ(GetAvgTimePerFrame(nullptr), 333333);
    // Zeroed, it has a null format pointer, a length of 0 and GUID_NULL as its format type, and
    // must give the same answer as no type at all.
    AM_MEDIA_TYPE unconnected{};
    EXPECT_EQ(GetAvgTimePerFrame(&unconnected), 333333);
}

TEST(ConvertToFrames, AsksTheGraphForFramesFromMediaTime) {
    CFakeGraph graph;
    graph.m_llConverted = 4294967296LL + 42;   // only the low 32 bits fit the result
    // A start value that no case expects, so a result left unwritten shows up.
    LONG frames = -7;
    EXPECT_EQ(ConvertToFrames(&graph, 70000000, &frames), S_OK);
    EXPECT_EQ(frames, 42);
    // These two stop the test on null because the comparisons below dereference the pointers.
    ASSERT_NE(graph.m_pTargetFormat, nullptr);
    ASSERT_NE(graph.m_pSourceFormat, nullptr);
    EXPECT_EQ(*graph.m_pTargetFormat, TIME_FORMAT_FRAME);
    EXPECT_EQ(*graph.m_pSourceFormat, TIME_FORMAT_MEDIA_TIME);
    EXPECT_EQ(graph.m_llSource, 70000000);
    // Back at the single reference the graph started with: whatever the call took on it has been
    // released.
    EXPECT_EQ(graph.References(), 1);
}

TEST(ConvertToFrames, PassesTheGraphsAnswerOn) {
    struct Answer
    {
        HRESULT hr;
        LONG frames;
    };
    // S_FALSE is a success code, so the converted 9 is handed on with it. With the two failure
    // codes the result must be 0, although the fake holds 9 there too.
    for (const Answer answer : {Answer{S_FALSE, 9}, Answer{E_NOTIMPL, 0}, Answer{VFW_E_NO_TIME_FORMAT, 0}})
    {
        SCOPED_TRACE(answer.hr);
        CFakeGraph graph;
        graph.m_hrConvert = answer.hr;
        graph.m_llConverted = 9;
        LONG frames = -7;
        EXPECT_EQ(ConvertToFrames(&graph, 10000000, &frames), answer.hr);
        EXPECT_EQ(frames, answer.frames);
        EXPECT_EQ(graph.References(), 1);
    }
}

// Wine's graph answers S_OK for conversions it cannot make and leaves the target alone.
TEST(ConvertToFrames, SuccessWithoutAnAnswerIsNoConversion) {
    CFakeGraph graph;
    graph.m_bWritesTarget = false;
    LONG frames = -7;
    // The untouched target is noticed and S_OK is turned into a failure, so a caller never takes a
    // leftover value for a frame number.
    EXPECT_EQ(ConvertToFrames(&graph, 10000000, &frames), E_NOTIMPL);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(graph.References(), 1);
}

TEST(ConvertToFrames, GraphWithoutSeekingFails) {
    CFakeGraph graph;
    graph.m_bSeeking = false;
    LONG frames = -7;
    EXPECT_EQ(ConvertToFrames(&graph, 10000000, &frames), E_NOINTERFACE);
    EXPECT_EQ(frames, 0);
    // Still null, so no conversion was asked for.
    EXPECT_EQ(graph.m_pTargetFormat, nullptr);
    EXPECT_EQ(graph.References(), 1);
}

TEST(ConvertToFrames, WithoutAGraphIsUnexpected) {
    LONG frames = -7;
    // Even without a graph the result is written: 0 replaces the -7.
    EXPECT_EQ(ConvertToFrames(nullptr, 10000000, &frames), E_UNEXPECTED);
    EXPECT_EQ(frames, 0);
    CFakeGraph graph;
    // A null result pointer is refused before the graph is asked, as the target format below
    // shows.
    EXPECT_EQ(ConvertToFrames(&graph, 10000000, nullptr), E_POINTER);
    EXPECT_EQ(graph.m_pTargetFormat, nullptr);
}

// The platform's graph may or may not convert while empty; either way the answer is consistent.
TEST(ConvertToFrames, RealFilterGraph) {
    ComPtr<IFilterGraph> graph;
    ASSERT_EQ(
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph, graph.PutVoid()),
        S_OK);
    LONG frames = -7;
    const HRESULT hr = ConvertToFrames(graph.Get(), 10000000, &frames);
    // Whichever branch is taken, the -7 must have been overwritten.
    if (FAILED(hr))
        EXPECT_EQ(frames, 0);
    else
        EXPECT_GE(frames, 0);
}

} // namespace
