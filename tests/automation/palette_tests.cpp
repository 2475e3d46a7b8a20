// The palette members of IZNTCallback: the transfer format, the input palette read within the
// input type's block, and a new output palette applied to the output type and downstream in Wine's
// graph, with the two messages of a change that is refused or fails.
#include "baseclasses/amevent.h"
#include "filter/palette_format.h"
#include "harness/guarded_format.h"
#include "tests/automation/fake_chain.h"
#include "tests/automation/palette_variant.h"
#include "tests/filter/callback_graph.h"
#include "tests/support/box_recorder.h"
#include "tests/support/case_name.h"
#include "tests/support/deadlock_watch.h"
#include "tests/support/lock_probe.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace
{
// A 1024-byte palette array holding bytes.
PaletteVariant PaletteOf(const std::vector<BYTE> &bytes)
{
    PaletteVariant palette(1024);
    palette.Write(bytes);
    return palette;
}

class Palettes : public CallbackGraph
{
protected:
    using CallbackGraph::MakeFilter;   // the fixture's own, beside this one
    // An unconnected filter of its own.
    void MakeFilter()
    {
        m_filter = CreateCallbackFilter(&m_pFilter);
        ASSERT_TRUE(m_filter);
        ASSERT_EQ(m_filter->QueryInterface(IID_IZNTCallback, m_properties.PutVoid()), S_OK);
    }
    std::vector<BYTE> OutputPalette()
    {
        PaletteVariant palette(1024, 0xCC);
        EXPECT_EQ(m_properties->get_OutputPalette(palette.Get()), S_OK);
        return palette.Read();
    }
};

struct TransferCase
{
    const char *name;
    std::function<PaletteVariant()> make;
    HRESULT hr;
    DWORD entries;   // taken from the array
};

PaletteVariant LockedTimes(ULONG cLocks)
{
    PaletteVariant palette(1024);
    for (ULONG i = 0; i < cLocks; ++i)
        SafeArrayLock(palette.Array());
    return palette;
}

// clang-format off: a table laid out by hand
const TransferCase kTransfers[] = {
    {"NoBytes", [] { return PaletteVariant(0); }, S_OK, 0},
    {"SixBytes", [] { return PaletteVariant(6); }, S_OK, 1},
    {"EightBytes", [] { return PaletteVariant(8); }, S_OK, 2},
    {"FullPalette", [] { return PaletteVariant(1024); }, S_OK, 256},
    {"FourTimesLarger", [] { return PaletteVariant(4096); }, S_OK, 256},
    {"Empty", [] { return PaletteVariant::Of(VARIANT{}); }, E_INVALIDARG, 0},
    {"OtherElementType",
     [] {
         VARIANT v{};
         V_VT(&v) = VT_ARRAY | VT_I4;
         V_ARRAY(&v) = SafeArrayCreateVector(VT_I4, 0, 256);
         return PaletteVariant::Of(v);
     },
     E_INVALIDARG, 0},
    {"ByteTypeOverWordElements",
     [] {
         VARIANT v{};
         V_VT(&v) = VT_ARRAY | VT_UI1;
         V_ARRAY(&v) = SafeArrayCreateVector(VT_I4, 0, 256);
         return PaletteVariant::Of(v);
     },
     E_INVALIDARG, 0},
    {"TwoDimensions",
     [] {
         SAFEARRAYBOUND bounds[2] = {{16, 0}, {64, 0}};
         VARIANT v{};
         V_VT(&v) = VT_ARRAY | VT_UI1;
         V_ARRAY(&v) = SafeArrayCreate(VT_UI1, 2, bounds);
         return PaletteVariant::Of(v);
     },
     E_INVALIDARG, 0},
    {"NoArray",
     [] {
         VARIANT v{};
         V_VT(&v) = VT_ARRAY | VT_UI1;
         return PaletteVariant::Of(v);
     },
     E_INVALIDARG, 0},
    // A descriptor that counts 1024 bytes but has none: locking it gives no data to read or write.
    {"DescriptorWithoutData",
     [] {
         SAFEARRAY *pArray = nullptr;
         SafeArrayAllocDescriptorEx(VT_UI1, 1, &pArray);
         pArray->rgsabound[0].cElements = 1024;
         VARIANT v{};
         V_VT(&v) = VT_ARRAY | VT_UI1;
         V_ARRAY(&v) = pArray;
         return PaletteVariant::Of(v);
     },
     E_INVALIDARG, 0},
    {"LockedOnce", [] { return LockedTimes(1); }, S_OK, 256},
    // The platform allows 65535 locks; one more cannot be taken.
    {"CannotBeLockedAgain", [] { return LockedTimes(0xFFFF); }, E_UNEXPECTED, 0},
};
// clang-format on

class PaletteTransfer : public Palettes, public testing::WithParamInterface<TransferCase>
{
};
}   // namespace

