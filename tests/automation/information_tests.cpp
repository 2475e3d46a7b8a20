// The IZNXCommon object: every member as one table, unconnected and connected (top-down picture),
// index 1 and the members that mean nothing here; the filter's state and pin names; the object
// answering both IIDs.
#include "tests/filter/callback_graph.h"
#include "tests/support/case_name.h"

#include <functional>

namespace
{
// Put into an output before a call, so that finding it afterwards shows that the member wrote
// nothing. In the table it is therefore the expected value of the members that answer E_NOTIMPL.
constexpr LONG kPoison = 0x5A5A5A5A;

using LongMember = std::function<HRESULT(IZNXCommon *, LONG nPinIndex, LONG *pVal)>;

// One row of the table, run as a test of its own. The same call is made before and after the pins
// are connected; only the expected value differs, the result code is the same both times.
struct MemberCase
{
    const char *name;
    LongMember call;
    HRESULT hr;         // with index 0 (index 1 gives E_INVALIDARG unless E_NOTIMPL)
    LONG unconnected;   // written with index 0
    LONG connected;
};

// A VARIANT_BOOL member read as a LONG; nothing is written when the member writes nothing.
HRESULT BoolMember(HRESULT (STDMETHODCALLTYPE IZNXCommon::*member)(LONG, VARIANT_BOOL *), IZNXCommon *p,
                   LONG n, LONG *v)
{
    // A 16-bit mark that is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an untouched b can
    // be told from either answer.
    constexpr VARIANT_BOOL kUnwritten = 0x5A5A;
    VARIANT_BOOL b = kUnwritten;
    // A null v is passed on as null, so the member's own pointer check is reached. b then keeps
    // its mark and the write through v below is skipped.
    const HRESULT hr = (p->*member)(n, v != nullptr ? &b : nullptr);
    // Widening keeps the sign: VARIANT_TRUE arrives in the LONG as -1, the value the table
    // compares with. If the member wrote nothing, the caller's kPoison stays in place.
    if (b != kUnwritten)
        *v = b;
    return hr;
}

// Fits members whose output is a LONG. Those with a VARIANT_BOOL output go through BoolMember
// instead, because they write only 16 bits.
#define ZNX_MEMBER(member) [](IZNXCommon *p, LONG n, LONG *v) { return p->member(n, v); }

// clang-format off: a table laid out by hand
const MemberCase kMembers[] = {
    {"InWidth", ZNX_MEMBER(get_InWidth), S_OK, -1, 32},
    {"InHeight", ZNX_MEMBER(get_InHeight), S_OK, -1, -16},   // top-down: negative
    {"OutWidth", ZNX_MEMBER(get_OutWidth), S_OK, -1, 32},
    {"OutHeight", ZNX_MEMBER(get_OutHeight), S_OK, -1, -16},
    {"InBits", ZNX_MEMBER(get_InBits), S_OK, -1, 24},
    {"OutBits", ZNX_MEMBER(get_OutBits), S_OK, -1, 24},
    {"InputPinStreamType", ZNX_MEMBER(get_InputPinStreamType), S_OK, 1, 1},
    {"OutputPinStreamType", ZNX_MEMBER(get_OutputPinStreamType), S_OK, 1, 1},
    {"InChannels", ZNX_MEMBER(get_InChannels), E_NOTIMPL, kPoison, kPoison},
    {"OutChannels", ZNX_MEMBER(get_OutChannels), E_NOTIMPL, kPoison, kPoison},
    {"InBitsPerSample", ZNX_MEMBER(get_InBitsPerSample), E_NOTIMPL, kPoison, kPoison},
    {"OutBitsPerSample", ZNX_MEMBER(get_OutBitsPerSample), E_NOTIMPL, kPoison, kPoison},
    {"InSamplesPerSec", ZNX_MEMBER(get_InSamplesPerSec), E_NOTIMPL, kPoison, kPoison},
    {"OutSamplesPerSec", ZNX_MEMBER(get_OutSamplesPerSec), E_NOTIMPL, kPoison, kPoison},
    {"InputAspectRatioX", ZNX_MEMBER(get_InputAspectRatioX), E_NOTIMPL, kPoison, kPoison},
    {"InputAspectRatioY", ZNX_MEMBER(get_InputAspectRatioY), E_NOTIMPL, kPoison, kPoison},
    {"IsZANTInputPinConnected",
     [](IZNXCommon *p, LONG n, LONG *v) {
         return BoolMember(&IZNXCommon::get_IsZANTInputPinConnected, p, n, v);
     },
     S_OK, VARIANT_TRUE, VARIANT_FALSE},   // reversed: -1 while unconnected
    {"IsZANTOutputPinConnected",
     [](IZNXCommon *p, LONG n, LONG *v) {
         return BoolMember(&IZNXCommon::get_IsZANTOutputPinConnected, p, n, v);
     },
     S_OK, VARIANT_TRUE, VARIANT_FALSE},
};
// clang-format on

class Information : public CallbackGraph, public testing::WithParamInterface<MemberCase>
{
protected:
    ComPtr<IZNXCommon> Common()
    {
        ComPtr<IZNXCommon> common;
        // An ASSERT cannot be used in a function that returns a value, so a failure here still
        // returns the pointer, and the caller has to check it before use.
        EXPECT_EQ(m_filter->QueryInterface(IID_IZNXCommon, common.PutVoid()), S_OK);
        return common;
    }
    // Checks one row in one connection state, first with index 0 and then with index 1. For
    // InWidth while connected, index 0 gives S_OK and 32, and index 1 gives E_INVALIDARG and
    // leaves kPoison.
    void ExpectRow(IZNXCommon *pCommon, LONG expected)
    {
        const MemberCase &row = GetParam();
        LONG value = kPoison;
        EXPECT_EQ(row.call(pCommon, 0, &value), row.hr);
        EXPECT_EQ(value, expected);
        // Any index but 0 is refused before anything is written; E_NOTIMPL looks at nothing.
        value = kPoison;
        // The parameter decides the expected code: a member that is not implemented gives the same
        // answer for a bad index as for a good one.
        EXPECT_EQ(row.call(pCommon, 1, &value), row.hr == E_NOTIMPL ? E_NOTIMPL : E_INVALIDARG);
        EXPECT_EQ(value, kPoison);
    }
};
}   // namespace

