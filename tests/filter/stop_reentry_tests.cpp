// A ReceiveProc on the direct path runs inside the frame step, which holds the receive lock; a Stop
// on another thread holds the filter lock and waits for that receive lock. Members that only read
// what the filter's graph membership and connections fixed answer there instead of waiting for the
// Stop, which waits for them. Through the built module in Wine's graph.
#include "tests/filter/module_graph.h"
#include "tests/support/case_name.h"
#include "tests/support/deadlock_watch.h"
#include "tests/support/lock_probe.h"

#include <functional>
#include <thread>

namespace
{
// What the calls are made on, taken before streaming starts.
struct Peers
{
    IBaseFilter *filter;
    IPin *input;
    IPin *output;
    CMediaType connection;   // of both pins
};

struct ReentryCase
{
    const char *name;
    // Made from inside ReceiveProc while the Stop waits; S_OK when the member answered fully.
    std::function<HRESULT(Peers &)> call;
};

HRESULT QueryFilterInfoCall(Peers &peers)
{
    FILTER_INFO info{};
    RETURN_IF_FAILED(peers.filter->QueryFilterInfo(&info));
    ComPtr<IFilterGraph> graph;
    graph.Attach(info.pGraph);
    return graph ? S_OK : E_UNEXPECTED;
}

HRESULT EnumPinsCall(Peers &peers)
{
    ComPtr<IEnumPins> pins;
    RETURN_IF_FAILED(peers.filter->EnumPins(pins.Put()));
    IPin *apPins[2] = {};
    ULONG fetched = 0;
    const HRESULT hr = pins->Next(2, apPins, &fetched);
    for (ULONG i = 0; i < fetched; ++i)
        apPins[i]->Release();
    return hr == S_OK && fetched == 2 ? S_OK : E_UNEXPECTED;
}

HRESULT FindPinCall(Peers &peers)
{
    ComPtr<IPin> pin;
    RETURN_IF_FAILED(peers.filter->FindPin(L"Out", pin.Put()));
    return pin.Get() == peers.output ? S_OK : E_UNEXPECTED;
}

HRESULT GetSyncSourceCall(Peers &peers)
{
    ComPtr<IReferenceClock> clock;
    return peers.filter->GetSyncSource(clock.Put());
}

HRESULT ConnectionMediaTypeCall(Peers &peers)
{
    CMediaType mt;
    RETURN_IF_FAILED(peers.input->ConnectionMediaType(&mt));
    return mt == peers.connection ? S_OK : E_UNEXPECTED;
}

HRESULT QueryAcceptCall(Peers &peers)
{
    return peers.input->QueryAccept(&peers.connection);
}

HRESULT EnumMediaTypesCall(Peers &peers)
{
    ComPtr<IEnumMediaTypes> types;
    RETURN_IF_FAILED(peers.output->EnumMediaTypes(types.Put()));
    AM_MEDIA_TYPE *pmt = nullptr;
    ULONG fetched = 0;
    RETURN_IF_FAILED(types->Next(1, &pmt, &fetched));
    const MediaTypePtr proposal(pmt);
    return fetched == 1 && peers.connection == *proposal ? S_OK : E_UNEXPECTED;
}

const ReentryCase kCalls[] = {
    {"QueryFilterInfo", QueryFilterInfoCall},
    {"EnumPins", EnumPinsCall},
    {"FindPin", FindPinCall},
    {"GetSyncSource", GetSyncSourceCall},
    {"InputConnectionMediaType", ConnectionMediaTypeCall},
    {"InputQueryAccept", QueryAcceptCall},
    {"OutputEnumMediaTypes", EnumMediaTypesCall},
};

class StopDuringReceiveProc : public ModuleGraph, public testing::WithParamInterface<ReentryCase>
{
};
}   // namespace

TEST_P(StopDuringReceiveProc, MemberAnswersWithoutWaitingForTheStop) {
    ASSERT_EQ(Build(), S_OK);
    Peers peers{m_filter.Get(), m_input.Get(), m_output.Get(), MakeVideoType(m_shape)};
    HRESULT hrCall = E_PENDING;
    bool bStopHeldTheLock = false;
    std::thread stopper;
    auto callback = CTestCallback::Create([&](int index, BYTE *, const CallbackCall &) -> HRESULT {
        if (index != 0)
            return VDCALBK_ERR_OK;
        stopper = std::thread([&] { m_graph->Control()->Stop(); });
        // The Stop holds the filter lock and waits for this frame step until it ends.
        bStopHeldTheLock = WaitUntilLockTaken(*m_pFilter->FilterLock());
        DeadlockWatch watch(GetParam().name);
        hrCall = GetParam().call(peers);
        return VDCALBK_ERR_OK;
    });
    ASSERT_EQ(Install(CallPath::Direct, callback.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    ReceiveHere(FrameOf(Picture(m_shape, 1)));   // delivered or not: the filter is stopping
    ASSERT_TRUE(stopper.joinable());
    stopper.join();

    EXPECT_TRUE(bStopHeldTheLock);
    EXPECT_EQ(hrCall, S_OK);
    EXPECT_EQ(m_graph->State(), State_Stopped);
}

INSTANTIATE_TEST_SUITE_P(All, StopDuringReceiveProc, testing::ValuesIn(kCalls), CaseName<ReentryCase>);