TEST_P(PaletteTransfer, EntriesGoInAndComeBackExactly) {
    MakeFilter();
    const TransferCase &row = GetParam();
    PaletteVariant given = row.make();
    const ULONG cb = given.Array() != nullptr && given.Array()->pvData != nullptr &&
                             SafeArrayGetDim(given.Array()) == 1 && SafeArrayGetElemsize(given.Array()) == 1
                         ? given.Array()->rgsabound[0].cElements
                         : 0;
    const std::vector<BYTE> written = PalettePattern((cb + 3) / 4, 1);
    given.Write(written);
    ASSERT_EQ(m_properties->put_OutputPalette(*given.Get()), row.hr);

    // The entries taken, and zero behind them; a refused array changes nothing.
    const std::vector<BYTE> stored = OutputPalette();
    std::vector<BYTE> expected(written.begin(), written.begin() + row.entries * 4);
    expected.resize(1024, 0);
    EXPECT_EQ(stored, expected);

    // Read back into the same array: exactly the entries it holds, the rest of it untouched. A
    // getter given an empty VARIANT makes an array of its own (GettersGiveAnEmptyVariantANewArray).
    PaletteVariant readBack = row.make();
    if (V_VT(readBack.Get()) == VT_EMPTY)
        return;
    readBack.Write(std::vector<BYTE>(cb, 0xEE));
    EXPECT_EQ(m_properties->get_OutputPalette(readBack.Get()), row.hr);
    EXPECT_EQ(m_properties->get_InputPalette(readBack.Get()), row.hr);
    if (row.hr == S_OK)
    {
        std::vector<BYTE> back(written.begin(), written.begin() + row.entries * 4);
        back.resize(cb, 0xEE);
        EXPECT_EQ(readBack.Read(), back);
    }
    if (row.hr == S_OK && given.Array()->cLocks != 0)
    {
        EXPECT_EQ(given.Array()->cLocks, 1u);   // the caller's own lock, and no more
    }
    while (given.Array() != nullptr && given.Array()->cLocks > 0)
        SafeArrayUnlock(given.Array());
    while (readBack.Array() != nullptr && readBack.Array()->cLocks > 0)
        SafeArrayUnlock(readBack.Array());
}

INSTANTIATE_TEST_SUITE_P(All, PaletteTransfer, testing::ValuesIn(kTransfers), CaseName<TransferCase>);

TEST_F(Palettes, NullOrEmptyPalettesAreRefused) {
    MakeFilter();
    EXPECT_EQ(m_properties->get_OutputPalette(nullptr), E_POINTER);
    EXPECT_EQ(m_properties->get_InputPalette(nullptr), E_POINTER);
    EXPECT_EQ(OutputPalette(), std::vector<BYTE>(1024, 0));   // all zero before any put
}

TEST_F(Palettes, InputPaletteIsReadAsFarAsTheInputTypeHoldsIt) {
    const struct
    {
        const char *name;
        VideoShape shape;
        DWORD entries;
    } cases[] = {
        {"AllColours", VideoShape{.bitCount = 8, .paletteSeed = 9}, 256},
        {"SixteenColours", VideoShape{.bitCount = 8, .clrUsed = 16, .paletteSeed = 9}, 16},
        // 256 colours by biClrUsed 0, but the block holds 100 of them.
        {"BlockHoldsFewer",
         VideoShape{.bitCount = 8, .cutFormatTo = sizeof(VIDEOINFOHEADER) + 100 * 4 + 2, .paletteSeed = 9},
         100},
        {"TwentyFourBits", VideoShape{.bitCount = 24}, 0},
    };
    for (const auto &row : cases)
    {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Build(row.shape), S_OK);
        PaletteVariant palette(1024, 0xCC);
        EXPECT_EQ(m_properties->get_InputPalette(palette.Get()), S_OK);
        std::vector<BYTE> expected = SourcePalette(row.entries, 9);
        expected.resize(1024, 0xCC);   // the rest of the caller's array is left alone
        EXPECT_EQ(palette.Read(), expected);
        // The input's palette is not the one offered downstream.
        EXPECT_EQ(OutputPalette(), std::vector<BYTE>(1024, 0));
        TearDown();
    }
}

