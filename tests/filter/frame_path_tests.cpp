// The frame step through source -> filter -> sink: each verdict, the discontinuity mark, the kept
// frame, results passed upstream, and frames without a callback. Each case runs with the callback
// called inline (installed on the sending thread) and posted (installed on a message-loop thread
// while the source's streaming thread sends).
#include "tests/filter/callback_graph.h"
#include "tests/support/fake_sample.h"

#include <algorithm>

namespace
{
class FramePath : public CallbackGraph, public testing::WithParamInterface<CallPath>
{
protected:
    void Start(CTestCallback *pCallback, const VideoShape &shape = {})
    {
        ASSERT_EQ(Build(shape), S_OK);
        if (pCallback != nullptr)
        {
            ASSERT_EQ(Install(GetParam(), pCallback), S_OK);
        }
        ASSERT_EQ(m_graph->Run(), S_OK);
    }

    // count frames, frame i holding Picture(m_shape, seed + i).
    std::vector<PushFrame> Frames(int count, BYTE seed = 1) const
    {
        std::vector<PushFrame> frames;
        for (int i = 0; i < count; ++i)
            frames.push_back(FrameOf(Picture(m_shape, static_cast<BYTE>(seed + i))));
        return frames;
    }

    std::vector<bool> DeliveredDiscontinuities() const
    {
        std::vector<bool> flags;
        for (const ReceivedSample &sample : m_sink->Samples())
            flags.push_back(sample.bDiscontinuity);
        return flags;
    }

    DWORD OwnerThreadId() { return GetParam() == CallPath::Direct ? GetCurrentThreadId() : Pump().Id(); }
};

// What the sink should hold: the sent pictures but those at the dropped positions.
std::vector<std::vector<BYTE>> PicturesWithout(const std::vector<PushFrame> &frames,
                                               const std::vector<size_t> &dropped)
{
    std::vector<std::vector<BYTE>> pictures;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (std::find(dropped.begin(), dropped.end(), i) == dropped.end())
            pictures.push_back(frames[i].bytes);
    }
    return pictures;
}
}   // namespace

TEST_P(FramePath, DropMarksOnlyTheNextDeliveredFrameAsDiscontinuity) {
    auto callback = CTestCallback::Create(Verdicts(
        {VDCALBK_ERR_OK, VDCALBK_ERR_OK, VDCALBK_ERR_OK, VDCALBK_ERR_OK, VDCALBK_ERR_DROP, VDCALBK_ERR_OK}));
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
    const auto frames = Frames(7);

    // A dropped frame is skipped, not refused: upstream hears S_OK for all seven.
    EXPECT_EQ(Send(GetParam(), frames), std::vector<HRESULT>(7, S_OK));
    EXPECT_EQ(callback->CallCount(), 7);
    EXPECT_EQ(DeliveredPictures(), PicturesWithout(frames, {4}));
    EXPECT_EQ(DeliveredDiscontinuities(), (std::vector<bool>{false, false, false, false, true, false}));
}

TEST_P(FramePath, DeliverLastFrameRepeatsTheLastKeptPictureAsTheCallbackLeftIt) {
    auto callback = CTestCallback::Create([](int index, BYTE *pData, const CallbackCall &call) -> HRESULT {
        if (index != 1)
            return VDCALBK_ERR_DELIVERLASTFRAME;
        std::fill(pData, pData + call.lSize / 2, BYTE{0xEE});   // the callback's own change
        return VDCALBK_ERR_OK;
    });
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
    const auto frames = Frames(4);
    std::vector<BYTE> kept = frames[1].bytes;
    std::fill(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2), BYTE{0xEE});

    EXPECT_EQ(Send(GetParam(), frames), std::vector<HRESULT>(4, S_OK));
    // Before anything was kept the buffer holds zeros.
    const std::vector<std::vector<BYTE>> expected = {std::vector<BYTE>(kept.size(), 0), kept, kept, kept};
    EXPECT_EQ(DeliveredPictures(), expected);
    EXPECT_EQ(DeliveredDiscontinuities(), std::vector<bool>(4, false));
}

