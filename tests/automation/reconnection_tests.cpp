// The downstream reconnection: the chain recorded depth first in Wine's real graph (no peer, a
// straight chain, a branch), every connection broken and made again (the first with the new type),
// the graph's state around it, and hostile graphs and enumerators that must not overrun or hang it.
#include "automation/downstream_reconnection.h"
#include "harness/callback_filter.h"
#include "harness/push_source.h"
#include "harness/recording_sink.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"
#include "tests/automation/fake_chain.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <memory>
#include <vector>

namespace
{
// The peer comes with a reference, which the local pointer gives back on return, so the check
// leaves the counts as they were.
bool IsConnected(IPin *pPin)
{
    ComPtr<IPin> peer;
    return pPin->ConnectedTo(peer.Put()) == S_OK;
}

// A failed call is recorded but does not end the test, so callers first assert that the pin is
// connected.
CMediaType ConnectionType(IPin *pPin)
{
    CMediaType mt;
    EXPECT_EQ(pPin->ConnectionMediaType(&mt), S_OK);
    return mt;
}

// Both pointers are borrowed. The tests fill them from temporaries such as In(a.Get()), which live
// until the whole ExpectRecords statement ends, so the records must not be kept beyond that call.
struct ExpectedRecord
{
    IPin *pFromPin;
    IPin *pToPin;
};

void ExpectRecords(const CConnectionTable &table, const std::vector<ExpectedRecord> &expected)
{
    // A wrong count leaves this helper before the loop can index past the table; the calling test
    // itself goes on.
    ASSERT_EQ(table.Count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "record " << i);
        EXPECT_EQ(table[i].pFromPin, expected[i].pFromPin);
        EXPECT_EQ(table[i].pToPin, expected[i].pToPin);
        // The caller's pin carries no reference of the table's; every other pointer carries one.
        EXPECT_EQ(table[i].cFromPin, i == 0 ? 0 : 1);
        EXPECT_EQ(table[i].cToPin, 1);
        EXPECT_EQ(table[i].cToFilter, 1);
        // The from filter is counted in the first record only. In a later record it is the to
        // filter of an earlier one, as A is in records 0 and 1 of the straight chain.
        EXPECT_EQ(table[i].cFromFilter, i == 0 ? 1 : 0);
    }
}

// Source -> callback filter -> whatever a test hangs below the callback filter's output.
class DownstreamChain : public testing::Test
{
protected:
    // A failed assertion here skips the test body, but TearDown still runs. The output pin is left
    // unconnected for each test to build on.
    void SetUp() override
    {
        m_graph = std::make_unique<TestGraph>();
        ASSERT_EQ(m_graph->Created(), S_OK);
        m_source = CreatePushSource(MakeVideoType(m_shape));
        m_filter = AddCallbackFilter(L"Callback");
        ASSERT_TRUE(m_source && m_filter);
        ASSERT_EQ(m_graph->Add(m_source.Get(), L"Source"), S_OK);
        ASSERT_EQ(m_graph->Connect(m_source.Get(), m_filter.Get()), S_OK);
        ASSERT_EQ(m_filter->FindPin(L"Out", m_output.Put()), S_OK);
    }
    // Everything is released by hand because the members would otherwise live until the fixture is
    // destroyed, after the object count has been read. An object leaked by a test, or a reference
    // kept by the code under test, shows up in that count.
    void TearDown() override
    {
        m_output = nullptr;
        m_graph.reset();
        m_filter = nullptr;
        m_source = nullptr;
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }

    ComPtr<IBaseFilter> AddCallbackFilter(LPCWSTR pName)
    {
        ComPtr<IBaseFilter> filter = CreateCallbackFilter();
        // A function that returns a value cannot use the ASSERT macros, so a failure is only noted
        // here; SetUp asserts its own filter again.
        EXPECT_TRUE(filter);
        EXPECT_EQ(m_graph->Add(filter.Get(), pName), S_OK);
        return filter;
    }
    ComPtr<IBaseFilter> AddSink(LPCWSTR pName)
    {
        ComPtr<CRecordingSink> sink = CreateRecordingSink();
        EXPECT_TRUE(sink);
        EXPECT_EQ(m_graph->Add(sink.Get(), pName), S_OK);
        // Handed back as a plain filter so that a test can treat sinks and callback filters alike,
        // as the loop over a, b and c does.
        return ComPtr<IBaseFilter>(sink.Get());
    }
    // With false the search also gives a pin that is already connected: the tests ask for the same
    // pin before and after its connection.
    static ComPtr<IPin> In(IBaseFilter *pFilter) { return FindPinOf(pFilter, PINDIR_INPUT, false); }
    static ComPtr<IPin> Out(IBaseFilter *pFilter) { return FindPinOf(pFilter, PINDIR_OUTPUT, false); }

