// The filter as a COM object: its interfaces, their identity and delegation, its pins and name.
#include "harness/import_patch.h"
#include "tests/filter/callback_graph.h"
#include "tests/support/case_name.h"
#include "tests/support/counting_outer.h"

#include <oleauto.h>

#include <thread>

namespace
{
// A failure the platform gives only under memory pressure, made on demand.
BSTR WINAPI FailingSysAllocString(const OLECHAR *)
{
    return nullptr;
}

struct InterfaceCase
{
    const char *name;
    const IID *piid;
    HRESULT hr;
};

// Each row becomes a test of its own. The refusals matter as much as the successes: an interface
// exposed by mistake fails its row.
const InterfaceCase kInterfaces[] = {
    {"FilterName", &IID_IZNXFilterName, S_OK},
    {"Callback", &IID_IZNTCallback, S_OK},
    {"Callback1", &IID_IZNTCallback1, S_OK},
    {"BaseFilter", &IID_IBaseFilter, S_OK},
    {"MediaFilter", &IID_IMediaFilter, S_OK},
    {"Persist", &IID_IPersist, S_OK},
    {"MovieSetup", &IID_IAMovieSetup, S_OK},
    {"Unknown", &IID_IUnknown, S_OK},
    // Automation clients take IDispatch from a dual interface, never from the filter.
    {"Dispatch", &IID_IDispatch, E_NOINTERFACE},
    {"UserCallback", &IID_IZNTUserCallback, E_NOINTERFACE},
    {"MemInputPin", &IID_IMemInputPin, E_NOINTERFACE},
};

class FilterInterfaces : public CallbackGraph, public testing::WithParamInterface<InterfaceCase>
{
};

}   // namespace

TEST_P(FilterInterfaces, AnswersExactlyItsTable) {
    CVideoCallbackFilter *pObject = nullptr;
    m_filter = CreateCallbackFilter(&pObject);
    ASSERT_TRUE(m_filter);
    // The garbage start value proves that a refused query writes null. Had pv started as null, a
    // filter that left the pointer alone would pass as well.
    void *pv = reinterpret_cast<void *>(static_cast<ULONG_PTR>(0xBAADF00D));
    const HRESULT hr = m_filter->QueryInterface(*GetParam().piid, &pv);
    EXPECT_EQ(hr, GetParam().hr);
    EXPECT_EQ(pv != nullptr, SUCCEEDED(hr));
    // Every COM interface begins with IUnknown, so this releases the reference whichever row was
    // asked for.
    if (SUCCEEDED(hr))
        static_cast<IUnknown *>(pv)->Release();
}

INSTANTIATE_TEST_SUITE_P(All, FilterInterfaces, testing::ValuesIn(kInterfaces), CaseName<InterfaceCase>);

TEST_F(CallbackGraph, CallbackInterfacesAreOneObjectOfTheFilter) {
    m_filter = CreateCallbackFilter();
    ASSERT_TRUE(m_filter);
    ComPtr<IZNTCallback> callback;
    ComPtr<IZNTCallback1> callback1;
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNTCallback, callback.PutVoid()), S_OK);
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNTCallback1, callback1.PutVoid()), S_OK);
    // Compared as raw addresses, so that no base-class conversion can adjust one of the pointers
    // first.
    EXPECT_EQ(static_cast<void *>(callback.Get()), static_cast<void *>(callback1.Get()));

    // Its IUnknown is the filter's: the identity and every other interface come back from it.
    ComPtr<IUnknown> fromFilter;
    ComPtr<IUnknown> fromCallback;
    ComPtr<IBaseFilter> filterAgain;
    ASSERT_EQ(m_filter->QueryInterface(IID_IUnknown, fromFilter.PutVoid()), S_OK);
    ASSERT_EQ(callback->QueryInterface(IID_IUnknown, fromCallback.PutVoid()), S_OK);
    ASSERT_EQ(callback->QueryInterface(IID_IBaseFilter, filterAgain.PutVoid()), S_OK);
    // COM identity rests on IUnknown alone: two interfaces belong to one object exactly when this
    // query gives the same pointer from both.
    EXPECT_EQ(fromFilter.Get(), fromCallback.Get());
    EXPECT_EQ(filterAgain.Get(), m_filter.Get());
    EXPECT_EQ(callback->QueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
    EXPECT_EQ(m_filter->QueryInterface(IID_IZNTCallback, nullptr), E_POINTER);
}