// A caller of a result VARIANT passes it empty: the getters answer with a new array of 256
// entries, filled as a caller's 256-entry array would be (zero where nothing is written).
TEST_F(Palettes, GettersGiveAnEmptyVariantANewArray) {
    const struct
    {
        const char *name;
        VideoShape shape;
        std::vector<BYTE> input;
    } cases[] = {
        {"SixteenColours", VideoShape{.bitCount = 8, .clrUsed = 16, .paletteSeed = 9},
         Concat(SourcePalette(16, 9), std::vector<BYTE>(960, 0))},
        {"TwentyFourBits", VideoShape{.bitCount = 24}, std::vector<BYTE>(1024, 0)},
    };
    const BoxRecorder boxes;   // neither input takes this palette: a stopped filter says so
    for (const auto &row : cases)
    {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Build(row.shape), S_OK);
        const std::vector<BYTE> stored = PalettePattern(256, 40);
        PaletteVariant put = PaletteOf(stored);
        ASSERT_EQ(m_properties->put_OutputPalette(*put.Get()), S_OK);
        PaletteVariant input = PaletteVariant::Of(VARIANT{});
        ASSERT_EQ(m_properties->get_InputPalette(input.Get()), S_OK);
        ASSERT_EQ(V_VT(input.Get()), VT_ARRAY | VT_UI1);
        EXPECT_EQ(SafeArrayGetDim(input.Array()), 1u);
        EXPECT_EQ(input.Array()->cLocks, 0u);
        EXPECT_EQ(input.Read(), row.input);
        PaletteVariant output = PaletteVariant::Of(VARIANT{});
        ASSERT_EQ(m_properties->get_OutputPalette(output.Get()), S_OK);
        ASSERT_EQ(V_VT(output.Get()), VT_ARRAY | VT_UI1);
        EXPECT_EQ(output.Read(), stored);
        TearDown();
    }
    // Only an empty VARIANT: any other type is still refused, and a put takes no empty one.
    MakeFilter();
    VARIANT other{};
    V_VT(&other) = VT_I4;
    EXPECT_EQ(m_properties->get_OutputPalette(&other), E_INVALIDARG);
    EXPECT_EQ(m_properties->get_InputPalette(&other), E_INVALIDARG);
    EXPECT_EQ(V_VT(&other), VT_I4);
    V_VT(&other) = VT_NULL;
    EXPECT_EQ(m_properties->get_OutputPalette(&other), E_INVALIDARG);
    VARIANT empty{};
    EXPECT_EQ(m_properties->put_OutputPalette(empty), E_INVALIDARG);
}

TEST(PaletteFormat, ReadsAndWritesOnlyInsideTheBlock) {
    RGBQUAD entries[256] = {};
    // The block ends, at a no-access page, ten entries and two bytes behind the header.
    GuardedFormat shortBlock(sizeof(VIDEOINFOHEADER) + 10 * 4 + 2);
    AM_MEDIA_TYPE mt = shortBlock.MediaType();
    EXPECT_EQ(ReadVideoPalette(mt, entries, 256), 10u);
    EXPECT_EQ(ReadVideoPalette(mt, entries, 4), 4u);
    EXPECT_EQ(WriteVideoPalette(mt, entries), VFW_E_TYPE_NOT_ACCEPTED);

    GuardedFormat oneShort(sizeof(VIDEOINFOHEADER) + 1023);
    AM_MEDIA_TYPE mtShort = oneShort.MediaType();
    EXPECT_EQ(WriteVideoPalette(mtShort, entries), VFW_E_TYPE_NOT_ACCEPTED);

    GuardedFormat exact(sizeof(VIDEOINFOHEADER) + 1024);
    AM_MEDIA_TYPE mtExact = exact.MediaType();
    entries[255] = RGBQUAD{1, 2, 3, 4};
    EXPECT_EQ(WriteVideoPalette(mtExact, entries), S_OK);
    EXPECT_EQ(exact.Data()[exact.Size() - 4], 1);
    EXPECT_EQ(ReadVideoPalette(mtExact, entries, 256), 256u);

    GuardedFormat headerOnly(sizeof(VIDEOINFOHEADER) - 1);
    EXPECT_EQ(ReadVideoPalette(headerOnly.MediaType(), entries, 256), 0u);
}