    // The source and the types handed to the rebuild come from this one shape, so the filters meet
    // the same format again.
    const VideoShape m_shape{};
    std::unique_ptr<TestGraph> m_graph;
    ComPtr<CPushSource> m_source;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IPin> m_output;
};
}   // namespace

TEST_F(DownstreamChain, UnconnectedPinGivesOneRecordWithoutPeerAndTouchesNothing) {
    CConnectionTable table;
    ASSERT_EQ(table.Collect(m_output.Get()), S_OK);
    ASSERT_EQ(table.Count(), 1u);
    // Without a peer even the from pin stays null, although a pin was passed in; the record exists
    // but names nothing to break or connect.
    EXPECT_EQ(table[0].pFromPin, nullptr);
    EXPECT_EQ(table[0].pFromFilter, nullptr);
    EXPECT_EQ(table[0].pToPin, nullptr);
    EXPECT_EQ(table[0].cFromFilter, 0);

    // Still stopped for it and running again afterwards.
    ASSERT_EQ(m_graph->Run(), S_OK);
    const CMediaType mt = MakeVideoType(m_shape);
    EXPECT_EQ(RebuildDownstreamChain(m_graph->Builder(), m_output.Get(), &mt), S_OK);
    EXPECT_EQ(m_graph->State(), State_Running);
    EXPECT_FALSE(IsConnected(m_output.Get()));
}

TEST_F(DownstreamChain, StraightChainIsRecordedInOrderAndRebuiltWithTheNewTypeFirst) {
    ComPtr<IBaseFilter> a = AddCallbackFilter(L"A");
    ComPtr<IBaseFilter> b = AddCallbackFilter(L"B");
    ComPtr<IBaseFilter> c = AddSink(L"C");
    ASSERT_EQ(m_graph->Connect(m_filter.Get(), a.Get()), S_OK);
    ASSERT_EQ(m_graph->Connect(a.Get(), b.Get()), S_OK);
    ASSERT_EQ(m_graph->Connect(b.Get(), c.Get()), S_OK);
    {
        // The block drops the table's references to the pins and filters before the rebuild works
        // on the same chain.
        CConnectionTable table;
        ASSERT_EQ(table.Collect(m_output.Get()), S_OK);
        ExpectRecords(table, {{m_output.Get(), In(a.Get()).Get()},
                              {Out(a.Get()).Get(), In(b.Get()).Get()},
                              {Out(b.Get()).Get(), In(c.Get()).Get()}});
        EXPECT_EQ(table[0].pFromFilter, m_filter.Get());
        EXPECT_EQ(table[1].pToFilter, b.Get());
    }

    // A sample size no connection check compares marks the type each connection was made with.
    CMediaType mt = MakeVideoType(m_shape);
    const ULONG negotiated = mt.lSampleSize;
    mt.lSampleSize += 7;
    EXPECT_EQ(RebuildDownstreamChain(m_graph->Builder(), m_output.Get(), &mt), S_OK);
    // Asserted before the types are read, since an unconnected pin has no connection type to
    // compare.
    for (IBaseFilter *pFilter : {a.Get(), b.Get(), c.Get()})
        ASSERT_TRUE(IsConnected(In(pFilter).Get()));
    // The added 7 must appear at A only. B and C showing the negotiated size again proves that the
    // given type serves the first connection and the later ones are negotiated afresh.
    EXPECT_EQ(ConnectionType(In(a.Get()).Get()).lSampleSize, negotiated + 7);
    EXPECT_EQ(ConnectionType(In(b.Get()).Get()).lSampleSize, negotiated);
    EXPECT_EQ(ConnectionType(In(c.Get()).Get()).lSampleSize, negotiated);
    EXPECT_EQ(m_graph->State(), State_Stopped);
}

TEST_F(DownstreamChain, BranchIsRecordedFirstBranchFirst) {
    ComPtr<IBaseFilter> tee;
    ASSERT_EQ(CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, tee.PutVoid()),
              S_OK);
    ASSERT_EQ(m_graph->Add(tee.Get(), L"Tee"), S_OK);
    ComPtr<IBaseFilter> middle = AddCallbackFilter(L"Middle");
    ComPtr<IBaseFilter> first = AddSink(L"First");
    ComPtr<IBaseFilter> second = AddSink(L"Second");
    ASSERT_EQ(m_graph->Connect(m_filter.Get(), tee.Get()), S_OK);
    const ComPtr<IPin> teeFirst = FindPinOf(tee.Get(), PINDIR_OUTPUT);
    ASSERT_EQ(m_graph->ConnectPins(teeFirst.Get(), In(middle.Get()).Get()), S_OK);
    // Searched for only after the tee's first output is connected, so that this search gives the
    // other pin; done earlier, both searches could give the same one.
    const ComPtr<IPin> teeSecond = FindPinOf(tee.Get(), PINDIR_OUTPUT);
    ASSERT_TRUE(teeSecond);
    ASSERT_EQ(m_graph->Connect(middle.Get(), first.Get()), S_OK);
    ASSERT_EQ(m_graph->ConnectPins(teeSecond.Get(), In(second.Get()).Get()), S_OK);

    CConnectionTable table;
    ASSERT_EQ(table.Collect(m_output.Get()), S_OK);
    // Depth first means that First, behind Middle, is record 2 and the tee's second pin comes last
    // as record 3. A walk by levels would swap these two.
    ExpectRecords(table, {{m_output.Get(), In(tee.Get()).Get()},
                          {teeFirst.Get(), In(middle.Get()).Get()},
                          {Out(middle.Get()).Get(), In(first.Get()).Get()},
                          {teeSecond.Get(), In(second.Get()).Get()}});
}

