// The built module when its own calls fail as they do under memory pressure: the information and
// palette members, the connection and the palette change, each with the module's allocations made
// to fail one at a time on the calling thread, and the filter's creation without its semaphore.
// Each case checks the answer, that frames pass with the right type once the failure is gone, and
// that the module can be unloaded at the end.
#include "tests/automation/module_call_failure.h"
#include "tests/automation/palette_variant.h"
#include "tests/filter/module_graph.h"
#include "tests/server/message_box_recorder.h"
#include "tests/support/case_name.h"
#include "zntcallback.h"

namespace
{
// Bounds a sweep: no single step of the filter comes near this many calls.
constexpr LONG kMaxCalls = 400;

// 8 bits, 16 colours in use and room for 256, so a palette change has somewhere to go.
VideoShape Shape()
{
    return VideoShape{
        .width = 24, .height = -6, .bitCount = 8, .clrUsed = 16, .trailingBytes = 240 * 4, .paletteSeed = 5};
}
// The input's palette as the connection carries it, and one the filter takes (the entries in use
// as the input has them, the rest new).
std::vector<BYTE> Original()
{
    return Concat(SourcePalette(16, 5), std::vector<BYTE>(960, 0));
}
std::vector<BYTE> Acceptable()
{
    return Concat(SourcePalette(16, 5), PalettePattern(240, 77));
}

class ModuleShortage : public ModuleGraph
{
protected:
    void TearDown() override
    {
        if (m_properties)
        {
            EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
        }
        m_information = nullptr;
        m_callback = nullptr;
        ModuleGraph::TearDown();
    }

    // Source -> the module's filter -> recording sink in Wine's graph, unconnected, and a callback
    // on an owner thread of its own.
    void AddFilters()
    {
        ASSERT_EQ(AddUnconnected(MakeVideoType(Shape())), S_OK);
        ASSERT_EQ(m_filter->QueryInterface(IID_IZNXCommon, m_information.PutVoid()), S_OK);
        m_callback = CTestCallback::Create();
        ASSERT_EQ(Install(CallPath::Posted, m_callback.Get()), S_OK);
    }
    HRESULT ConnectAll()
    {
        RETURN_IF_FAILED(m_graph->Connect(m_source.Get(), m_filter.Get()));
        return m_graph->Connect(m_filter.Get(), m_sink.Get());
    }
    void DisconnectAll()
    {
        for (IPin *pPin : {m_input.Get(), m_output.Get(), m_source->OutputPin(), m_sink->InputPin()})
            m_graph->Builder()->Disconnect(pPin);
    }
    void Build()
    {
        AddFilters();
        ASSERT_EQ(ConnectAll(), S_OK);
    }

    bool Connected(IPin *pPin)
    {
        ComPtr<IPin> peer;
        return pPin->ConnectedTo(peer.Put()) == S_OK && peer;
    }
    HRESULT PutPalette(const std::vector<BYTE> &bytes)
    {
        PaletteVariant palette(1024);
        palette.Write(bytes);
        return m_properties->put_OutputPalette(*palette.Get());
    }

    // Runs the graph and sends one frame: it reaches the callback with the picture's size and the
    // sink with the type the output pin and the sink agreed on. Leaves the graph stopped.
    void ExpectFrameThrough()
    {
        ASSERT_TRUE(Connected(m_output.Get()));
        const std::vector<BYTE> outputPalette = ConnectionPalette(m_output.Get());
        EXPECT_EQ(ConnectionPalette(m_sink->InputPin()), outputPalette);
        const int cCalls = m_callback->CallCount();
        const size_t cSamples = m_sink->SampleCount();
        const size_t cResults = m_source->DeliverResults().size();
        ASSERT_EQ(m_graph->Run(), S_OK);
        m_source->Push(PushFrame::Filled(VideoImageBytes(Shape()), 7));
        ASSERT_TRUE(m_source->WaitUntilIdle());
        const std::vector<HRESULT> results = m_source->DeliverResults();
        ASSERT_EQ(results.size(), cResults + 1);
        EXPECT_EQ(results.back(), S_OK);
        ASSERT_TRUE(m_sink->WaitForSamples(cSamples + 1));
        ASSERT_EQ(m_callback->CallCount(), cCalls + 1);
        const CTestCallback::Args args = m_callback->LastArgs();
        EXPECT_EQ(args[1], 24);   // width
        EXPECT_EQ(args[2], 6);    // |height|
        EXPECT_EQ(args[3], 8);    // bits
        EXPECT_EQ(ConnectionPalette(m_output.Get()), outputPalette);
        ASSERT_EQ(m_graph->Stop(), S_OK);
    }

    ComPtr<IZNXCommon> m_information;
    ComPtr<CTestCallback> m_callback;
};
}   // namespace

