// The connection protocol of the base pins, between the test source and sink without a graph:
// type agreement, refusals that leave both ends unconnected, and the queries on a pin.
#include "tests/baseclasses/test_in_place_filter.h"
#include "tests/support/case_name.h"
#include "harness/push_source.h"
#include "harness/recording_sink.h"
#include "harness/video_type.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <utility>

namespace
{
// Connects a push source and a recording sink directly, pin to pin, and checks the type they agree
// on, the code each refusal returns and the state left at both ends. Tests call Make with options
// that script what either end accepts or proposes, connect from the source's output, and read the
// result from both pins. TearDown stops and disconnects whatever Make created and then expects no
// object to be left alive. The last test stands apart from the fixture, puts the in-place filter
// between the two ends, and does its own cleanup.
class PinConnection : public testing::Test
{
protected:
    void TearDown() override
    {
        // Connected pins hold each other's filters: outside a graph the test undoes the connection.
        if (source)
        {
            // Stopping comes first because a pin refuses Disconnect with VFW_E_NOT_STOPPED while
            // its filter is active. The connection, and the references with it, would then outlive
            // the test.
            source->Stop();
            source->OutputPin()->Disconnect();
        }
        if (sink)
        {
            sink->Stop();
            sink->InputPin()->Disconnect();
        }
        source = nullptr;
        sink = nullptr;
        // The test body's own pointers are gone by now, so an object still counted here is one
        // whose reference was not given back.
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }

    void Make(const PushSourceOptions &sourceOptions = {}, const RecordingSinkOptions &sinkOptions = {})
    {
        // The source is built for mtA and takes no other type unless the options set
        // bAcceptAnyType.
        source = CreatePushSource(mtA, sourceOptions);
        sink = CreateRecordingSink(sinkOptions);
        ASSERT_TRUE(source && sink);
    }