namespace
{
// Source (8 bits, 16 colours in use, room for 256) -> filter -> recording sink.
class OutputPaletteGraph : public Palettes
{
protected:
    static VideoShape Shape()
    {
        return VideoShape{.bitCount = 8, .clrUsed = 16, .trailingBytes = 240 * 4, .paletteSeed = 5};
    }
    HRESULT BuildGraph(const RecordingSinkOptions &sink = {})
    {
        return Build(Shape(), PushSourceOptions{}, sink);
    }
    // Entries in use as the input has them (else the filter refuses the type), the rest new.
    static std::vector<BYTE> Acceptable() { return Concat(SourcePalette(16, 5), PalettePattern(240, 77)); }
    static std::vector<BYTE> Original() { return Concat(SourcePalette(16, 5), std::vector<BYTE>(960, 0)); }
    void Put(const std::vector<BYTE> &bytes)
    {
        PaletteVariant palette = PaletteOf(bytes);
        EXPECT_EQ(m_properties->put_OutputPalette(*palette.Get()), S_OK);
    }
    ComPtr<IPin> SinkPin() { return ComPtr<IPin>(m_sink->InputPin()); }

    BoxRecorder m_boxes;
};

struct StateCase
{
    const char *name;
    HRESULT (TestGraph::*enter)();
    FILTER_STATE after;   // a paused graph is left stopped
};
const StateCase kStates[] = {
    {"Stopped", &TestGraph::Stop, State_Stopped},
    {"Paused", &TestGraph::Pause, State_Stopped},
    {"Running", &TestGraph::Run, State_Running},
};

class OutputPaletteStates : public OutputPaletteGraph, public testing::WithParamInterface<StateCase>
{
};
}   // namespace

TEST_P(OutputPaletteStates, SinkConnectsAgainWithTheNewPalette) {
    ASSERT_EQ(BuildGraph(), S_OK);
    ASSERT_EQ(ConnectionPalette(SinkPin().Get()), Original());
    ASSERT_EQ((m_graph.get()->*GetParam().enter)(), S_OK);
    Put(Acceptable());
    EXPECT_EQ(ConnectionPalette(SinkPin().Get()), Acceptable());
    EXPECT_EQ(ConnectionPalette(m_output.Get()), Acceptable());
    EXPECT_EQ(m_graph->State(), GetParam().after);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_P(OutputPaletteStates, PaletteTheFilterRefusesIsUndoneOnlyWhenStopped) {
    ASSERT_EQ(BuildGraph(), S_OK);
    ASSERT_EQ((m_graph.get()->*GetParam().enter)(), S_OK);
    // Entry 0 is in use: not the input's type any more.
    const std::vector<BYTE> refused = PalettePattern(256, 200);
    Put(refused);
    EXPECT_EQ(OutputPalette(), refused);   // kept all the same
    EXPECT_EQ(ConnectionPalette(SinkPin().Get()), Original());
    const bool stopped = GetParam().enter == &TestGraph::Stop;
    EXPECT_EQ(ConnectionPalette(m_output.Get()), stopped ? Original() : refused);
    ASSERT_EQ(m_boxes.Boxes().size(), stopped ? 1u : 0u);
    if (stopped)
    {
        EXPECT_EQ(m_boxes.Boxes()[0].text, "The down stream filter refused the change.");
        EXPECT_EQ(m_boxes.Boxes()[0].caption, "Fail");
        EXPECT_EQ(m_boxes.Boxes()[0].uType, UINT{MB_OK | MB_TASKMODAL});
    }
    // Running or paused, the graph was not touched.
    EXPECT_EQ(m_graph->State(), GetParam().enter == &TestGraph::Run     ? State_Running
                                : GetParam().enter == &TestGraph::Pause ? State_Paused
                                                                        : State_Stopped);
}

INSTANTIATE_TEST_SUITE_P(All, OutputPaletteStates, testing::ValuesIn(kStates), CaseName<StateCase>);

TEST_F(OutputPaletteGraph, SinkThatRefusesTheNewPaletteKeepsTheOldOneQuietly) {
    RecordingSinkOptions sink;
    sink.accept = [](const CMediaType &mt) {
        const BYTE *pPalette = mt.pbFormat + sizeof(VIDEOINFOHEADER);
        return mt.cbFormat >= sizeof(VIDEOINFOHEADER) + 1024 && pPalette[16 * 4] != 0 ? S_FALSE : S_OK;
    };
    ASSERT_EQ(BuildGraph(sink), S_OK);
    Put(Acceptable());
    // The connection with the new type is refused; the negotiated one takes the type offered.
    EXPECT_EQ(ConnectionPalette(SinkPin().Get()), Original());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(OutputPaletteGraph, FailedReconnectionSaysSoAndRestoresTheOutputType) {
    ASSERT_EQ(BuildGraph(), S_OK);
    // A graph that never reports stopped, in place of the one the filter joined.
    ComPtr<CStuckGraph> stuck = CStuckGraph::Create();
    ASSERT_EQ(m_filter->JoinFilterGraph(stuck.Get(), L"Callback"), S_OK);
    Put(Acceptable());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The requested change has failed");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(m_boxes.Boxes()[0].uType, UINT{MB_OK | MB_TASKMODAL});
    EXPECT_EQ(ConnectionPalette(m_output.Get()), Original());
    EXPECT_EQ(OutputPalette(), Acceptable());
    EXPECT_EQ(stuck->m_cStop, 1);
    ASSERT_EQ(m_filter->JoinFilterGraph(nullptr, nullptr), S_OK);
    ComPtr<IFilterGraph> graph;
    ASSERT_EQ(m_graph->Builder()->QueryInterface(IID_IFilterGraph, graph.PutVoid()), S_OK);
    ASSERT_EQ(m_filter->JoinFilterGraph(graph.Get(), L"Callback"), S_OK);
}

// A sink that takes no type any more once the chain is torn down: the rebuild cannot make the
// connection again, which is said, not answered as a change made.
TEST_F(OutputPaletteGraph, ConnectionThatCannotBeMadeAgainIsAFailedReconnection) {
    std::atomic<bool> refuseAll{false};
    RecordingSinkOptions sink;
    sink.accept = [&refuseAll](const CMediaType &) { return refuseAll ? S_FALSE : S_OK; };
    ASSERT_EQ(BuildGraph(sink), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    refuseAll = true;
    Put(Acceptable());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The requested change has failed");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Error");
    // Left unconnected, the output takes no type back and reads as unconnected.
    EXPECT_TRUE(ConnectionPalette(SinkPin().Get()).empty());
    ComPtr<IZNXCommon> information;
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNXCommon, information.PutVoid()), S_OK);
    VARIANT_BOOL notConnected = VARIANT_FALSE;
    ASSERT_EQ(information->get_IsZANTOutputPinConnected(0, &notConnected), S_OK);
    EXPECT_EQ(notConnected, VARIANT_TRUE);
    EXPECT_EQ(OutputPalette(), Acceptable());
}

