// Connection rules: the output carries exactly the input's type and only while the input is
// connected; completing the output sizes the last-frame buffer; breaking the input breaks the output.
#include "tests/filter/callback_graph.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace
{
// The reference points into the type's own format block and is void once SetFormat replaces that
// block. The block must hold a VIDEOINFOHEADER, as nothing here checks the format type.
VIDEOINFOHEADER &VideoInfo(CMediaType &mt)
{
    return *reinterpret_cast<VIDEOINFOHEADER *>(mt.pbFormat);
}

// The temporary returned lives to the end of the full expression, so its Get() can go straight
// into a call but must not be kept.
ComPtr<IPin> SinkPin(CRecordingSink *pSink)
{
    return ComPtr<IPin>(pSink->InputPin());
}

bool IsConnected(IPin *pPin)
{
    ComPtr<IPin> peer;
    // An unconnected pin answers with an error code, so comparing with S_OK is enough. The peer's
    // reference is dropped on return.
    return pPin->ConnectedTo(peer.Put()) == S_OK;
}

// One edit to a copy of the input's type, and whether the output may still connect with the
// result. The accepted rows change only sample fields or bytes behind the header; the refused ones
// change the subtype or a field of the header itself.
struct OutputTypeCase
{
    const char *name;
    std::function<void(CMediaType &)> change;
    bool accepted;
};

// clang-format off: a table laid out by hand
const OutputTypeCase kOutputTypes[] = {
    {"Identical", [](CMediaType &) {}, true},
    {"OtherSampleSize", [](CMediaType &mt) { mt.lSampleSize += 100; }, true},
    {"OtherFixedSizeFlag", [](CMediaType &mt) { mt.bFixedSizeSamples = !mt.bFixedSizeSamples; }, true},
    {"OtherTemporalCompression", [](CMediaType &mt) { mt.bTemporalCompression = !mt.bTemporalCompression; },
     true},
    {"TrailingFormatBytes",
     [](CMediaType &mt) {
         // Copied out first, because SetFormat replaces the block these bytes are read from. The
         // type then has a cbFormat larger by 16 with the header unchanged.
         std::vector<BYTE> block(mt.pbFormat, mt.pbFormat + mt.cbFormat);
         block.resize(block.size() + 16, 0xEE);
         mt.SetFormat(block.data(), static_cast<ULONG>(block.size()));
     },
     true},
    {"OtherTarget", [](CMediaType &mt) { VideoInfo(mt).rcTarget.right += 1; }, false},
    {"OtherFrameTime", [](CMediaType &mt) { VideoInfo(mt).AvgTimePerFrame += 1; }, false},
    {"OppositeHeight", [](CMediaType &mt) { VideoInfo(mt).bmiHeader.biHeight *= -1; }, false},
    {"OtherSubtype", [](CMediaType &mt) { mt.subtype = MEDIASUBTYPE_RGB32; }, false},
};
// clang-format on

class OutputTypes : public CallbackGraph, public testing::WithParamInterface<OutputTypeCase>
{
};
}   // namespace