TEST_P(FramePath, OtherResultsGoBackUpstreamUndeliveredAndKeepNothing) {
    for (const HRESULT hrOther : {HRESULT{2}, E_FAIL})
    {
        SCOPED_TRACE(hrOther);
        {
            auto callback = CTestCallback::Create(
                Verdicts({VDCALBK_ERR_OK, hrOther, VDCALBK_ERR_DELIVERLASTFRAME, VDCALBK_ERR_OK}));
            ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
            const auto frames = Frames(4);
            EXPECT_EQ(Send(GetParam(), frames), (std::vector<HRESULT>{S_OK, hrOther, S_OK, S_OK}));
            // Frame 2 was neither delivered nor kept: frame 3 repeats frame 1. Nothing is marked.
            const std::vector<std::vector<BYTE>> expected = {frames[0].bytes, frames[0].bytes,
                                                             frames[3].bytes};
            EXPECT_EQ(DeliveredPictures(), expected);
            EXPECT_EQ(DeliveredDiscontinuities(), std::vector<bool>(3, false));
        }
        TearDown();
    }
}

TEST_P(FramePath, WithoutCallbackFramesPassUntouched) {
    auto callback = CTestCallback::Create(Verdicts({VDCALBK_ERR_DROP}));
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
    // Clearing the callback gives up the marshaller and the callback at once.
    ASSERT_EQ(Install(GetParam(), nullptr), S_OK);
    EXPECT_EQ(callback->CallCount(), 0);

    auto frames = Frames(3);
    // Not even a buffer in the opposite row order is reversed.
    frames[1].WithType(MakeVideoType(VideoShape{.height = -m_shape.height}));
    EXPECT_EQ(Send(GetParam(), frames), std::vector<HRESULT>(3, S_OK));
    EXPECT_EQ(DeliveredPictures(), PicturesWithout(frames, {}));
    EXPECT_EQ(callback->CallCount(), 0);
}

TEST_P(FramePath, CallbackSeesTheBufferAndItsPictureOnTheInstallingThread) {
    struct ArgumentCase
    {
        const char *name;
        VideoShape shape;
        LONG bTopDown;
    };
    const ArgumentCase cases[] = {
        {"Rgb24BottomUp", VideoShape{.width = 32, .height = 16, .bitCount = 24}, 0},
        {"Rgb32TopDown", VideoShape{.width = 20, .height = -6, .bitCount = 32}, 1},
        {"Rgb8", VideoShape{.width = 10, .height = 5, .bitCount = 8}, 0},
        {"Rgb555", VideoShape{.width = 13, .height = 3, .bitCount = 16}, 0},
    };
    for (const ArgumentCase &row : cases)
    {
        SCOPED_TRACE(row.name);
        {
            auto callback = CTestCallback::Create();
            ASSERT_NO_FATAL_FAILURE(Start(callback.Get(), row.shape));
            const auto frames = Frames(1, 40);
            EXPECT_EQ(Send(GetParam(), frames), std::vector<HRESULT>{S_OK});
            const auto calls = callback->Calls();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].lWidth, row.shape.width);
            EXPECT_EQ(calls[0].lHeight, std::labs(row.shape.height));
            EXPECT_EQ(calls[0].lBitCount, row.shape.bitCount);
            EXPECT_EQ(calls[0].lSize, static_cast<LONG>(VideoImageBytes(row.shape)));
            EXPECT_EQ(calls[0].bTopDown, row.bTopDown);
            EXPECT_EQ(calls[0].picture, frames[0].bytes);
            EXPECT_EQ(calls[0].dwThreadId, OwnerThreadId());
        }
        TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FramePath, testing::Values(CallPath::Direct, CallPath::Posted), PathName);

