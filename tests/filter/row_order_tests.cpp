// Buffers whose row order differs from the input's are reversed before the callback sees them, from
// the sample that announces the other order until one announces the input's order again. Attached
// types the frame step cannot read safely are refused.
#include "tests/filter/callback_graph.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_sample.h"

#include <functional>

namespace
{
struct RowCase
{
    const char *name;
    VideoShape shape;   // the input's type
    DWORD stride;
};

const RowCase kRowCases[] = {
    {"Rgb24Width321Height5", VideoShape{.width = 321, .height = 5, .bitCount = 24}, 964},
    {"Rgb8Width10Height5", VideoShape{.width = 10, .height = 5, .bitCount = 8}, 12},
    {"Rgb32EvenHeight", VideoShape{.width = 7, .height = 4, .bitCount = 32}, 28},
    {"TopDownInputHeight3", VideoShape{.width = 5, .height = -3, .bitCount = 24}, 16},
    {"SingleRow", VideoShape{.width = 9, .height = 1, .bitCount = 24}, 28},
};

class RowOrder : public CallbackGraph, public testing::WithParamInterface<RowCase>
{
};

std::vector<BYTE> Reversed(const std::vector<BYTE> &picture, const VideoShape &shape)
{
    std::vector<BYTE> reversed;
    const LONG rows = std::labs(shape.height);
    for (LONG row = rows - 1; row >= 0; --row)
    {
        const std::vector<BYTE> bytes = RowOf(picture, shape, row);
        reversed.insert(reversed.end(), bytes.begin(), bytes.end());
    }
    return reversed;
}
}   // namespace

TEST_P(RowOrder, OtherOrderIsReversedUntilTheInputOrderReturns) {
    const VideoShape &input = GetParam().shape;
    ASSERT_EQ(VideoRowBytes(input.width, input.bitCount), GetParam().stride);
    ASSERT_EQ(Build(input), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);

    std::vector<PushFrame> frames;
    for (BYTE seed = 0; seed < 4; ++seed)
        frames.push_back(FrameOf(Picture(input, static_cast<BYTE>(seed * 50))));
    frames[0].WithType(MakeVideoType(Opposite(input)));
    frames[2].WithType(MakeVideoType(input));
    for (const PushFrame &frame : frames)
        ASSERT_EQ(ReceiveHere(frame), S_OK);

    const auto calls = callback->Calls();
    const auto delivered = DeliveredPictures();
    ASSERT_EQ(calls.size(), 4u);
    ASSERT_EQ(delivered.size(), 4u);
    const LONG oppositeTopDown = input.height > 0 ? 1 : 0;   // what the opposite order reports
    for (size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i);
        const bool bReversed = i < 2;
        const std::vector<BYTE> expected = bReversed ? Reversed(frames[i].bytes, input) : frames[i].bytes;
        const LONG rows = std::labs(input.height);
        for (LONG row = 0; row < rows; ++row)
            EXPECT_EQ(RowOf(calls[i].picture, input, row), RowOf(expected, input, row)) << "row " << row;
        EXPECT_EQ(delivered[i], expected);   // the callback changed nothing, so this passed on
        EXPECT_EQ(calls[i].bTopDown, bReversed ? oppositeTopDown : 1 - oppositeTopDown);
        EXPECT_EQ(calls[i].lHeight, rows);
        EXPECT_EQ(calls[i].lWidth, input.width);
    }
}

INSTANTIATE_TEST_SUITE_P(All, RowOrder, testing::ValuesIn(kRowCases), CaseName<RowCase>);

TEST_F(CallbackGraph, TypeOfAnotherSizeInTheSameOrderKeepsItsRows) {
    ASSERT_EQ(Build(VideoShape{.width = 32, .height = 16, .bitCount = 24}), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    // The same buffer size, twice as wide and half as high.
    const VideoShape wide{.width = 64, .height = 8, .bitCount = 24};
    const std::vector<BYTE> picture = Picture(wide, 5);
    ASSERT_EQ(ReceiveHere(FrameOf(picture).WithType(MakeVideoType(wide))), S_OK);
    const auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].lWidth, 64);
    EXPECT_EQ(calls[0].lHeight, 8);
    EXPECT_EQ(calls[0].bTopDown, 0);
    EXPECT_EQ(calls[0].picture, picture);
}

