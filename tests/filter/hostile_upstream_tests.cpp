// A hostile upstream through the built module in a real graph: samples whose buffer address is
// null, picture sizes past what the filter computes with, and attached types that change when asked
// again. None of them reaches the callback; each is refused as a failed sample and the stream goes
// on with the next plain frame.
#include "tests/filter/module_graph.h"
#include "tests/support/case_name.h"

#include <climits>

namespace
{
// Where the frame step works: in the sample's own buffer, or in a copy for downstream when
// upstream lends its buffers read-only.
enum class Buffers
{
    Shared,
    Copied
};

struct SampleRoute
{
    const char *name;
    CallPath path;
    Buffers buffers;
};

const SampleRoute kRoutes[] = {
    {"DirectShared", CallPath::Direct, Buffers::Shared},
    {"DirectCopied", CallPath::Direct, Buffers::Copied},
    {"PostedShared", CallPath::Posted, Buffers::Shared},
    {"PostedCopied", CallPath::Posted, Buffers::Copied},
};

class HostileSampleRoute : public ModuleGraph, public testing::WithParamInterface<SampleRoute>
{
protected:
    void Start(CTestCallback *pCallback)
    {
        PushSourceOptions source;
        source.bReadOnly = GetParam().buffers == Buffers::Copied ? TRUE : FALSE;
        ASSERT_EQ(Build(VideoShape{}, source), S_OK);
        ASSERT_EQ(Install(GetParam().path, pCallback), S_OK);
        ASSERT_EQ(m_graph->Run(), S_OK);
    }
    // A frame whose GetPointer answers a null address from its call nullFromCall on (0: every
    // call), then a plain frame; what the input pin answered for each.
    std::vector<HRESULT> SendNullAddressThenPlain(int nullFromCall)
    {
        PushFrame hostile = FrameOf(Picture(m_shape, 1));
        hostile.hostile.nullPointerFromCall = nullFromCall;
        return Send(GetParam().path, {hostile, FrameOf(Picture(m_shape, 2))});
    }
};

CMediaType WithPicture(CMediaType mt, LONG width, LONG height)
{
    auto *pvi = reinterpret_cast<VIDEOINFOHEADER *>(mt.pbFormat);
    pvi->bmiHeader.biWidth = width;
    pvi->bmiHeader.biHeight = height;
    return mt;
}
}   // namespace

TEST_P(HostileSampleRoute, NullBufferAddressIsAFailedSampleAndNeverReachesTheCallback) {
    auto callback = CTestCallback::Create();
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));

    const std::vector<HRESULT> results = SendNullAddressThenPlain(0);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], E_POINTER);
    EXPECT_EQ(results[1], S_OK);   // the stream goes on
    const auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].pData, 0);
    EXPECT_EQ(DeliveredPictures(), std::vector<std::vector<BYTE>>{Picture(m_shape, 2)});
}

// The frame step gets the buffer's address; the marshaller asks again for the call and gets none.
TEST_P(HostileSampleRoute, NullBufferAddressWhenAskedAgainNeverReachesTheCallback) {
    auto callback = CTestCallback::Create();
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));

    // The copy for downstream is taken from the first answer; the frame step then works on the copy.
    const std::vector<HRESULT> results = SendNullAddressThenPlain(1);
    const bool bCopied = GetParam().buffers == Buffers::Copied;
    EXPECT_EQ(results, (std::vector<HRESULT>{bCopied ? S_OK : E_POINTER, S_OK}));
    const auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), bCopied ? 2u : 1u);
    for (const CallbackCall &call : calls)
        EXPECT_NE(call.pData, 0);
}

// The pin reads the attached type and checks it; the frame step asks again and gets one that would
// not pass. What the frame step uses is checked by the frame step itself.
TEST_P(HostileSampleRoute, AttachedTypeThatChangesWhenAskedAgainIsCheckedWhereItIsUsed) {
    auto callback = CTestCallback::Create();
    ASSERT_NO_FATAL_FAILURE(Start(callback.Get()));
    const CMediaType checked = MakeVideoType(Opposite(m_shape));
    CMediaType noBits = checked;
    reinterpret_cast<VIDEOINFOHEADER *>(noBits.pbFormat)->bmiHeader.biBitCount = 0;
    const CMediaType tooWide = WithPicture(checked, 0x7FFFFFFF, -m_shape.height);
    PushFrame first = FrameOf(Picture(m_shape, 1));
    first.hostile.typesInTurn = {checked, noBits};
    PushFrame second = FrameOf(Picture(m_shape, 2));
    second.hostile.typesInTurn = {checked, tooWide};

    const std::vector<HRESULT> results = Send(GetParam().path, {first, second, FrameOf(Picture(m_shape, 3))});
    EXPECT_EQ(results, (std::vector<HRESULT>{VFW_E_INVALIDMEDIATYPE, VFW_E_INVALIDMEDIATYPE, S_OK}));
    // Only the plain frame is called, with the connection's own type.
    const auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].lWidth, m_shape.width);
    EXPECT_EQ(calls[0].lBitCount, m_shape.bitCount);
    EXPECT_EQ(calls[0].bTopDown, 0);
    EXPECT_EQ(calls[0].picture, Picture(m_shape, 3));
}