TEST_F(CallbackGraph, BufferThatCannotBeReachedFailsTheFrameBeforeTheCallback) {
    ASSERT_EQ(Build(), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    CFakeSample sample(Picture(m_shape, 3));
    sample.m_hrGetPointer = E_UNEXPECTED;
    EXPECT_EQ(ReceiveHere(&sample), E_UNEXPECTED);
    EXPECT_EQ(callback->CallCount(), 0);
    EXPECT_EQ(m_sink->SampleCount(), 0u);
}

TEST_F(CallbackGraph, SampleTooShortForItsPictureIsDroppedUntouched) {
    ASSERT_EQ(Build(), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    const std::vector<BYTE> picture = Picture(m_shape, 3);
    const auto middle = picture.begin() + static_cast<std::ptrdiff_t>(picture.size() / 2);
    const std::vector<BYTE> half(picture.begin(), middle);
    CFakeSample sample(half);
    EXPECT_EQ(ReceiveHere(&sample), S_OK) << "dropped, not refused: the stream goes on";
    EXPECT_EQ(callback->CallCount(), 0);
    EXPECT_EQ(m_sink->SampleCount(), 0u);
    EXPECT_EQ(sample.Bytes(), half);

    ASSERT_EQ(ReceiveHere(FrameOf(picture)), S_OK);
    EXPECT_EQ(callback->CallCount(), 1);
    ASSERT_EQ(m_sink->SampleCount(), 1u);
    EXPECT_TRUE(m_sink->Samples()[0].bDiscontinuity) << "the next frame passed on follows a gap";
}

// 321 RGB24 pixels take 963 bytes a row, 964 with padding: an image size without the last row's
// padding (3852 for 4 rows) is shorter than the rows, while the buffer that carries it holds them.
TEST_F(CallbackGraph, RowsThatFitTheBufferReachTheCallbackBeyondTheDataLength) {
    const VideoShape odd{.width = 321, .height = 4, .bitCount = 24};
    CMediaType mt = MakeVideoType(odd);
    reinterpret_cast<VIDEOINFOHEADER *>(mt.Format())->bmiHeader.biSizeImage = 3852;
    mt.SetSampleSize(3852);
    ASSERT_EQ(Build(mt), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    std::vector<BYTE> rows(3856, 0x5A);   // the buffer ends at a no-access page
    CFakeSample sample(rows);
    ASSERT_EQ(sample.SetActualDataLength(3852), S_OK);

    EXPECT_EQ(ReceiveHere(&sample), S_OK);
    ASSERT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(callback->Calls()[0].lSize, 3852);
    EXPECT_EQ(m_sink->SampleCount(), 1u);
}

TEST_F(CallbackGraph, KeptFrameCopiesStopAtTheShorterOfTheTwoBuffers) {
    ASSERT_EQ(Build(), S_OK);
    auto callback = CTestCallback::Create(Verdicts(
        {VDCALBK_ERR_OK, VDCALBK_ERR_DELIVERLASTFRAME, VDCALBK_ERR_OK, VDCALBK_ERR_DELIVERLASTFRAME}));
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    const std::vector<BYTE> full = Picture(m_shape, 10);
    // After a type change to half the rows, buffers of half the kept frame's size come; they end at
    // a no-access page, so a copy one byte too long faults at once.
    VideoShape halfShape = m_shape;
    halfShape.height /= 2;
    const CMediaType halfType = MakeVideoType(halfShape);
    const size_t half = VideoImageBytes(halfShape);
    const std::vector<BYTE> otherHalf(half, 0x77);

    ASSERT_EQ(ReceiveHere(FrameOf(full)), S_OK);   // kept
    CFakeSample shortRepeat(std::vector<BYTE>(half, 0));
    shortRepeat.Attach(halfType);
    ASSERT_EQ(ReceiveHere(&shortRepeat), S_OK);   // gets the first half of it
    const auto fullMiddle = full.begin() + static_cast<std::ptrdiff_t>(half);
    EXPECT_EQ(shortRepeat.Bytes(), std::vector<BYTE>(full.begin(), fullMiddle));
    CFakeSample shortKept(otherHalf);
    ASSERT_EQ(ReceiveHere(&shortKept), S_OK);   // replaces the first half only
    ASSERT_EQ(ReceiveHere(FrameOf(Picture(m_shape, 99)).WithType(MakeVideoType(m_shape))), S_OK);

    std::vector<BYTE> expected = otherHalf;
    expected.insert(expected.end(), fullMiddle, full.end());
    ASSERT_EQ(m_sink->SampleCount(), 4u);
    EXPECT_EQ(DeliveredPictures().back(), expected);
    EXPECT_EQ(callback->Calls().back().lHeight, m_shape.height);
}