TEST_F(CallbackGraph, ReversalNeedsTheWholePictureInTheSample) {
    ASSERT_EQ(Build(VideoShape{.width = 10, .height = 5, .bitCount = 8}), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    std::vector<BYTE> picture = Picture(m_shape, 1);
    picture.pop_back();   // one byte short of the picture, ending at a no-access page
    CFakeSample sample(picture);
    sample.Attach(MakeVideoType(Opposite(m_shape)));
    EXPECT_EQ(ReceiveHere(&sample), S_OK);
    EXPECT_EQ(m_sink->SampleCount(), 0u);
    EXPECT_EQ(sample.Bytes(), picture);
    EXPECT_EQ(callback->CallCount(), 0);
}

namespace
{
struct HostileCase
{
    const char *name;
    std::function<void(CMediaType &)> spoil;
};

const HostileCase kHostileTypes[] = {
    {"BlockCutInsideTheHeader", [](CMediaType &mt) { mt.cbFormat = sizeof(VIDEOINFOHEADER) - 1; }},
    {"BlockCutBeforeTheHeader", [](CMediaType &mt) { mt.cbFormat = 40; }},
    {"HeaderSizeBeyondTheBlock",
     [](CMediaType &mt) { reinterpret_cast<VIDEOINFOHEADER *>(mt.pbFormat)->bmiHeader.biSize = 4096; }},
    {"HeaderSizeBelowABitmapHeader",
     [](CMediaType &mt) { reinterpret_cast<VIDEOINFOHEADER *>(mt.pbFormat)->bmiHeader.biSize = 12; }},
    {"OtherFormatType", [](CMediaType &mt) { mt.formattype = FORMAT_VideoInfo2; }},
};

class HostileAttachedType : public CallbackGraph, public testing::WithParamInterface<HostileCase>
{
};
}   // namespace

TEST_P(HostileAttachedType, IsRefusedAndLeavesTheBufferTypeAsItWas) {
    ASSERT_EQ(Build(), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    CMediaType hostile = MakeVideoType(Opposite(m_shape));
    GetParam().spoil(hostile);
    const std::vector<BYTE> picture = Picture(m_shape, 8);

    // Through the input pin, and straight into the frame step (a peer that skips the pin's check).
    EXPECT_EQ(ReceiveHere(FrameOf(picture).WithType(hostile)), VFW_E_INVALIDMEDIATYPE);
    CFakeSample sample(picture);
    sample.Attach(hostile);
    EXPECT_EQ(m_pFilter->Transform(&sample), VFW_E_INVALIDMEDIATYPE);
    EXPECT_EQ(sample.Bytes(), picture);
    EXPECT_EQ(callback->CallCount(), 0);
    EXPECT_EQ(m_sink->SampleCount(), 0u);

    // The next plain frame is read with the type the buffers had before: not reversed.
    ASSERT_EQ(ReceiveHere(FrameOf(picture)), S_OK);
    const auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].picture, picture);
    EXPECT_EQ(calls[0].bTopDown, 0);
}

INSTANTIATE_TEST_SUITE_P(All, HostileAttachedType, testing::ValuesIn(kHostileTypes), CaseName<HostileCase>);

// A type without a block names no row order of its own: the frame step takes the output
// connection's type again (the input pin refuses such a type before the frame step sees it).
TEST_F(CallbackGraph, AttachedTypeWithoutBlockTakesTheOutputConnectionsType) {
    ASSERT_EQ(Build(), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    const std::vector<BYTE> picture = Picture(m_shape, 8);
    CMediaType noBlock = MakeVideoType(m_shape);
    CoTaskMemFree(noBlock.pbFormat);
    noBlock.pbFormat = nullptr;
    noBlock.cbFormat = 0;

    EXPECT_EQ(ReceiveHere(FrameOf(picture).WithType(noBlock)), VFW_E_INVALIDMEDIATYPE);
    CFakeSample reversed(picture);
    reversed.Attach(MakeVideoType(Opposite(m_shape)));
    ASSERT_EQ(m_pFilter->Transform(&reversed), S_OK);
    CFakeSample plain(picture);
    plain.Attach(noBlock);
    EXPECT_EQ(m_pFilter->Transform(&plain), S_OK);

    const auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].picture, Reversed(picture, m_shape));
    EXPECT_EQ(calls[1].picture, picture);   // no longer reversed
    EXPECT_EQ(calls[1].bTopDown, 0);
    EXPECT_EQ(plain.Bytes(), picture);
}