TEST_F(DownstreamChain, RunningGraphRunsAgainAndPausedGraphStaysStopped) {
    ComPtr<IBaseFilter> sink = AddSink(L"Sink");
    ASSERT_EQ(m_graph->Connect(m_filter.Get(), sink.Get()), S_OK);
    const CMediaType mt = MakeVideoType(m_shape);
    const struct
    {
        const char *name;
        HRESULT (TestGraph::*enter)();
        // The state expected after the rebuild, not the one entered: only a graph found running is
        // started again, so a paused one ends stopped.
        FILTER_STATE after;
    } cases[] = {
        {"Running", &TestGraph::Run, State_Running},
        {"Paused", &TestGraph::Pause, State_Stopped},
        {"Stopped", &TestGraph::Stop, State_Stopped},
    };
    for (const auto &row : cases)
    {
        SCOPED_TRACE(row.name);
        ASSERT_EQ((m_graph.get()->*row.enter)(), S_OK);
        EXPECT_EQ(RebuildDownstreamChain(m_graph->Builder(), m_output.Get(), &mt), S_OK);
        EXPECT_EQ(m_graph->State(), row.after);
        EXPECT_TRUE(IsConnected(In(sink.Get()).Get()));
        // The rows share one graph, so each must leave it stopped for the next to enter its own
        // state from there.
        EXPECT_EQ(m_graph->Stop(), S_OK);
    }
}