TEST_F(CallbackGraph, AggregatedFilterDelegatesEveryInterfaceToTheOuterUnknown) {
    CCountingOuter outer;
    HRESULT hr = S_OK;
    CUnknown *pInner = CVideoCallbackFilter::CreateInstance(&outer, &hr);
    ASSERT_NE(pInner, nullptr);
    ASSERT_EQ(hr, S_OK);
    IZNTCallback *pCallback = nullptr;
    // The non-delegating query is the one way to reach the inner object's own interfaces. The
    // ordinary QueryInterface of an aggregated object goes to the outer, as the call on pCallback
    // below shows.
    ASSERT_EQ(pInner->NonDelegatingQueryInterface(IID_IZNTCallback, reinterpret_cast<void **>(&pCallback)),
              S_OK);
    EXPECT_EQ(outer.References(), 2);   // the reference the inner QueryInterface took went to the outer
    void *pv = nullptr;
    // The filter does implement IBaseFilter, so E_NOINTERFACE can only be the outer's answer. The
    // query count of 1 confirms that the call got there.
    EXPECT_EQ(pCallback->QueryInterface(IID_IBaseFilter, &pv), E_NOINTERFACE);
    EXPECT_EQ(outer.Queries(), 1);
    // This release goes to the outer too, taking its count from 2 back to 1.
    pCallback->Release();
    EXPECT_EQ(outer.References(), 1);
    // The inner object's own reference count ends it.
    pInner->NonDelegatingAddRef();
    // A CUnknown starts with a count of zero, so the pair of calls takes it from 0 to 1 and back
    // to 0, which deletes the object. pInner must not be used after this.
    pInner->NonDelegatingRelease();
}

TEST_F(CallbackGraph, PinsAreMadeOnceAndFoundByTheirIds) {
    // m_pFilter is a plain pointer to the object that m_filter keeps alive; it gives access to the
    // class's own methods, which the interface does not offer.
    m_filter = CreateCallbackFilter(&m_pFilter);
    ASSERT_TRUE(m_filter);
    EXPECT_EQ(m_pFilter->GetPinCount(), 2);
    CBasePin *pInput = m_pFilter->GetPin(0);
    ASSERT_NE(pInput, nullptr);
    // A second call has to return the same pin, not a new one.
    EXPECT_EQ(m_pFilter->GetPin(0), pInput);
    CBasePin *pOutput = m_pFilter->GetPin(1);
    ASSERT_NE(pOutput, nullptr);
    EXPECT_NE(pOutput, pInput);
    // One past the last index and a negative one: both ends of the range must give null.
    EXPECT_EQ(m_pFilter->GetPin(2), nullptr);
    EXPECT_EQ(m_pFilter->GetPin(-1), nullptr);

    ComPtr<IPin> in;
    ComPtr<IPin> out;
    ASSERT_EQ(m_filter->FindPin(L"In", in.Put()), S_OK);
    ASSERT_EQ(m_filter->FindPin(L"Out", out.Put()), S_OK);
    // CBasePin has several base classes, so the cast picks out its IPin part, which is the address
    // FindPin returns.
    EXPECT_EQ(in.Get(), static_cast<IPin *>(pInput));
    EXPECT_EQ(out.Get(), static_cast<IPin *>(pOutput));
    IPin *pNotFound = reinterpret_cast<IPin *>(static_cast<ULONG_PTR>(0xBAADF00D));
    // "Input" is the pin's name, not its id, so the lookup must fail. The garbage start value
    // shows that failure also clears the result.
    EXPECT_EQ(m_filter->FindPin(L"Input", &pNotFound), VFW_E_NOT_FOUND);
    EXPECT_EQ(pNotFound, nullptr);
}