INSTANTIATE_TEST_SUITE_P(All, HostileSampleRoute, testing::ValuesIn(kRoutes), CaseName<SampleRoute>);

namespace
{
// A picture whose rows, times its height, must fit in the 31 bits of the sizes the filter and its
// callback count in (the callback's lSize, a sample's size); and at least one pixel wide. The image
// size stays the small one of the shape, as a hostile peer would declare it.
struct PictureCase
{
    const char *name;
    WORD bitCount;
    LONG width;
    LONG height;
    bool bAccepted;
};

const PictureCase kPictures[] = {
    {"Width0x40000000", 32, 0x40000000, 8, false},
    {"Width0x7FFFFFFF", 32, 0x7FFFFFFF, 8, false},
    {"WidthMinus16", 24, -16, 8, false},
    {"WidthZero", 24, 0, 8, false},
    // Rows of 0x0FFFFFFC bytes times 8 fit (0x7FFFFFE0); one more pixel makes rows of 0x10000000.
    {"Rgb32JustFits", 32, 0x03FFFFFF, 8, true},
    {"Rgb32JustPast", 32, 0x04000000, 8, false},
    {"Rgb24JustFits", 24, 0x05555554, 8, true},
    {"Rgb24JustPast", 24, 0x05555555, 8, false},
    {"Rgb16JustFits", 16, 0x07FFFFFE, 8, true},
    {"Rgb16JustPast", 16, 0x07FFFFFF, 8, false},
    {"Rgb8JustFits", 8, 0x0FFFFFFC, 8, true},
    {"Rgb8JustPast", 8, 0x0FFFFFFD, 8, false},
    // The height counts by its magnitude, either sign; a row of 4 bytes times 2^29 rows is 2^31.
    {"TallJustFits", 32, 1, -0x1FFFFFFF, true},
    {"TallJustPast", 32, 1, 0x20000000, false},
    {"HeightMostNegative", 32, 1, LONG_MIN, false},
};

class PictureSize : public ModuleGraph, public testing::WithParamInterface<PictureCase>
{
protected:
    VideoShape Shape() const
    {
        VideoShape shape;
        shape.bitCount = GetParam().bitCount;
        shape.height = GetParam().height < 0 ? -16 : 16;
        return shape;
    }
    CMediaType Hostile() const
    {
        return WithPicture(MakeVideoType(Shape()), GetParam().width, GetParam().height);
    }
};
}   // namespace

TEST_P(PictureSize, DecidesTheConnectionType) {
    const CMediaType mt = Hostile();
    ASSERT_EQ(AddUnconnected(mt), S_OK);
    EXPECT_EQ(m_input->QueryAccept(&mt), GetParam().bAccepted ? S_OK : S_FALSE);
    const HRESULT hrConnect = m_graph->Connect(m_source.Get(), m_filter.Get(), &mt);
    if (GetParam().bAccepted)
    {
        EXPECT_EQ(hrConnect, S_OK);
        return;
    }
    EXPECT_TRUE(FAILED(hrConnect)) << std::hex << hrConnect;
    ComPtr<IPin> peer;
    EXPECT_EQ(m_input->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
}

// Attached to a sample, through the pin and the frame step: refused, or (the buffer being too
// small for such a picture) dropped; never handed to the callback.
TEST_P(PictureSize, AttachedToASampleNeverReachesTheCallback) {
    ASSERT_EQ(Build(Shape()), S_OK);
    auto callback = CTestCallback::Create();
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    EXPECT_EQ(ReceiveHere(FrameOf(Picture(m_shape, 1)).WithType(Hostile())),
              GetParam().bAccepted ? S_OK : VFW_E_INVALIDMEDIATYPE);
    EXPECT_EQ(callback->CallCount(), 0);
    EXPECT_EQ(m_sink->SampleCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(All, PictureSize, testing::ValuesIn(kPictures), CaseName<PictureCase>);
