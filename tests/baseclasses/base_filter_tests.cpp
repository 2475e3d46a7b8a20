// CBaseFilter's own members on a filter outside any graph (and one inside Wine's graph): the
// interfaces it answers, state, clock, graph membership, FindPin and the enumerators.
#include "tests/baseclasses/test_in_place_filter.h"
#include "tests/support/case_name.h"
#include "tests/support/interface_stubs.h"
#include "baseclasses/com_object.h"
#include "harness/recording_sink.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace
{
// Lives in the test rather than in the graph object, so its flags can still be read once that
// object has been destroyed.
struct LeaveRecord
{
    bool bGone = false;
    // A copy of bGone taken inside Notify straight after the graph's own Release. True means that
    // Release destroyed the graph while its caller was still inside the call.
    bool bGoneDuringCall = false;
};

// A graph that leaves while it is told an event: it takes the filter out and lets go of its own
// reference, as a graph torn down on another thread may do meanwhile.
class CLeavingGraph : public CFilterGraphStubs<CComObject<IFilterGraph, IMediaEventSink>>
{
public:
    // Both pointers are kept bare, without a reference, so the filter and the record must outlive
    // this object.
    CLeavingGraph(IBaseFilter *pFilter, LeaveRecord *pRecord) : m_pFilter(pFilter), m_pRecord(pRecord) {}
    ~CLeavingGraph() override { m_pRecord->bGone = true; }

    // IMediaEventSink
    STDMETHODIMP Notify(long, LONG_PTR, LONG_PTR) override
    {
        LeaveRecord *pRecord = m_pRecord;   // this object may be gone after the Release
        // Taking the filter out and then dropping the creation reference leaves nothing to keep
        // this object but a reference the caller took for the duration of the call.
        m_pFilter->JoinFilterGraph(nullptr, nullptr);
        Release();
        pRecord->bGoneDuringCall = pRecord->bGone;
        return S_OK;
    }

private:
    IBaseFilter *const m_pFilter;
    LeaveRecord *const m_pRecord;
};

// Gives a test its own filter and checks afterwards that no counted object was left behind.
class BaseFilter : public testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, which is why the tests use the
    // filter without checking it.
    void SetUp() override { ASSERT_TRUE(filter); }
    void TearDown() override
    {
        // The member would otherwise live until the fixture is destroyed, after TearDown, and
        // would still be counted. Locals of the test body are already gone here, so what remains
        // in the count was leaked.
        filter = nullptr;
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }

    ComPtr<CTestInPlaceFilter> filter = CreateTestInPlaceFilter();
};