TEST_F(OutputPaletteGraph, BlockWithoutRoomForThePaletteIsARefusedChange) {
    ASSERT_EQ(Build(VideoShape{.bitCount = 8, .clrUsed = 16, .paletteSeed = 5}), S_OK);
    Put(Acceptable());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Fail");
    EXPECT_TRUE(ConnectionPalette(m_output.Get()).empty());   // still the short block
}

TEST_F(OutputPaletteGraph, PaletteSetWhileUnconnectedIsStoredOnly) {
    ASSERT_EQ(AddUnconnected(MakeVideoType(Shape())), S_OK);
    Put(Acceptable());
    EXPECT_EQ(OutputPalette(), Acceptable());
    ASSERT_EQ(m_graph->Connect(m_source.Get(), m_filter.Get()), S_OK);
    ASSERT_EQ(m_graph->Connect(m_filter.Get(), m_sink.Get()), S_OK);
    EXPECT_EQ(ConnectionPalette(SinkPin().Get()), Original());   // not applied by the connection
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Two threads at once put the input's own palette on a running graph, so each change is taken and
// rebuilds the chain. They run one after the other: the graph ends running with the chain whole and
// frames reaching the sink, and nothing needs saying.
TEST_F(OutputPaletteGraph, TwoApplicationsAtOnceLeaveTheChainWhole) {
    ASSERT_EQ(BuildGraph(), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Both threads hold their array before either puts it. Events, not std::latch: the latch's
        // wait under this toolchain's thread library was seen to miss its wake-up and hang.
        CAMEvent firstReady(TRUE), secondReady(TRUE), go(TRUE);
        const auto put = [&](CAMEvent &ready) {
            PaletteVariant palette = PaletteOf(Original());
            ready.Set();
            ASSERT_TRUE(go.Wait(30000));
            EXPECT_EQ(m_properties->put_OutputPalette(*palette.Get()), S_OK);
        };
        std::thread first(put, std::ref(firstReady));
        std::thread second(put, std::ref(secondReady));
        EXPECT_TRUE(firstReady.Wait(30000) && secondReady.Wait(30000));
        go.Set();
        first.join();
        second.join();

        EXPECT_EQ(m_graph->State(), State_Running);
        EXPECT_EQ(ConnectionPalette(m_output.Get()), Original());
        ASSERT_EQ(ConnectionPalette(SinkPin().Get()), Original());
        m_source->Push(FrameOf(Picture(Shape(), static_cast<BYTE>(round))));
        EXPECT_TRUE(m_sink->WaitForSamples(static_cast<size_t>(round) + 1));
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
    ASSERT_EQ(m_graph->Stop(), S_OK);
}

// A ReceiveProc on the direct path runs inside the frame step, which holds the receive lock that a
// Stop holding the filter lock waits for: a palette put there while the filter stops returns, and
// the change is refused without a word.
TEST_F(OutputPaletteGraph, PalettePutFromTheFrameStepWhileTheFilterStopsReturns) {
    ASSERT_EQ(BuildGraph(), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    PaletteVariant refused = PaletteOf(PalettePattern(256, 200));
    HRESULT hrPut = E_PENDING;
    std::thread stopper;
    auto callback = CTestCallback::Create([&](int, BYTE *, const CallbackCall &) -> HRESULT {
        stopper = std::thread([&] { m_filter->Stop(); });
        // Stop takes the filter lock and waits for this frame step until it ends.
        EXPECT_TRUE(WaitUntilLockTaken(*m_pFilter->FilterLock()));
        DeadlockWatch watch("a palette put from the frame step waits for a Stop that waits for it");
        hrPut = m_properties->put_OutputPalette(*refused.Get());
        return VDCALBK_ERR_OK;
    });
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ReceiveHere(FrameOf(Picture(Shape(), 1)));   // delivered or not: the filter is stopping
    stopper.join();

    EXPECT_EQ(hrPut, S_OK);
    EXPECT_EQ(OutputPalette(), PalettePattern(256, 200));   // kept
    EXPECT_EQ(ConnectionPalette(m_output.Get()), Original());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The graph cannot be stopped from inside one of its own frame steps: a palette the filter takes,
// put by a ReceiveProc on the direct path, is a failed reconnection, said and undone.
TEST_F(OutputPaletteGraph, PaletteThatNeedsAReconnectionFailsFromTheFrameStep) {
    ASSERT_EQ(BuildGraph(), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    PaletteVariant acceptable = PaletteOf(Acceptable());
    HRESULT hrPut = E_PENDING;
    auto callback = CTestCallback::Create([&](int, BYTE *, const CallbackCall &) -> HRESULT {
        DeadlockWatch watch("a palette put from the frame step stops the graph from its streaming thread");
        hrPut = m_properties->put_OutputPalette(*acceptable.Get());
        return VDCALBK_ERR_OK;
    });
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    EXPECT_EQ(ReceiveHere(FrameOf(Picture(Shape(), 1))), S_OK);

    EXPECT_EQ(hrPut, S_OK);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The requested change has failed");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(ConnectionPalette(m_output.Get()), Original());
    EXPECT_EQ(ConnectionPalette(SinkPin().Get()), Original());
    EXPECT_EQ(m_graph->State(), State_Running);
    EXPECT_EQ(m_sink->SampleCount(), 1u);
}

// On the posted path the frame step waits for the ReceiveProc on the owner thread: a palette put
// there neither waits for the frame step nor costs the frame its verdict.
TEST_F(OutputPaletteGraph, PalettePutFromAPostedCallbackKeepsTheFrame) {
    ASSERT_EQ(BuildGraph(), S_OK);
    PaletteVariant refused = PaletteOf(PalettePattern(256, 200));
    HRESULT hrPut = E_PENDING;
    auto callback = CTestCallback::Create([&](int, BYTE *, const CallbackCall &) -> HRESULT {
        hrPut = m_properties->put_OutputPalette(*refused.Get());
        return VDCALBK_ERR_OK;
    });
    ASSERT_EQ(Install(CallPath::Posted, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    const std::vector<HRESULT> results = Send(CallPath::Posted, {FrameOf(Picture(Shape(), 1))});

    ASSERT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(hrPut, S_OK);
    EXPECT_EQ(m_sink->SampleCount(), 1u);   // passed on as the callback said
    EXPECT_EQ(ConnectionPalette(m_output.Get()), PalettePattern(256, 200));   // running: kept, silently
    EXPECT_TRUE(m_boxes.Boxes().empty());
    ASSERT_EQ(m_graph->Stop(), S_OK);
}