// With every CoTaskMemAlloc of the module failing, what a connection fixed still reads as it is: a
// connected pin never reads as unconnected (-1), by name or by dispatch, and the input palette is
// the input's.
TEST_F(ModuleShortage, ConnectionInformationAndInputPaletteAreReadWithoutAllocating) {
    Build();
    DISPID dispidInWidth = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"InWidth")};
    ASSERT_EQ(m_information->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispidInWidth), S_OK);
    const struct
    {
        const char *name;
        HRESULT (STDMETHODCALLTYPE IZNXCommon::*get)(LONG, LONG *);
        LONG expected;
    } members[] = {
        {"InWidth", &IZNXCommon::get_InWidth, 24},     {"InHeight", &IZNXCommon::get_InHeight, -6},
        {"InBits", &IZNXCommon::get_InBits, 8},        {"OutWidth", &IZNXCommon::get_OutWidth, 24},
        {"OutHeight", &IZNXCommon::get_OutHeight, -6}, {"OutBits", &IZNXCommon::get_OutBits, 8},
    };
    PaletteVariant input(1024, 0xCC);
    HRESULT hrInvoke = E_UNEXPECTED, hrPalette = E_UNEXPECTED;
    VARIANT_BOOL inputUnconnected = VARIANT_TRUE, outputUnconnected = VARIANT_TRUE;
    UniqueVariant byDispatch;
    LONG values[std::size(members)] = {};
    HRESULT results[std::size(members)] = {};
    {
        ModuleCallFailure failure(m_module.Handle(), ModuleCall::CoTaskMemAlloc, 0);
        ASSERT_TRUE(failure.Applied());
        for (size_t i = 0; i < std::size(members); ++i)
            results[i] = (m_information.Get()->*members[i].get)(0, &values[i]);
        VARIANT index{};
        V_VT(&index) = VT_I4;
        V_I4(&index) = 0;
        DISPPARAMS params{&index, nullptr, 1, 0};
        hrInvoke = m_information->Invoke(dispidInWidth, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                         &params, byDispatch.Put(), nullptr, nullptr);
        m_information->get_IsZANTInputPinConnected(0, &inputUnconnected);
        m_information->get_IsZANTOutputPinConnected(0, &outputUnconnected);
        hrPalette = m_properties->get_InputPalette(input.Get());
    }
    for (size_t i = 0; i < std::size(members); ++i)
    {
        SCOPED_TRACE(members[i].name);
        EXPECT_EQ(results[i], S_OK);
        EXPECT_EQ(values[i], members[i].expected);
    }
    EXPECT_EQ(hrInvoke, S_OK);
    EXPECT_EQ(V_VT(byDispatch.Get()), VT_I4);
    EXPECT_EQ(V_I4(byDispatch.Get()), 24);
    EXPECT_EQ(inputUnconnected, VARIANT_FALSE);
    EXPECT_EQ(outputUnconnected, VARIANT_FALSE);
    EXPECT_EQ(hrPalette, S_OK);
    EXPECT_EQ(input.Read(), Concat(SourcePalette(16, 5), std::vector<BYTE>(960, 0xCC)));
    ExpectFrameThrough();
}

// A connection the filter cannot record fails as a whole: never a connected pin that reads as
// unconnected. Once the failure is gone the same filters connect and stream.
TEST_F(ModuleShortage, ConnectionFailsOrReadsAsConnected) {
    AddFilters();
    for (LONG nth = 1;; ++nth)
    {
        SCOPED_TRACE(testing::Message() << "CoTaskMemAlloc call " << nth << " fails");
        HRESULT hr = E_UNEXPECTED;
        bool bFailed = false;
        {
            ModuleCallFailure failure(m_module.Handle(), ModuleCall::CoTaskMemAlloc, nth);
            ASSERT_TRUE(failure.Applied());
            hr = ConnectAll();
            bFailed = failure.Failed();
        }
        EXPECT_TRUE(SUCCEEDED(hr) || bFailed);
        for (const auto &[pPin, direction] : {std::pair{m_input.Get(), "input"}, {m_output.Get(), "output"}})
        {
            SCOPED_TRACE(direction);
            const bool bConnected = Connected(pPin);
            VARIANT_BOOL unconnected = VARIANT_FALSE;
            LONG width = 0;
            if (pPin == m_input.Get())
            {
                ASSERT_EQ(m_information->get_IsZANTInputPinConnected(0, &unconnected), S_OK);
                ASSERT_EQ(m_information->get_InWidth(0, &width), S_OK);
            }
            else
            {
                ASSERT_EQ(m_information->get_IsZANTOutputPinConnected(0, &unconnected), S_OK);
                ASSERT_EQ(m_information->get_OutWidth(0, &width), S_OK);
            }
            EXPECT_EQ(unconnected, bConnected ? VARIANT_FALSE : VARIANT_TRUE);
            EXPECT_EQ(width, bConnected ? 24 : -1);
        }
        // What did connect is taken apart; connected again without the failure, it streams.
        if (FAILED(hr))
        {
            DisconnectAll();
            ASSERT_EQ(ConnectAll(), S_OK);
        }
        ExpectFrameThrough();
        if (!bFailed)
            break;
        ASSERT_LT(nth, kMaxCalls);
        DisconnectAll();
    }
}