TEST_F(BaseFilter, AnswersTheFilterInterfacesAsOneObject) {
    ComPtr<IUnknown> identity;
    ASSERT_EQ(filter->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    const IID *answered[] = {&IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist, &IID_IAMovieSetup};
    for (const IID *piid : answered)
    {
        ComPtr<IUnknown> itf;
        ASSERT_EQ(filter->QueryInterface(*piid, itf.PutVoid()), S_OK);
        ComPtr<IUnknown> back;
        // COM identity: asking for IUnknown must give the same pointer whichever interface the
        // question goes through. Other interface pointers may differ in address, so they are not
        // compared directly.
        ASSERT_EQ(itf->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
        EXPECT_EQ(back.Get(), identity.Get());
    }
    // Starts non-null so that the null check below proves the failed query cleared the pointer.
    void *pv = reinterpret_cast<void *>(1);
    EXPECT_EQ(filter->QueryInterface(IID_IMediaSeeking, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(filter->QueryInterface(IID_IDispatch, &pv), E_NOINTERFACE);
    EXPECT_EQ(filter->QueryInterface(IID_IBaseFilter, nullptr), E_POINTER);

    CLSID clsid = GUID_NULL;
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_FALSE(IsEqualGUID(clsid, GUID_NULL));
    EXPECT_EQ(filter->GetClassID(nullptr), E_POINTER);
    // S_FALSE passes SUCCEEDED, so the exact value is compared.
    EXPECT_EQ(filter->Register(), S_FALSE);
    EXPECT_EQ(filter->Unregister(), S_FALSE);
}

TEST_F(BaseFilter, StateFollowsStopPauseAndRun) {
    // Starts at a value other than the expected one, so State_Stopped has to come from GetState.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    // Runs straight from stopped with no Pause in between; the filter must still arrive at
    // running.
    EXPECT_EQ(filter->Run(1234), S_OK);
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(filter->Pause(), S_OK);
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    EXPECT_EQ(filter->Stop(), S_OK);
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_EQ(filter->GetState(0, nullptr), E_POINTER);
    // Without connected pins nothing streams.
    EXPECT_TRUE(filter->StartCalls().empty());
}

TEST_F(BaseFilter, KeepsTheClockItIsGivenUntilReplaced) {
    ComPtr<IReferenceClock> clock;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                               clock.PutVoid()),
              S_OK);
    ASSERT_EQ(filter->SetSyncSource(clock.Get()), S_OK);
    // Serves for comparing addresses and holds no reference; the clock is reached through held.
    IReferenceClock *pRaw = clock.Get();
    clock = nullptr;   // the filter's reference keeps it
    ComPtr<IReferenceClock> held;
    ASSERT_EQ(filter->GetSyncSource(held.Put()), S_OK);
    EXPECT_EQ(held.Get(), pRaw);
    REFERENCE_TIME now = 0;
    EXPECT_EQ(held->GetTime(&now), S_OK);
    ASSERT_EQ(filter->SetSyncSource(nullptr), S_OK);
    ASSERT_EQ(filter->GetSyncSource(held.Put()), S_OK);
    EXPECT_FALSE(held);
    EXPECT_EQ(filter->GetSyncSource(nullptr), E_POINTER);
}

TEST_F(BaseFilter, JoinsAndLeavesAGraphKeepingItsNameWithinBounds) {
    FILTER_INFO info{};
    ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"");
    EXPECT_EQ(info.pGraph, nullptr);
    // Outside a graph there is no sink to tell, which is reported as E_NOTIMPL. The same answer
    // must come back after the filter has left the graph.
    EXPECT_EQ(filter->NotifyEvent(EC_COMPLETE, S_OK, 0), E_NOTIMPL);

    TestGraph graph;
    ASSERT_EQ(graph.Created(), S_OK);
    // Longer than achName can hold. MAX_FILTER_NAME is 128 and includes the terminator, so of
    // these 300 characters the first 127 must come back.
    const std::wstring longName(300, L'x');
    ASSERT_EQ(graph.Add(filter.Get(), longName.c_str()), S_OK);
    ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
    ComPtr<IFilterGraph> member;
    // QueryFilterInfo hands out pGraph with a reference that the caller must release. Attach takes
    // that reference over without adding another.
    member.Attach(info.pGraph);
    EXPECT_TRUE(member);
    EXPECT_EQ(filter->Graph().Get(), member.Get());
    EXPECT_EQ(std::wstring(info.achName), longName.substr(0, MAX_FILTER_NAME - 1));
    EXPECT_EQ(filter->NotifyEvent(EC_QUALITY_CHANGE, 0, 0), S_OK);
    EXPECT_EQ(graph.CountEvents(EC_QUALITY_CHANGE), 1);

    graph.Release();
    EXPECT_EQ(filter->Graph().Get(), nullptr);
    EXPECT_EQ(filter->NotifyEvent(EC_QUALITY_CHANGE, 0, 0), E_NOTIMPL);
    EXPECT_EQ(filter->QueryFilterInfo(nullptr), E_POINTER);
}

TEST_F(BaseFilter, HoldsTheGraphsEventSinkWhileTellingIt) {
    LeaveRecord record;
    auto *pGraph = new CLeavingGraph(filter.Get(), &record);   // with the graph's own reference
    ASSERT_EQ(filter->JoinFilterGraph(pGraph, L"Leaving"), S_OK);
    // The references run like this: the graph starts with one, and NotifyEvent adds one for the
    // call. Release inside Notify brings two down to one, so the object survives until Notify has
    // returned; the filter's own release then destroys it. Without the added reference, Release
    // would delete the object in the middle of its own method. The test never releases pGraph,
    // since Notify already has.
    EXPECT_EQ(filter->NotifyEvent(EC_QUALITY_CHANGE, 0, 0), S_OK);
    EXPECT_FALSE(record.bGoneDuringCall);
    // The filter's reference for the call was the last one.
    EXPECT_TRUE(record.bGone);
    EXPECT_EQ(filter->NotifyEvent(EC_QUALITY_CHANGE, 0, 0), E_NOTIMPL);
}

struct FindPinCase
{
    const char *name;
    const wchar_t *pId;
    int iPin;   // -1: none
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter; otherwise it
// would dump the bytes of the struct.
void PrintTo(const FindPinCase &row, std::ostream *os)
{
    *os << row.name;
}

// Ids are matched exactly, including case, and are separate from pin names: "In" finds pin 0,
// while "Input" and "in" find nothing.
const FindPinCase kFindPinCases[] = {
    {"In", L"In", 0},         {"Out", L"Out", 1}, {"PinName", L"Input", -1},
    {"Lowercase", L"in", -1}, {"Empty", L"", -1},
};

class FindPinById : public BaseFilter, public testing::WithParamInterface<FindPinCase>
{
};

TEST_P(FindPinById, FindsOnlyThePinWithThatId) {
    IPin *pPin = reinterpret_cast<IPin *>(1);   // poisoned: a failure must clear it
    const HRESULT hr = filter->FindPin(GetParam().pId, &pPin);
    ComPtr<IPin> found;
    // Takes over the reference FindPin returned, so it is released at the end of the test.
    found.Attach(pPin);
    if (GetParam().iPin < 0)
    {
        EXPECT_EQ(hr, VFW_E_NOT_FOUND);
        EXPECT_EQ(pPin, nullptr);
        // If the null check above failed, found still holds the poison value 1. An EXPECT does not
        // stop the test, so without Detach the destructor would call Release through that address.
        found.Detach();
        return;
    }
    ASSERT_EQ(hr, S_OK);
    // GetPin returns a CBasePin, whose IPin part may lie at another address; the cast makes both
    // sides the same kind of pointer.
    EXPECT_EQ(found.Get(), static_cast<IPin *>(filter->GetPin(GetParam().iPin)));
}

INSTANTIATE_TEST_SUITE_P(All, FindPinById, testing::ValuesIn(kFindPinCases), CaseName<FindPinCase>);

TEST_F(BaseFilter, FindPinChecksItsPointers) {
    IPin *pPin = reinterpret_cast<IPin *>(1);
    EXPECT_EQ(filter->FindPin(nullptr, &pPin), E_POINTER);
    EXPECT_EQ(pPin, nullptr);
    EXPECT_EQ(filter->FindPin(L"In", nullptr), E_POINTER);
}

TEST_F(BaseFilter, PinEnumeratorWalksSkipsResetsAndClones) {
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter->EnumPins(pins.Put()), S_OK);
    IPin *batch[3] = {};
    ULONG fetched = 99;
    // Asking for three with two pins left is a partial success: S_FALSE, with the two pins
    // delivered and fetched telling how many.
    ASSERT_EQ(pins->Next(3, batch, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    ComPtr<IPin> first;
    ComPtr<IPin> second;
    first.Attach(batch[0]);
    second.Attach(batch[1]);
    EXPECT_EQ(first.Get(), static_cast<IPin *>(filter->GetPin(0)));
    EXPECT_EQ(second.Get(), static_cast<IPin *>(filter->GetPin(1)));
    EXPECT_EQ(pins->Next(1, batch, nullptr), S_FALSE);

    ASSERT_EQ(pins->Reset(), S_OK);
    EXPECT_EQ(pins->Skip(1), S_OK);
    ComPtr<IEnumPins> clone;
    // A clone copies the position too. Both enumerators stand at 1 here, so the clone's next pin
    // is the output pin, and reading it does not move the original.
    ASSERT_EQ(pins->Clone(clone.Put()), S_OK);
    ComPtr<IPin> next;
    ASSERT_EQ(clone->Next(1, next.Put(), nullptr), S_OK);
    EXPECT_EQ(next.Get(), second.Get());
    // More than one pin may not be requested without a count pointer, because the caller could not
    // tell how many slots were filled.
    EXPECT_EQ(pins->Next(2, batch, nullptr), E_INVALIDARG);
    EXPECT_EQ(pins->Next(1, nullptr, nullptr), E_POINTER);

    filter->IncrementPinVersion();
    // The clone has already read pin 1 and stands at the end, yet the changed version is reported
    // instead of S_FALSE. Reset takes up the new version and starts again from pin 0.
    EXPECT_EQ(clone->Next(1, next.Put(), nullptr), VFW_E_ENUM_OUT_OF_SYNC);
    ASSERT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(clone->Next(1, next.Put(), nullptr), S_OK);
}

// Skipping past the end refuses the whole skip: the position stays where it was.
TEST_F(BaseFilter, PinEnumeratorSkipPastTheEndKeepsItsPosition) {
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter->EnumPins(pins.Put()), S_OK);
    EXPECT_EQ(pins->Skip(3), S_FALSE);
    ComPtr<IPin> pin;
    ASSERT_EQ(pins->Next(1, pin.Put(), nullptr), S_OK);
    EXPECT_EQ(pin.Get(), static_cast<IPin *>(filter->GetPin(0)));
    // The position is 1 after the read above, and 1 + 2 passes the end at 2. The refused skip
    // leaves it at 1, so the next read gives pin 1.
    EXPECT_EQ(pins->Skip(2), S_FALSE);
    ASSERT_EQ(pins->Next(1, pin.Put(), nullptr), S_OK);
    EXPECT_EQ(pin.Get(), static_cast<IPin *>(filter->GetPin(1)));
    // Skipping nothing succeeds even at the end, while skipping one more is refused.
    EXPECT_EQ(pins->Skip(0), S_OK);
    EXPECT_EQ(pins->Skip(1), S_FALSE);
    ASSERT_EQ(pins->Reset(), S_OK);
    EXPECT_EQ(pins->Skip(2), S_OK);   // exactly to the end
    EXPECT_EQ(pins->Next(1, pin.Put(), nullptr), S_FALSE);
}

// A filter whose pin-creation hook fails after the input pin (or leaves the output slot empty).
class CHalfPinsFilter : public CTestInPlaceFilter
{
public:
    explicit CHalfPinsFilter(HRESULT *phr) : CTestInPlaceFilter(phr) {}

    HRESULT m_hrOutput = E_OUTOFMEMORY;   // S_OK makes the output pin; S_FALSE answers S_OK without it
    int m_cCreate = 0;

protected:
    HRESULT CreatePins(std::unique_ptr<CTransformInputPin> &pInput,
                       std::unique_ptr<CTransformOutputPin> &pOutput) override
    {
        ++m_cCreate;
        // The input pin is made first, so when the output fails the caller is left holding half a
        // pair. With S_FALSE the hook even reports success, so the caller has to look at the pins
        // as well as the result.
        RETURN_IF_FAILED(MakePin<CTransInPlaceInputPin>(pInput, "input", this, L"Input"));
        if (m_hrOutput == S_OK)
            return MakePin<CTransInPlaceOutputPin>(pOutput, "output", this, L"Output");
        return m_hrOutput == S_FALSE ? S_OK : m_hrOutput;
    }
};

TEST(PinCreation, BothPinsOrNoneAndTriedAgainAtTheNextRequest) {
    {
        // The inner scope releases the filter before the objects are counted at the end of the
        // test.
        HRESULT hr = S_OK;
        ComPtr<CHalfPinsFilter> filter(new CHalfPinsFilter(&hr));
        for (const HRESULT hrOutput : {E_OUTOFMEMORY, S_FALSE})
        {
            SCOPED_TRACE(testing::Message() << std::hex << hrOutput);
            filter->m_hrOutput = hrOutput;
            const int cBefore = filter->m_cCreate;
            EXPECT_EQ(filter->GetPin(0), nullptr);
            EXPECT_EQ(filter->GetPin(1), nullptr);
            // A failed attempt is not remembered: the two GetPin calls above each ran the hook
            // again, hence plus two.
            EXPECT_EQ(filter->m_cCreate, cBefore + 2);
            // Pins that could not be made are a failure, not an empty list or an unknown id.
            IPin *pPin = reinterpret_cast<IPin *>(1);
            EXPECT_EQ(filter->FindPin(L"In", &pPin), E_OUTOFMEMORY);
            EXPECT_EQ(pPin, nullptr);
            IEnumPins *pPins = reinterpret_cast<IEnumPins *>(1);
            EXPECT_EQ(filter->EnumPins(&pPins), E_OUTOFMEMORY);
            EXPECT_EQ(pPins, nullptr);
        }
        filter->m_hrOutput = S_OK;
        const int cFailed = filter->m_cCreate;
        CBasePin *pInput = filter->GetPin(0);
        ASSERT_NE(pInput, nullptr);
        EXPECT_NE(filter->GetPin(1), nullptr);
        EXPECT_EQ(filter->GetPin(0), pInput);
        // The first GetPin(0) made both pins in one run of the hook; the two later calls found
        // them ready.
        EXPECT_EQ(filter->m_cCreate, cFailed + 1);   // made once, then kept
    }
    // The input pins made by the failed attempts were deleted with them.
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}

// A pin whose second proposal cannot be copied out, as a pin's GetMediaType fails without memory.
class CFailingProposalPin : public CBasePin
{
public:
    CFailingProposalPin(CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr)
        : CBasePin("failing proposals", pFilter, pLock, phr, L"Proposals", PINDIR_OUTPUT)
    {
    }

    HRESULT CheckMediaType(const CMediaType *) override { return S_OK; }
    // Position 0 succeeds, position 1 fails and later ones report the end. An enumerator that took
    // every failure for the end would show a list of one type.
    HRESULT GetMediaType(int iPosition, CMediaType *pmt) override
    {
        if (iPosition == 0)
            return pmt->Set(MakeVideoType());
        return iPosition == 1 ? E_OUTOFMEMORY : VFW_S_NO_MORE_ITEMS;
    }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
};

TEST(MediaTypeEnumerator, ProposalThatCannotBeMadeIsAFailureNotTheEnd) {
    {
        HRESULT hr = S_OK;
        ComPtr<CTestInPlaceFilter> owner(new CTestInPlaceFilter(&hr));
        CCritSec lock;
        // Declaration order matters, since locals are destroyed in reverse: the enumerator goes
        // before the pin, and the pin before the lock and the filter it was given pointers to.
        CFailingProposalPin pin(owner.Get(), &lock, &hr);
        ComPtr<IEnumMediaTypes> types;
        ASSERT_EQ(pin.EnumMediaTypes(types.Put()), S_OK);
        AM_MEDIA_TYPE *batch[3] = {};
        ULONG fetched = 99;
        // The batch is all or nothing. Position 0 is copied, position 1 fails, and the call then
        // reports zero fetched and stays at position 0, which is why the single read below still
        // gets the first type.
        EXPECT_EQ(types->Next(3, batch, &fetched), E_OUTOFMEMORY);
        EXPECT_EQ(fetched, 0u);
        EXPECT_EQ(batch[0], nullptr);   // the first copy was given back, not left to the caller
        AM_MEDIA_TYPE *pFirst = nullptr;
        ASSERT_EQ(types->Next(1, &pFirst, nullptr), S_OK);
        MediaTypePtr first(pFirst);
        EXPECT_EQ(types->Next(1, batch, nullptr), E_OUTOFMEMORY);
        // Skip passes the same failure on instead of answering S_FALSE, which would look like the
        // end of the list.
        EXPECT_EQ(types->Skip(1), E_OUTOFMEMORY);
    }
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}

TEST(MediaTypeEnumerator, HandsOutCopiesOfTheProposalsInOrder) {
    {
        VideoShape wide;
        wide.width = 64;
        RecordingSinkOptions options;
        options.proposals = {MakeVideoType(), MakeVideoType(wide)};
        auto sink = CreateRecordingSink(options);
        ComPtr<IEnumMediaTypes> types;
        ASSERT_EQ(sink->InputPin()->EnumMediaTypes(types.Put()), S_OK);
        AM_MEDIA_TYPE *batch[3] = {};
        ULONG fetched = 0;
        ASSERT_EQ(types->Next(3, batch, &fetched), S_FALSE);
        ASSERT_EQ(fetched, 2u);
        MediaTypePtr first(batch[0]);
        MediaTypePtr second(batch[1]);
        EXPECT_TRUE(CMediaType(*first) == options.proposals[0]);
        EXPECT_TRUE(CMediaType(*second) == options.proposals[1]);
        // Equal content at a different address shows that the format block was copied too, so the
        // caller can free its type without touching the proposal.
        EXPECT_NE(first->pbFormat, options.proposals[0].pbFormat);

        ASSERT_EQ(types->Reset(), S_OK);
        EXPECT_EQ(types->Skip(1), S_OK);
        ComPtr<IEnumMediaTypes> clone;
        ASSERT_EQ(types->Clone(clone.Put()), S_OK);
        AM_MEDIA_TYPE *pNext = nullptr;
        ASSERT_EQ(clone->Next(1, &pNext, nullptr), S_OK);
        MediaTypePtr next(pNext);
        EXPECT_TRUE(CMediaType(*next) == options.proposals[1]);
        // Past the end: refused whole, the position stays on the second proposal.
        EXPECT_EQ(types->Skip(2), S_FALSE);
        // The original still stands at 1: the clone's read did not move it, and the skip to 3 was
        // refused because there are two proposals.
        ASSERT_EQ(types->Next(1, &pNext, nullptr), S_OK);
        // Frees the clone's copy held until now and takes ownership of the new one.
        next.reset(pNext);
        EXPECT_TRUE(CMediaType(*next) == options.proposals[1]);
        EXPECT_EQ(types->Next(2, batch, nullptr), E_INVALIDARG);

        sink->Pin()->IncrementTypeVersion();
        // The clone has read the last proposal, so without the version change this would be
        // S_FALSE; the version is looked at before the end of the list.
        EXPECT_EQ(clone->Next(1, &pNext, nullptr), VFW_E_ENUM_OUT_OF_SYNC);
        EXPECT_EQ(clone->Reset(), S_OK);
    }
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}
}   // namespace