    void ExpectUnconnected(IPin *pPin)
    {
        IPin *pPeer = reinterpret_cast<IPin *>(1);   // poisoned: a failure must clear it
        EXPECT_EQ(pPin->ConnectedTo(&pPeer), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(pPeer, nullptr);
        AM_MEDIA_TYPE mt;
        // The fill makes both pointers non-null, so the checks below pass only if the failing call
        // cleared them. A caller that frees the type after a failure would otherwise free a stray
        // pointer.
        std::memset(&mt, 0xAB, sizeof(mt));
        EXPECT_EQ(pPin->ConnectionMediaType(&mt), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(mt.pbFormat, nullptr);
        EXPECT_EQ(mt.pUnk, nullptr);
    }

    static CMediaType Video(LONG width, WORD bitCount = 24)
    {
        VideoShape shape;
        shape.width = width;
        shape.bitCount = bitCount;
        return MakeVideoType(shape);
    }

    // The two types differ only in width, so telling them apart takes a look into the format
    // block.
    const CMediaType mtA = Video(32);
    const CMediaType mtB = Video(48);
    ComPtr<CPushSource> source;
    ComPtr<CRecordingSink> sink;
};

// Returns an empty type when the pin is not connected, so a comparison with a real type fails in
// the test. The pin's answer is copied deeply before its format block is freed.
CMediaType ConnectionType(IPin *pPin)
{
    AM_MEDIA_TYPE mt{};
    if (FAILED(pPin->ConnectionMediaType(&mt)))
        return CMediaType();
    CMediaType copy(mt);
    FreeMediaType(mt);
    return copy;
}

TEST_F(PinConnection, AgreesOnTheTypeBothEndsAcceptAndRecordsItAtBoth) {
    RecordingSinkOptions sinkOptions;
    sinkOptions.proposals = {mtB, mtA};   // the source takes only mtA
    Make({}, sinkOptions);
    ASSERT_EQ(source->OutputPin()->Connect(sink->InputPin(), nullptr), S_OK);

    EXPECT_TRUE(ConnectionType(source->OutputPin()) == mtA);
    EXPECT_TRUE(ConnectionType(sink->InputPin()) == mtA);
    ComPtr<IPin> peer;
    ASSERT_EQ(source->OutputPin()->ConnectedTo(peer.Put()), S_OK);
    EXPECT_EQ(peer.Get(), sink->InputPin());
    ASSERT_EQ(sink->InputPin()->ConnectedTo(peer.Put()), S_OK);
    EXPECT_EQ(peer.Get(), source->OutputPin());
    // The connection is complete only with an allocator, so the sink must have been told of one.
    EXPECT_TRUE(sink->Allocator());
}

TEST_F(PinConnection, TriesTheReceiversProposalsBeforeItsOwn) {
    PushSourceOptions anyType;
    anyType.bAcceptAnyType = true;
    RecordingSinkOptions sinkOptions;
    // The source would accept its own mtA as well as mtB, so ending up with mtB shows that the
    // receiver's list was tried first.
    sinkOptions.proposals = {mtB};
    Make(anyType, sinkOptions);
    ASSERT_EQ(source->OutputPin()->Connect(sink->InputPin(), nullptr), S_OK);
    EXPECT_TRUE(ConnectionType(sink->InputPin()) == mtB);
}

TEST_F(PinConnection, PartialTypeChoosesAmongTheProposalsThatMatchIt) {
    PushSourceOptions anyType;
    anyType.bAcceptAnyType = true;
    RecordingSinkOptions sinkOptions;
    const CMediaType mt32 = Video(16, 32);
    // Both ends accept mtB and it is listed first, so only the pattern's RGB32 subtype can rule it
    // out. The pattern has no format block, which leaves it partial: it selects among proposals
    // and is not itself the connection type.
    sinkOptions.proposals = {mtB, mt32};
    Make(anyType, sinkOptions);
    CMediaType pattern(&MEDIATYPE_Video);
    pattern.SetSubtype(&MEDIASUBTYPE_RGB32);
    ASSERT_EQ(source->OutputPin()->Connect(sink->InputPin(), &pattern), S_OK);
    EXPECT_TRUE(ConnectionType(sink->InputPin()) == mt32);
}

struct RefusalCase
{
    const char *name;
    HRESULT hrSinkVerdict;   // what the sink answers for every type
    bool bGiveType;          // connect with mtA given, else let the pins agree
    bool bGiveOtherType;     // connect with mtB, which the source refuses
    HRESULT hrExpected;
};

void PrintTo(const RefusalCase &row, std::ostream *os)
{
    *os << row.name;
}

// The same refusal reads differently by how the connection was asked for. With no type given the
// search runs out and answers VFW_E_NO_ACCEPTABLE_TYPES, while a given type answers
// VFW_E_TYPE_NOT_ACCEPTED. E_OUTOFMEMORY comes through unchanged either way.
const RefusalCase kRefusals[] = {
    {"ReceiverRefusesEveryProposal", VFW_E_TYPE_NOT_ACCEPTED, false, false, VFW_E_NO_ACCEPTABLE_TYPES},
    {"ReceiverRefusesTheGivenType", VFW_E_TYPE_NOT_ACCEPTED, true, false, VFW_E_TYPE_NOT_ACCEPTED},
    {"ReceiverAnswersSFalse", S_FALSE, true, false, VFW_E_TYPE_NOT_ACCEPTED},
    // Plain refusals of a full type all read as "type not accepted"; particular failures stay.
    {"ReceiverAnswersEFail", E_FAIL, true, false, VFW_E_TYPE_NOT_ACCEPTED},
    {"ReceiverAnswersEInvalidArg", E_INVALIDARG, true, false, VFW_E_TYPE_NOT_ACCEPTED},
    {"ReceiverAnswersAnotherSuccess", VFW_S_PARTIAL_RENDER, true, false, VFW_E_TYPE_NOT_ACCEPTED},
    {"ReceiverReportsAParticularFailure", E_OUTOFMEMORY, false, false, E_OUTOFMEMORY},
    {"ReceiverReportsAParticularFailureForTheGivenType", E_OUTOFMEMORY, true, false, E_OUTOFMEMORY},
    {"ConnectorRefusesTheGivenType", S_OK, false, true, VFW_E_TYPE_NOT_ACCEPTED},
};

class PinRefusals : public PinConnection, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(PinRefusals, FailAndLeaveBothEndsUnconnected) {
    const RefusalCase &row = GetParam();
    RecordingSinkOptions sinkOptions;
    const HRESULT verdict = row.hrSinkVerdict;
    sinkOptions.accept = [verdict](const CMediaType &) { return verdict; };
    Make({}, sinkOptions);
    // With neither flag set the type is null and the pins search for one themselves. In a row that
    // set both, bGiveType would win.
    const CMediaType *pmt = row.bGiveType ? &mtA : row.bGiveOtherType ? &mtB : nullptr;
    EXPECT_EQ(source->OutputPin()->Connect(sink->InputPin(), pmt), row.hrExpected);
    ExpectUnconnected(source->OutputPin());
    ExpectUnconnected(sink->InputPin());
}

INSTANTIATE_TEST_SUITE_P(All, PinRefusals, testing::ValuesIn(kRefusals), CaseName<RefusalCase>);

// The receiving end answers a connection it is offered with the same codes as a connecting one.
TEST_F(PinConnection, ReceiveConnectionAnswersRefusalsAsTypeNotAccepted) {
    HRESULT verdict = S_OK;
    RecordingSinkOptions sinkOptions;
    // The verdict is captured by reference, so one sink serves all rows as the loop changes it.
    sinkOptions.accept = [&verdict](const CMediaType &) { return verdict; };
    Make({}, sinkOptions);
    const struct
    {
        HRESULT hrVerdict;
        HRESULT hrExpected;
    } rows[] = {{E_FAIL, VFW_E_TYPE_NOT_ACCEPTED},
                {E_INVALIDARG, VFW_E_TYPE_NOT_ACCEPTED},
                {S_FALSE, VFW_E_TYPE_NOT_ACCEPTED},
                {VFW_S_PARTIAL_RENDER, VFW_E_TYPE_NOT_ACCEPTED},
                {VFW_E_TYPE_NOT_ACCEPTED, VFW_E_TYPE_NOT_ACCEPTED},
                {E_OUTOFMEMORY, E_OUTOFMEMORY}};
    for (const auto &row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.hrVerdict);
        verdict = row.hrVerdict;
        // The offer is made to the receiving pin directly, so the source's own Connect takes no
        // part. Each row ends in a refusal, which leaves the pin free for the next row without a
        // Disconnect.
        EXPECT_EQ(sink->InputPin()->ReceiveConnection(source->OutputPin(), &mtA), row.hrExpected);
        ExpectUnconnected(sink->InputPin());
    }
}

TEST_F(PinConnection, FailedCompletionUndoesTheReceiversEndToo) {
    RecordingSinkOptions refusing;
    // Both ends accept the type here, and the failure comes only when the sink is told of the
    // allocator. By then the receiver has recorded the connection, so the connecting pin has to
    // undo that end too, drop its allocator and return the sink's code unchanged.
    refusing.hrNotifyAllocator = E_ACCESSDENIED;
    Make({}, refusing);
    EXPECT_EQ(source->OutputPin()->Connect(sink->InputPin(), &mtA), E_ACCESSDENIED);
    ExpectUnconnected(source->OutputPin());
    ExpectUnconnected(sink->InputPin());
    EXPECT_FALSE(source->Allocator());
}

TEST_F(PinConnection, PinsOfTheSameDirectionDoNotConnect) {
    Make();
    auto otherSink = CreateRecordingSink();
    auto otherSource = CreatePushSource(mtA);
    EXPECT_EQ(sink->InputPin()->Connect(otherSink->InputPin(), &mtA), VFW_E_INVALID_DIRECTION);
    EXPECT_EQ(source->OutputPin()->Connect(otherSource->OutputPin(), &mtA), VFW_E_INVALID_DIRECTION);
    ExpectUnconnected(sink->InputPin());
    ExpectUnconnected(otherSource->OutputPin());
}

TEST_F(PinConnection, ConnectedPinsRefuseSecondConnectionsAndDisconnectOnce) {
    Make();
    auto otherSink = CreateRecordingSink();
    ASSERT_EQ(source->OutputPin()->Connect(sink->InputPin(), &mtA), S_OK);
    EXPECT_EQ(source->OutputPin()->Connect(otherSink->InputPin(), &mtA), VFW_E_ALREADY_CONNECTED);
    // A connected input refuses even its present peer, so a repeated offer is not taken as a
    // success.
    EXPECT_EQ(sink->InputPin()->ReceiveConnection(source->OutputPin(), &mtA), VFW_E_ALREADY_CONNECTED);
    ExpectUnconnected(otherSink->InputPin());

    // Disconnect undoes only the end it is called on: a second call there answers S_FALSE, while
    // the sink's end is still connected and answers S_OK to its own first call.
    EXPECT_EQ(source->OutputPin()->Disconnect(), S_OK);
    EXPECT_EQ(source->OutputPin()->Disconnect(), S_FALSE);
    EXPECT_EQ(sink->InputPin()->Disconnect(), S_OK);
    ExpectUnconnected(source->OutputPin());
    ExpectUnconnected(sink->InputPin());
    EXPECT_FALSE(source->Allocator());
    EXPECT_FALSE(sink->Allocator());
}

TEST_F(PinConnection, ConnectionsChangeOnlyWhileStopped) {
    Make();
    ASSERT_EQ(source->Pause(), S_OK);
    // One active end is enough for a refusal: the source is paused while the sink is still
    // stopped.
    EXPECT_EQ(source->OutputPin()->Connect(sink->InputPin(), &mtA), VFW_E_NOT_STOPPED);
    ASSERT_EQ(source->Stop(), S_OK);
    ASSERT_EQ(source->OutputPin()->Connect(sink->InputPin(), &mtA), S_OK);
    // The sink is paused before the source, so that it is ready to receive by the time the source
    // can deliver.
    ASSERT_EQ(sink->Pause(), S_OK);
    ASSERT_EQ(source->Pause(), S_OK);
    EXPECT_EQ(source->OutputPin()->Disconnect(), VFW_E_NOT_STOPPED);
    EXPECT_EQ(sink->InputPin()->Disconnect(), VFW_E_NOT_STOPPED);
    ASSERT_EQ(source->Stop(), S_OK);
    ASSERT_EQ(sink->Stop(), S_OK);
    EXPECT_EQ(source->OutputPin()->Disconnect(), S_OK);
    EXPECT_EQ(sink->InputPin()->Disconnect(), S_OK);
}

TEST_F(PinConnection, QueryAcceptAnswersYesOrNoOnly) {
    RecordingSinkOptions sinkOptions;
    const CMediaType accepted = mtA;
    // The refusal is a failure code on purpose: QueryAccept has to turn it into S_FALSE and not
    // hand it on.
    sinkOptions.accept = [accepted](const CMediaType &mt) { return mt == accepted ? S_OK : E_FAIL; };
    Make({}, sinkOptions);
    EXPECT_EQ(sink->InputPin()->QueryAccept(&mtA), S_OK);
    EXPECT_EQ(sink->InputPin()->QueryAccept(&mtB), S_FALSE);
    EXPECT_EQ(sink->InputPin()->QueryAccept(nullptr), E_POINTER);
}

TEST_F(PinConnection, QueriesDescribeThePinAndItsFilter) {
    Make();
    PIN_INFO info{};
    ASSERT_EQ(source->OutputPin()->QueryPinInfo(&info), S_OK);
    ComPtr<IBaseFilter> owner;
    // QueryPinInfo returns the filter with a reference added. Attach takes that reference over
    // without adding another, and losing it would leave the filter alive at TearDown's count.
    owner.Attach(info.pFilter);
    EXPECT_EQ(owner.Get(), static_cast<IBaseFilter *>(source.Get()));
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    EXPECT_STREQ(info.achName, L"Out");
    LPWSTR pId = nullptr;
    ASSERT_EQ(sink->InputPin()->QueryId(&pId), S_OK);
    // QueryId allocates the string with the COM task allocator, and the caller has to free it.
    CoTaskMemPtr<WCHAR> id(pId);
    EXPECT_STREQ(id.get(), L"In");
    // Starts as the opposite direction, so a call that wrote nothing would fail the check below.
    PIN_DIRECTION dir = PINDIR_OUTPUT;
    EXPECT_EQ(sink->InputPin()->QueryDirection(&dir), S_OK);
    EXPECT_EQ(dir, PINDIR_INPUT);
    EXPECT_EQ(sink->InputPin()->QueryPinInfo(nullptr), E_POINTER);
    EXPECT_EQ(sink->InputPin()->QueryId(nullptr), E_POINTER);
    EXPECT_EQ(sink->InputPin()->ConnectedTo(nullptr), E_POINTER);
    EXPECT_EQ(sink->InputPin()->ConnectionMediaType(nullptr), E_POINTER);
    EXPECT_EQ(source->OutputPin()->Connect(nullptr, nullptr), E_POINTER);
}

TEST_F(PinConnection, AReferenceOnAPinKeepsItsFilterAlive) {
    Make();
    ComPtr<IPin> pin(source->OutputPin());
    // TearDown skips a null source, so this test's local pointers must release the filter. They do
    // so when the body ends, before the objects are counted.
    source = nullptr;   // the pin's reference is now the filter's last
    EXPECT_GT(CBaseObject::ObjectsActive(), 0);
    PIN_INFO info{};
    ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
    ComPtr<IBaseFilter> owner;
    owner.Attach(info.pFilter);
    FILTER_STATE state = State_Running;
    EXPECT_EQ(owner->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    // An output pin does not receive samples, so it has no IMemInputPin. It does offer
    // IQualityControl, through which quality messages come from downstream.
    ComPtr<IMemInputPin> notAnInput;
    EXPECT_EQ(pin->QueryInterface(IID_IMemInputPin, notAnInput.PutVoid()), E_NOINTERFACE);
    ComPtr<IQualityControl> quality;
    EXPECT_EQ(pin->QueryInterface(IID_IQualityControl, quality.PutVoid()), S_OK);
}

// The in-place input asks downstream about a type through a reference it holds for the call: the
// output may be disconnected meanwhile (here by the downstream pin's own answer, as another thread
// may), which lets go of the downstream filter's last other reference.
TEST(InPlaceQueryAccept, HoldsTheDownstreamPinWhileAskingIt) {
    const CMediaType mt = MakeVideoType();
    ComPtr<CPushSource> source = CreatePushSource(mt);
    ComPtr<CTestInPlaceFilter> filter = CreateTestInPlaceFilter();
    ASSERT_TRUE(source && filter);
    IPin *pFilterIn = filter->GetPin(0);
    IPin *pFilterOut = filter->GetPin(1);
    bool bArmed = false;
    LONG cBefore = 0;
    LONG cAfterDisconnect = 0;
    RecordingSinkOptions options;
    options.accept = [&](const CMediaType &) {
        // The sink is also asked for its verdict while the pins connect, so the callback does
        // nothing until it is armed. The exchange disarms it before Disconnect, so it acts only
        // once.
        if (std::exchange(bArmed, false))
        {
            cBefore = CBaseObject::ObjectsActive();
            pFilterOut->Disconnect();
            cAfterDisconnect = CBaseObject::ObjectsActive();
        }
        return S_OK;
    };
    ComPtr<CRecordingSink> sink = CreateRecordingSink(options);
    ASSERT_TRUE(sink);
    ASSERT_EQ(source->OutputPin()->Connect(pFilterIn, &mt), S_OK);
    ASSERT_EQ(pFilterOut->Connect(sink->InputPin(), &mt), S_OK);
    sink = nullptr;   // the output's references keep it

    bArmed = true;
    EXPECT_EQ(pFilterIn->QueryAccept(&mt), S_OK);
    // Proves that the question reached the sink. Had the callback not run, both counts would still
    // be 0 and the equality below would hold for nothing.
    EXPECT_FALSE(bArmed);
    EXPECT_EQ(cAfterDisconnect, cBefore);   // still there while it answered
    EXPECT_LT(CBaseObject::ObjectsActive(), cBefore);   // and gone once the call let go

    // The connection to the sink is already undone, which leaves the one between source and
    // filter. Both its ends must go before the pointers are cleared, or the two filters would keep
    // each other alive.
    source->OutputPin()->Disconnect();
    pFilterIn->Disconnect();
    source = nullptr;
    filter = nullptr;
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}
}   // namespace