TEST_P(Information, MemberAnswersUnconnectedAndConnected) {
    // These numbers reappear in the connected column of the table: width 32, height -16 and 24
    // bits. Changing the shape means changing the table.
    const VideoShape shape{.width = 32, .height = -16, .bitCount = 24};
    ASSERT_EQ(AddUnconnected(MakeVideoType(shape)), S_OK);
    ComPtr<IZNXCommon> common = Common();
    ASSERT_TRUE(common);
    {
        SCOPED_TRACE("unconnected");
        // The type is already set up for the source at this point, but no pin is connected, so
        // sizes and bit counts must still read -1.
        ExpectRow(common.Get(), GetParam().unconnected);
    }
    // The same interface pointer is used again after connecting, so the answers have to follow the
    // pins and not the moment the interface was obtained.
    ASSERT_EQ(m_graph->Connect(m_source.Get(), m_filter.Get()), S_OK);
    ASSERT_EQ(m_graph->Connect(m_filter.Get(), m_sink.Get()), S_OK);
    {
        SCOPED_TRACE("connected");
        ExpectRow(common.Get(), GetParam().connected);
    }
    // Only implemented members are held to the null check. The others are left out, as their
    // result is E_NOTIMPL rather than E_POINTER.
    if (GetParam().hr == S_OK)
    {
        EXPECT_EQ(GetParam().call(common.Get(), 0, nullptr), E_POINTER);
    }
}

INSTANTIATE_TEST_SUITE_P(All, Information, testing::ValuesIn(kMembers), CaseName<MemberCase>);

// Connects the input and leaves the output open, which the table does not cover. An answer taken
// from the wrong pin shows up here, since the two sides must differ.
TEST_F(CallbackGraph, InformationFollowsEachPinOnItsOwn) {
    ASSERT_EQ(AddUnconnected(MakeVideoType()), S_OK);
    ASSERT_EQ(m_graph->Connect(m_source.Get(), m_filter.Get()), S_OK);
    ComPtr<IZNXCommon> common;
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNXCommon, common.PutVoid()), S_OK);
    // Starts at 1, which is neither VARIANT_TRUE nor VARIANT_FALSE, so a member that returns S_OK
    // without writing fails the comparison.
    VARIANT_BOOL input = 1, output = 1;
    EXPECT_EQ(common->get_IsZANTInputPinConnected(0, &input), S_OK);
    EXPECT_EQ(common->get_IsZANTOutputPinConnected(0, &output), S_OK);
    // The flags read in reverse: the connected input gives VARIANT_FALSE and the open output
    // VARIANT_TRUE.
    EXPECT_EQ(input, VARIANT_FALSE);
    EXPECT_EQ(output, VARIANT_TRUE);
    LONG width = 0, outWidth = 0;
    EXPECT_EQ(common->get_InWidth(0, &width), S_OK);
    EXPECT_EQ(common->get_OutWidth(0, &outWidth), S_OK);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(outWidth, -1);
}