TEST_F(CallbackGraph, PinsCarryTheirNamesIdsAndDirections) {
    m_filter = CreateCallbackFilter();
    ASSERT_TRUE(m_filter);
    struct PinCase
    {
        LPCWSTR id;
        LPCWSTR name;
        PIN_DIRECTION dir;
    };
    const PinCase pins[] = {{L"In", L"Input", PINDIR_INPUT}, {L"Out", L"Output", PINDIR_OUTPUT}};
    for (const PinCase &row : pins)
    {
        ComPtr<IPin> pin;
        ASSERT_EQ(m_filter->FindPin(row.id, pin.Put()), S_OK);
        PIN_INFO info{};
        ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
        ComPtr<IBaseFilter> owner;
        // QueryPinInfo adds a reference to the filter it reports. Attach takes that reference
        // over; without it the filter would never be freed.
        owner.Attach(info.pFilter);
        EXPECT_STREQ(info.achName, row.name);
        EXPECT_EQ(info.dir, row.dir);
        EXPECT_EQ(owner.Get(), m_filter.Get());
        LPWSTR pId = nullptr;
        ASSERT_EQ(pin->QueryId(&pId), S_OK);
        EXPECT_STREQ(pId, row.id);
        // QueryId allocates the string with the COM task allocator and leaves it to the caller to
        // free.
        CoTaskMemFree(pId);
    }
}

TEST_F(CallbackGraph, ReportsItsClassAndDisplayName) {
    CVideoCallbackFilter *pObject = nullptr;
    m_filter = CreateCallbackFilter(&pObject);
    ASSERT_TRUE(m_filter);
    ASSERT_NE(pObject, nullptr);
    // The object's own name, for a debugger, is not the display name.
    EXPECT_STREQ(pObject->ObjectName(), "ZANT Video Callback Filter");
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(m_filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZNTCallback));

    ComPtr<IZNXFilterName> name;
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNXFilterName, name.PutVoid()), S_OK);
    UniqueBstr text;
    ASSERT_EQ(name->GetFilterName(text.Put()), S_OK);
    EXPECT_STREQ(text.Get(), L"ZANT Video Callback Filter (2.0)");
    EXPECT_EQ(name->GetFilterName(nullptr), E_POINTER);
}

TEST_F(CallbackGraph, FilterNameOutOfMemoryIsReportedAsSuch) {
    m_filter = CreateCallbackFilter();
    ASSERT_TRUE(m_filter);
    ComPtr<IZNXFilterName> name;
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNXFilterName, name.PutVoid()), S_OK);
    // Starts as garbage so that the final check can tell a result cleared on failure from one
    // never written.
    BSTR text = reinterpret_cast<BSTR>(static_cast<ULONG_PTR>(0xBAADF00D));
    {
        // The patch lives only for this block, around the single call that is meant to fail.
        ImportPatch noMemory("oleaut32.dll", "SysAllocString",
                             reinterpret_cast<void *>(&FailingSysAllocString));
        ASSERT_TRUE(noMemory.Applied());
        EXPECT_EQ(name->GetFilterName(&text), E_OUTOFMEMORY);
    }
    EXPECT_EQ(text, nullptr);
}