TEST_F(DownstreamChain, ConnectionThatCannotBeMadeAgainIsTheResult) {
    bool refuseAll = false;
    RecordingSinkOptions options;
    // The flag is captured by reference, so the sink accepts the first connection and refuses the
    // later ones once the test sets it.
    options.accept = [&refuseAll](const CMediaType &) { return refuseAll ? S_FALSE : S_OK; };
    ComPtr<CRecordingSink> sink = CreateRecordingSink(options);
    ASSERT_TRUE(sink);
    ASSERT_EQ(m_graph->Add(sink.Get(), L"Sink"), S_OK);
    ASSERT_EQ(m_graph->Connect(m_filter.Get(), sink.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    refuseAll = true;
    const CMediaType mt = MakeVideoType(m_shape);
    const HRESULT hr = RebuildDownstreamChain(m_graph->Builder(), m_output.Get(), &mt);
    // Any failure code will do, as the graph chooses which one a refused connection gives.
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // The broken connection is not put back: after a failure the output stays unconnected.
    EXPECT_FALSE(IsConnected(m_output.Get()));
    EXPECT_EQ(m_graph->State(), State_Running);   // every step has run, the restart too
}

TEST(DownstreamReconnection, GraphThatDoesNotStopIsRefusedBeforeAnythingIsTouched) {
    ComPtr<CStuckGraph> graph = CStuckGraph::Create();
    ComPtr<CFakeFilter> leaf = CFakeFilter::Create();
    // Both pins get a filter because a start pin without one fails the collection with E_FAIL; the
    // refusal seen here is then the graph's own.
    ComPtr<CFakePin> input = CFakePin::Create(PINDIR_INPUT, nullptr, leaf.Get());
    ComPtr<CFakePin> output = CFakePin::Create(PINDIR_OUTPUT, input.Get(), leaf.Get());
    EXPECT_EQ(RebuildDownstreamChain(graph.Get(), output.Get(), nullptr), VFW_E_NOT_STOPPED);
    EXPECT_EQ(graph->m_cStop, 1);
    EXPECT_EQ(graph->m_cRun, 0);   // not restarted

    graph->m_bControl = false;
    EXPECT_EQ(RebuildDownstreamChain(graph.Get(), output.Get(), nullptr), E_NOINTERFACE);
    EXPECT_EQ(RebuildDownstreamChain(nullptr, output.Get(), nullptr), E_POINTER);
    EXPECT_EQ(RebuildDownstreamChain(graph.Get(), nullptr, nullptr), E_POINTER);
    // Still 1 from the first call: the three calls after it returned before asking the graph to
    // stop.
    EXPECT_EQ(graph->m_cStop, 1);
    // Only the test's own pointer is left, so the early returns gave back whatever they had taken
    // from the graph.
    EXPECT_EQ(graph->References(), 1);
}

TEST(DownstreamReconnection, PinWithoutFilterCannotBeCollected) {
    ComPtr<CFakePin> orphan = CFakePin::Create(PINDIR_OUTPUT);
    CConnectionTable table;
    EXPECT_EQ(table.Collect(orphan.Get()), E_FAIL);
    EXPECT_EQ(table.Collect(nullptr), E_POINTER);
    // Neither failure leaves a half-filled record behind in the table.
    EXPECT_EQ(table.Count(), 0u);
}

TEST(DownstreamReconnection, EnumeratorsThatNeverEndCannotHoldTheWalk) {
    ComPtr<CFakeFilter> leaf = CFakeFilter::Create();
    ComPtr<CFakePin> leafInput = CFakePin::Create(PINDIR_INPUT, nullptr, leaf.Get());
    // This pin has no filter of its own and is recorded all the same; it is the start pin that
    // needs one.
    ComPtr<CFakePin> repeated = CFakePin::Create(PINDIR_OUTPUT, leafInput.Get());
    const struct
    {
        const char *name;
        // Answers each request for a next pin. S_OK without a pin is one of the cases, so the
        // result code alone does not tell the walk that it got one.
        PinScript script;
        // Record 0 is start to hostileInput. The repeated pin adds one more, to leafInput, which
        // makes 2.
        size_t records;
    } cases[] = {
        {"OutOfSyncForEver", [](IPin **) { return VFW_E_ENUM_OUT_OF_SYNC; }, 1},
        {"NoPinForEver", [](IPin **) { return S_OK; }, 1},
        // The same connected output pin again and again: recorded once.
        {"SamePinForEver", [&](IPin **ppPin) { return ComPtr<IPin>(repeated.Get()).CopyTo(ppPin); }, 2},
    };
    for (const auto &row : cases)
    {
        SCOPED_TRACE(row.name);
        ComPtr<CFakeFilter> hostile = CFakeFilter::Create(row.script);
        ComPtr<CFakePin> hostileInput = CFakePin::Create(PINDIR_INPUT, nullptr, hostile.Get());
        ComPtr<CFakePin> start = CFakePin::Create(PINDIR_OUTPUT, hostileInput.Get(), leaf.Get());
        {
            CConnectionTable table;
            ASSERT_EQ(table.Collect(start.Get()), S_OK);
            EXPECT_EQ(table.Count(), row.records);
        }
        EXPECT_EQ(hostile->References(), 2);   // ours and its input pin's
    }
    // Each request handed out a new reference to this pin, so a count of 1 shows that the walk
    // released every repeat it did not record.
    EXPECT_EQ(repeated->References(), 1);
    EXPECT_EQ(leaf->References(), 2);   // ours and its input pin's
}

TEST(DownstreamReconnection, GraphLargerThanTheFirstTableIsRecordedWhole) {
    // More branches than the table has room reserved for, so it must grow while the walk is under
    // way.
    constexpr size_t kBranches = kInitialConnectionRecords + 100;
    ComPtr<CFakeFilter> leaf = CFakeFilter::Create();
    size_t made = 0;
    ComPtr<CFakeFilter> wide = CFakeFilter::Create([&](IPin **ppPin) {
        // The count is never reset, so the pins are handed out once; a second enumeration would
        // find none.
        if (made == kBranches)
            return S_FALSE;
        ++made;
        // Nothing in the test keeps these pins after the script returns; they live on through the
        // reference handed out, which the table must hold.
        ComPtr<CFakePin> input = CFakePin::Create(PINDIR_INPUT, nullptr, leaf.Get());
        ComPtr<CFakePin> output = CFakePin::Create(PINDIR_OUTPUT, input.Get());
        return ComPtr<IPin>(output.Get()).CopyTo(ppPin);
    });
    ComPtr<CFakePin> wideInput = CFakePin::Create(PINDIR_INPUT, nullptr, wide.Get());
    ComPtr<CFakePin> start = CFakePin::Create(PINDIR_OUTPUT, wideInput.Get(), leaf.Get());
    {
        CConnectionTable table;
        ASSERT_EQ(table.Reserve(kInitialConnectionRecords), S_OK);
        ASSERT_EQ(table.Collect(start.Get()), S_OK);
        // The extra record is start to wideInput at index 0, which puts the last branch at index
        // kBranches.
        EXPECT_EQ(table.Count(), kBranches + 1);
        EXPECT_EQ(table[kBranches].pToFilter, leaf.Get());
    }
    // Every branch's pins are gone with the table: only the start pin still holds the leaf.
    EXPECT_EQ(leaf->References(), 2);
}