// Judges each proposal twice, through a real connection and by asking the filter directly. The
// refusal codes differ: the graph reports VFW_E_TYPE_NOT_ACCEPTED, CheckTransform E_FAIL.
TEST_P(OutputTypes, OutputConnectsWithTheInputTypeOnly) {
    const CMediaType input = MakeVideoType();
    ASSERT_EQ(AddUnconnected(input), S_OK);
    ASSERT_EQ(m_graph->Connect(m_source.Get(), m_filter.Get()), S_OK);
    CMediaType proposal = input;
    GetParam().change(proposal);

    // A complete type is passed, so the pins must take this one or fail; they cannot settle on
    // another.
    const HRESULT hr = m_graph->ConnectPins(m_output.Get(), SinkPin(m_sink.Get()).Get(), &proposal);
    EXPECT_EQ(hr, GetParam().accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED) << std::hex << hr;
    EXPECT_EQ(m_pFilter->CheckTransform(&input, &proposal), GetParam().accepted ? S_OK : E_FAIL);
    // Both ends are looked at, since a refused connection must not leave one pin believing it has
    // a peer.
    EXPECT_EQ(IsConnected(m_output.Get()), GetParam().accepted);
    EXPECT_EQ(IsConnected(SinkPin(m_sink.Get()).Get()), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(All, OutputTypes, testing::ValuesIn(kOutputTypes), CaseName<OutputTypeCase>);

TEST_F(CallbackGraph, OutputIsRefusedWhileTheInputIsUnconnected) {
    const CMediaType type = MakeVideoType();
    ASSERT_EQ(AddUnconnected(type), S_OK);
    // Pin 1 is the output. The same refusal shows as E_INVALIDARG here and as a plain S_FALSE
    // through QueryAccept.
    EXPECT_EQ(m_pFilter->GetPin(1)->CheckMediaType(&type), E_INVALIDARG);
    EXPECT_EQ(m_output->QueryAccept(&type), S_FALSE);
    EXPECT_EQ(m_graph->ConnectPins(m_output.Get(), SinkPin(m_sink.Get()).Get(), &type),
              VFW_E_TYPE_NOT_ACCEPTED);
    // No type is proposed this time, and the exact error code is left open.
    EXPECT_TRUE(FAILED(m_graph->Connect(m_filter.Get(), m_sink.Get())));
    EXPECT_FALSE(IsConnected(m_output.Get()));
    EXPECT_FALSE(IsConnected(SinkPin(m_sink.Get()).Get()));
    CAutoLock lock(m_pFilter->FilterLock());   // the hook runs under it, as a connection calls it
    EXPECT_EQ(m_pFilter->CompleteConnect(PINDIR_OUTPUT, SinkPin(m_sink.Get()).Get()), VFW_E_CANNOT_CONNECT);
}

TEST_F(CallbackGraph, DisconnectingTheInputUndoesBothEndsOfTheOutput) {
    ASSERT_EQ(Build(), S_OK);
    ASSERT_TRUE(IsConnected(m_output.Get()));
    // Only the filter's input pin is named, and the graph's Disconnect acts on just the pin it is
    // given. Breaking the output and the sink's pin is therefore the filter's own work.
    ASSERT_EQ(m_graph->Builder()->Disconnect(m_input.Get()), S_OK);
    EXPECT_FALSE(IsConnected(m_input.Get()));
    EXPECT_FALSE(IsConnected(m_output.Get()));
    EXPECT_FALSE(IsConnected(SinkPin(m_sink.Get()).Get()));
    EXPECT_EQ(m_pFilter->InputBitCount(), 0);
}

TEST_F(CallbackGraph, InputTypeWhileTheOutputIsConnectedMustSuitDownstreamAndTheOutput) {
    RecordingSinkOptions sink;
    // Takes bottom-up pictures only, so that a top-down type is refused downstream and not by the
    // filter's comparison with its output.
    sink.accept = [](const CMediaType &mt) {
        const LONG height = reinterpret_cast<const VIDEOINFOHEADER *>(mt.pbFormat)->bmiHeader.biHeight;
        return height > 0 ? S_OK : S_FALSE;
    };
    ASSERT_EQ(Build(VideoShape{}, PushSourceOptions{}, sink), S_OK);
    CMediaType topDown = MakeVideoType(VideoShape{.height = -16});
    CMediaType wider = MakeVideoType(VideoShape{.width = 64});
    EXPECT_EQ(m_input->QueryAccept(&topDown), S_FALSE);   // downstream says no
    // QueryAccept passes a type that SetMediaType refuses further down: the first depends on what
    // downstream would take, the second also on the type the output already has.
    EXPECT_EQ(m_input->QueryAccept(&wider), S_OK);        // downstream takes it
    // Stored as the input type, it would meet an output of another type. The hook runs under the
    // filter lock, as the pins call it.
    CAutoLock lock(m_pFilter->FilterLock());
    EXPECT_EQ(m_pFilter->SetMediaType(PINDIR_INPUT, &wider), E_FAIL);
    // Built anew, so it passes by its content and not by being the same object. It also shows that
    // the refusal above left nothing behind that blocks the right type.
    const CMediaType same = MakeVideoType();
    EXPECT_EQ(m_pFilter->SetMediaType(PINDIR_INPUT, &same), S_OK);
}

TEST_F(CallbackGraph, OutputWithoutImageSizeFailsForWantOfTheLastFrameBuffer) {
    CMediaType type = MakeVideoType();
    // Changed before the source is made from this type. The input still connects with a size of 0;
    // the failure comes only when the output is completed and the last-frame buffer needs its
    // size.
    VideoInfo(type).bmiHeader.biSizeImage = 0;
    ASSERT_EQ(AddUnconnected(type), S_OK);
    ASSERT_EQ(m_graph->Connect(m_source.Get(), m_filter.Get()), S_OK);
    EXPECT_EQ(m_graph->Connect(m_filter.Get(), m_sink.Get()), E_OUTOFMEMORY);
    EXPECT_FALSE(IsConnected(m_output.Get()));
    EXPECT_FALSE(IsConnected(SinkPin(m_sink.Get()).Get()));
}

TEST_F(CallbackGraph, ReconnectingWithAnotherSizeStartsFromAZeroFilledBuffer) {
    ASSERT_EQ(Build(VideoShape{.width = 32, .height = 16, .bitCount = 24}), S_OK);
    // One verdict for each of the two frames: the first is delivered and kept, the second asks for
    // the kept frame in its place. The callback stays installed across the reconnection, so the
    // second verdict falls to the new connection.
    auto callback = CTestCallback::Create(Verdicts({VDCALBK_ERR_OK, VDCALBK_ERR_DELIVERLASTFRAME}));
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    ASSERT_EQ(ReceiveHere(FrameOf(Picture(m_shape, 1))), S_OK);   // kept
    ASSERT_EQ(m_graph->Stop(), S_OK);

    // A source of a larger picture in place of the first one.
    ASSERT_EQ(m_graph->Builder()->Disconnect(m_source->OutputPin()), S_OK);
    ASSERT_EQ(m_graph->Builder()->Disconnect(m_input.Get()), S_OK);
    ASSERT_EQ(m_graph->Builder()->RemoveFilter(m_source.Get()), S_OK);
    // Set by hand, as no Build runs here and the picture sent below takes its size from m_shape.
    m_shape = VideoShape{.width = 48, .height = 20, .bitCount = 32};
    m_source = CreatePushSource(MakeVideoType(m_shape));
    ASSERT_EQ(m_graph->Add(m_source.Get(), L"Larger source"), S_OK);
    ASSERT_EQ(m_graph->Connect(m_source.Get(), m_filter.Get()), S_OK);
    ASSERT_EQ(m_graph->Connect(m_filter.Get(), m_sink.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    // Drops the first frame's record, so the one sample counted below comes from the new
    // connection.
    m_sink->ClearRecord();

    ASSERT_EQ(ReceiveHere(FrameOf(Picture(m_shape, 9))), S_OK);
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    // The sink must get 192 x 20 = 3840 zero bytes, not the picture sent with seed 9. Had the old
    // buffer survived, its 96 x 16 = 1536 bytes of the first picture would show up here.
    EXPECT_EQ(samples[0].bytes, std::vector<BYTE>(VideoImageBytes(m_shape), 0));
}

TEST_F(CallbackGraph, InputConnectionRecordsBitCountButLeavesTheOutputPaletteAlone) {
    struct BitCountCase
    {
        const char *name;
        VideoShape shape;
    };
    // The 8-bit rows bring a palette of their own in the input type, so one copied to the output
    // palette would show as bytes other than zero.
    const BitCountCase cases[] = {
        {"Rgb8With16Colours", VideoShape{.bitCount = 8, .clrUsed = 16, .paletteSeed = 3}},
        {"Rgb8Full", VideoShape{.bitCount = 8, .paletteSeed = 7}},
        {"Rgb24", VideoShape{.bitCount = 24}},
    };
    for (const BitCountCase &row : cases)
    {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Build(row.shape), S_OK);
        EXPECT_EQ(m_pFilter->InputBitCount(), row.shape.bitCount);
        // Only put_OutputPalette sets the palette offered downstream: all zero until then.
        SAFEARRAY *pArray = SafeArrayCreateVector(VT_UI1, 0, 1024);
        ASSERT_NE(pArray, nullptr);
        VARIANT palette;
        V_VT(&palette) = VT_ARRAY | VT_UI1;
        // From here the variant owns the array, and VariantClear destroys it; pArray must not be
        // used after that or destroyed separately.
        V_ARRAY(&palette) = pArray;
        BYTE *pBytes = nullptr;
        ASSERT_EQ(SafeArrayAccessData(pArray, reinterpret_cast<void **>(&pBytes)), S_OK);
        // Filled with a value other than zero, so that the zeros counted below must have been
        // written by get_OutputPalette.
        std::fill(pBytes, pBytes + 1024, BYTE{0xCC});
        SafeArrayUnaccessData(pArray);
        EXPECT_EQ(m_properties->get_OutputPalette(&palette), S_OK);
        // Read through pArray and not through the variant: the getter has to fill the array it was
        // handed, not put another in its place.
        ASSERT_EQ(SafeArrayAccessData(pArray, reinterpret_cast<void **>(&pBytes)), S_OK);
        EXPECT_EQ(std::count(pBytes, pBytes + 1024, BYTE{0}), 1024);
        SafeArrayUnaccessData(pArray);
        VariantClear(&palette);
        // Ends this row's graph and checks for leaked objects before the next Build. The
        // framework's own call after the test then finds nothing left to release.
        TearDown();
    }
}

TEST_F(CallbackGraph, OutputTypeOtherThanTheInputsIsRefusedWhenSetAndAtCompletion) {
    ASSERT_EQ(Build(), S_OK);
    CMediaType topDown = MakeVideoType(VideoShape{.height = -m_shape.height});
    // The pin keeps what it was given; the filter says it is not the input's type.
    const ComPtr<IPin> downstream = SinkPin(m_sink.Get());
    CAutoLock lock(m_pFilter->FilterLock());   // the hooks run under it, as a connection calls them
    EXPECT_EQ(m_pFilter->GetPin(1)->SetMediaType(&topDown), E_FAIL);
    // Fails because of the type the pin stored in the call just above, although that call returned
    // an error; the order of the two lines makes the check.
    EXPECT_EQ(m_pFilter->CompleteConnect(PINDIR_OUTPUT, downstream.Get()), VFW_E_NO_ACCEPTABLE_TYPES);
    const CMediaType same = MakeVideoType(m_shape);
    // Putting the input's type back is enough for completion to succeed, as it goes by the type
    // the pin holds at that moment.
    EXPECT_EQ(m_pFilter->GetPin(1)->SetMediaType(&same), S_OK);
    EXPECT_EQ(m_pFilter->CompleteConnect(PINDIR_OUTPUT, downstream.Get()), S_OK);
}