// Pin creation happens under the filter lock: the first GetPin waits while another thread holds
// it. Once made, the pins are read without it, so a callback on the streaming thread can reach them
// while a state change holds the lock and waits for that thread.
TEST_F(CallbackGraph, GetPinMakesThePinsUnderTheFilterLockOnly) {
    m_filter = CreateCallbackFilter(&m_pFilter);
    ASSERT_TRUE(m_filter);
    // The order of the passes matters: the pins stay once made, and the first pass makes them, so
    // the case without pins has to come first.
    for (const bool bPinsMade : {false, true})
    {
        SCOPED_TRACE(bPinsMade ? "pins made" : "pins not made yet");
        if (bPinsMade)
        {
            ASSERT_NE(m_pFilter->GetPin(0), nullptr);
        }
        // Manual reset: once set it stays set, so the second wait below still succeeds after the
        // first has seen it.
        CAMEvent done(TRUE);
        CBasePin *pFound = nullptr;
        // Declared outside the locked block because the join must follow the unlock: in the first
        // pass the reader cannot end while this thread holds the lock.
        std::thread reader;
        {
            CAutoLock lock(m_pFilter->FilterLock());
            reader = std::thread([&] {
                pFound = m_pFilter->GetPin(1);
                done.Set();
            });
            // The flag picks both the wait and the expected answer. Without pins the reader must
            // still be blocked after 200 ms, so the wait times out and gives false; with pins it
            // must finish under the lock, within 30 seconds at most.
            EXPECT_EQ(done.Wait(bPinsMade ? 30000 : 200), bPinsMade);
        }
        EXPECT_TRUE(done.Wait(30000));
        reader.join();
        // pFound is written by the reader without a lock, and is read here only after the join.
        EXPECT_NE(pFound, nullptr);
        EXPECT_EQ(pFound, m_pFilter->GetPin(1));
    }
}

// A callback on the streaming thread reads the filter's information and palette while a state
// change holds the filter lock (as Stop does while it waits for that very thread): the reads need
// no lock of the filter's, so the callback ends and nothing waits for the other.
TEST_F(CallbackGraph, CallbackReadsInformationWhileAStateChangeHoldsTheFilterLock) {
    // An 8-bit picture is used so that the input has a palette to read.
    ASSERT_EQ(Build(VideoShape{.width = 16, .height = 4, .bitCount = 8}), S_OK);
    ComPtr<IZNXCommon> info;
    ASSERT_EQ(m_filter->QueryInterface(IID_IZNXCommon, info.PutVoid()), S_OK);
    CAMEvent evLocked(TRUE), evCallbackDone(TRUE);
    LONG width = 0, bits = 0;
    // Starts at the opposite of the expected answer, so a call that writes nothing fails the
    // check. hrPalette starts as a failure for the same reason.
    VARIANT_BOOL unconnected = VARIANT_TRUE;
    BSTR name = nullptr;
    HRESULT hrPalette = E_FAIL;
    auto callback = CTestCallback::Create([&](int, BYTE *, const CallbackCall &) -> HRESULT {
        info->get_InWidth(0, &width);
        info->get_OutBits(0, &bits);
        info->get_IsZANTInputPinConnected(0, &unconnected);
        info->get_InputPinName(0, &name);
        SAFEARRAY *pArray = SafeArrayCreateVector(VT_UI1, 0, 1024);
        VARIANT palette;
        palette.vt = VT_ARRAY | VT_UI1;
        palette.parray = pArray;
        hrPalette = m_properties->get_InputPalette(&palette);
        // The array stays the callback's own: the palette is copied into it, and it is destroyed
        // here whatever the call returned.
        SafeArrayDestroy(pArray);
        // Set after the last read, so the event proves that every one of them returned.
        evCallbackDone.Set();
        return VDCALBK_ERR_OK;
    });
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);

    bool bDoneWhileLocked = false;
    std::thread holder([&] {
        CAutoLock lock(m_pFilter->FilterLock());
        evLocked.Set();
        // The bound turns a deadlock into a failed check. If a read did need the lock, this wait
        // would give up after 10 seconds, the lock would be released, the callback would finish,
        // and the flag would stay false.
        bDoneWhileLocked = evCallbackDone.Wait(10000);
    });
    // The frame must not go in before the lock is held; otherwise the callback could finish first
    // and the test would prove nothing.
    ASSERT_TRUE(evLocked.Wait(10000));
    EXPECT_EQ(ReceiveHere(FrameOf(Picture(m_shape, 1))), S_OK);
    // The holder writes bDoneWhileLocked, so it is read only after this join.
    holder.join();

    EXPECT_TRUE(bDoneWhileLocked) << "the callback waited for the filter lock";
    EXPECT_EQ(width, 16);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(unconnected, VARIANT_FALSE);
    // Takes the string over before the assertion, so that an early return does not leak it.
    UniqueBstr owned(name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, L"Input");
    EXPECT_EQ(hrPalette, S_OK);
}