namespace
{
struct PaletteShortageCase
{
    const char *name;
    ModuleCall call;
    HRESULT (TestGraph::*enter)();
};
const PaletteShortageCase kPaletteShortages[] = {
    {"StoppedCoTaskMemAlloc", ModuleCall::CoTaskMemAlloc, &TestGraph::Stop},
    {"PausedCoTaskMemAlloc", ModuleCall::CoTaskMemAlloc, &TestGraph::Pause},
    {"RunningCoTaskMemAlloc", ModuleCall::CoTaskMemAlloc, &TestGraph::Run},
    // Only stopped: stopping a graph, Wine's graph walks the filters' pins without looking at what
    // EnumPins answered, and faults on the enumerator the module could not make.
    {"StoppedMalloc", ModuleCall::Malloc, &TestGraph::Stop},
};

class PaletteUnderShortage : public ModuleShortage, public testing::WithParamInterface<PaletteShortageCase>
{
};
}   // namespace

// A palette change whose copies or table cannot be made is a failed change: said as one, with the
// output's type put back, in every state. Never a change that is silently not made, and never an
// output type that a passing failure leaves broken: the next frame passes with the type the output
// pin and the sink agree on.
TEST_P(PaletteUnderShortage, IsMadeOrSaidAndUndone) {
    Build();
    for (LONG nth = 1;; ++nth)
    {
        SCOPED_TRACE(testing::Message() << ModuleCallName(GetParam().call) << " call " << nth << " fails");
        // Each round starts from the input's own palette, applied without a failure.
        {
            MessageBoxRecorder quiet;
            ASSERT_EQ(PutPalette(Original()), S_OK);
            ASSERT_TRUE(quiet.Boxes().empty());
        }
        ASSERT_EQ(ConnectionPalette(m_output.Get()), Original());
        ASSERT_EQ((m_graph.get()->*GetParam().enter)(), S_OK);
        MessageBoxRecorder boxes;
        HRESULT hr = E_UNEXPECTED;
        bool bFailed = false;
        {
            ModuleCallFailure failure(m_module.Handle(), GetParam().call, nth);
            ASSERT_TRUE(failure.Applied());
            hr = PutPalette(Acceptable());
            bFailed = failure.Failed();
        }
        EXPECT_EQ(hr, S_OK);
        ASSERT_LE(boxes.Boxes().size(), 1u);
        if (boxes.Boxes().empty())
        {
            // Made: the output and the sink carry the new palette.
            EXPECT_EQ(ConnectionPalette(m_output.Get()), Acceptable());
            EXPECT_EQ(ConnectionPalette(m_sink->InputPin()), Acceptable());
        }
        else
        {
            // "The requested change has failed". Its text is not read back: Wine fills a task-modal
            // box's text and buttons only after the recorder has seen it.
            EXPECT_TRUE(bFailed);
            EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
            EXPECT_EQ(ConnectionPalette(m_output.Get()), Original());
        }
        // The entries are kept either way.
        PaletteVariant stored(1024);
        ASSERT_EQ(m_properties->get_OutputPalette(stored.Get()), S_OK);
        EXPECT_EQ(stored.Read(), Acceptable());
        ExpectFrameThrough();
        if (!bFailed)
            break;
        ASSERT_LT(nth, kMaxCalls);
    }
}

INSTANTIATE_TEST_SUITE_P(All, PaletteUnderShortage, testing::ValuesIn(kPaletteShortages),
                         CaseName<PaletteShortageCase>);

// Without the semaphore that keeps palette changes one at a time the filter would drop every
// change unsaid: its creation fails instead, leaving nothing behind. Once the failure is gone the
// filter is made and takes a change.
TEST_F(ModuleShortage, FilterWithoutItsPaletteTurnIsNotMade) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(m_module.GetClassObject(CLSID_ZNTCallback, IID_IClassFactory, factory.PutVoid()), S_OK);
    ComPtr<IBaseFilter> filter;
    HRESULT hr = S_OK;
    {
        ModuleCallFailure failure(m_module.Handle(), ModuleCall::CreateSemaphoreA, 0);
        ASSERT_TRUE(failure.Applied());
        hr = factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid());
        EXPECT_TRUE(failure.Failed());
    }
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_FALSE(filter);
    factory = nullptr;
    EXPECT_EQ(CanUnloadOnceSettled(), S_OK);

    Build();
    MessageBoxRecorder boxes;
    ASSERT_EQ(PutPalette(Acceptable()), S_OK);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(ConnectionPalette(m_sink->InputPin()), Acceptable());
    ExpectFrameThrough();
}