TEST_F(CallbackGraph, InformationNamesTheFilterItsPinsAndItsState) {
    ASSERT_EQ(Build(), S_OK);
    ComPtr<IZNXCommon> common;
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNXCommon, common.PutVoid()), S_OK);
    ComPtr<IZNXCommon1> old;
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNXCommon1, old.PutVoid()), S_OK);
    // Both IIDs must lead to the same interface pointer, not merely to two that behave alike.
    EXPECT_EQ(static_cast<IZNXCommon1 *>(common.Get()), old.Get());

    BSTR name = nullptr;
    EXPECT_EQ(common->get_FilterName(&name), S_OK);
    // A returned BSTR belongs to the caller by COM rules, so each one is wrapped in a UniqueBstr
    // as it is read.
    EXPECT_STREQ(UniqueBstr(name).Get(), L"ZANT Video Callback Filter (2.0)");
    BSTR pin = nullptr;
    EXPECT_EQ(common->get_InputPinName(0, &pin), S_OK);
    EXPECT_STREQ(UniqueBstr(pin).Get(), L"Input");
    EXPECT_EQ(common->get_OutputPinName(0, &pin), S_OK);
    EXPECT_STREQ(UniqueBstr(pin).Get(), L"Output");
    // A marker address that is only compared, not followed. If it is still there after the call
    // with index 1, the refusal came before any write.
    pin = reinterpret_cast<BSTR>(static_cast<ULONG_PTR>(kPoison));
    EXPECT_EQ(common->get_InputPinName(1, &pin), E_INVALIDARG);
    EXPECT_EQ(pin, reinterpret_cast<BSTR>(static_cast<ULONG_PTR>(kPoison)));
    // Where the member would fault, it answers E_FAIL.
    EXPECT_EQ(common->get_InputPinName(0, nullptr), E_FAIL);
    EXPECT_EQ(common->get_OutputPinName(0, nullptr), E_FAIL);

    LONG count = 0;
    EXPECT_EQ(common->get_InputPinsCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(common->get_OutputPinsCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(common->get_InputPinsCount(nullptr), E_POINTER);
    EXPECT_EQ(common->get_OutputPinsCount(nullptr), E_POINTER);

    // The order matters, as each step starts from the state the one before it left, and the last
    // leaves the graph stopped.
    const std::pair<HRESULT (TestGraph::*)(), LONG> states[] = {{&TestGraph::Pause, State_Paused},
                                                                {&TestGraph::Run, State_Running},
                                                                {&TestGraph::Stop, State_Stopped}};
    for (const auto &[enter, expected] : states)
    {
        ASSERT_EQ((m_graph.get()->*enter)(), S_OK);
        // -1 is no FILTER_STATE value, whereas 0 would equal State_Stopped and hide a missing
        // write in the last step.
        LONG state = -1;
        EXPECT_EQ(common->get_FilterState(&state), S_OK);
        EXPECT_EQ(state, expected);
    }
    EXPECT_EQ(common->get_FilterState(nullptr), E_POINTER);

    // The settings members, and the subtype, mean nothing here and write nothing.
    signed char memory[4] = {};
    // Size and subtype are marked here and compared after the calls, since the E_NOTIMPL result
    // alone would not show that the outputs were left untouched.
    LONG size = kPoison;
    BSTR subtype = reinterpret_cast<BSTR>(static_cast<ULONG_PTR>(kPoison));
    EXPECT_EQ(common->ExportSettings(nullptr), E_NOTIMPL);
    EXPECT_EQ(common->ImportSettings(nullptr), E_NOTIMPL);
    EXPECT_EQ(common->LoadSettings(), E_NOTIMPL);
    EXPECT_EQ(common->CommitSettings(), E_NOTIMPL);
    EXPECT_EQ(common->LoadFromMemory(memory), E_NOTIMPL);
    EXPECT_EQ(common->WriteToMemory(memory, &size), E_NOTIMPL);
    EXPECT_EQ(common->get_InputPinStreamSubType(0, &subtype), E_NOTIMPL);
    EXPECT_EQ(size, kPoison);
    EXPECT_EQ(subtype, reinterpret_cast<BSTR>(static_cast<ULONG_PTR>(kPoison)));
}
