// The built module's filter in Wine's graph, its upstream allocator holding one buffer, with owner
// threads as hosts have them: one that blocks without pumping (STA or MTA), a UI thread busy for a
// while, one that ends inside ReceiveProc, and one on which the hidden window cannot be made.
#include "harness/import_patch.h"
#include "harness/message_pump.h"
#include "tests/filter/module_graph.h"
#include "tests/support/case_name.h"

#include <cstring>
#include <functional>
#include <ostream>

namespace
{
constexpr DWORD kLongWait = 30000;   // bounds every wait: a faulty test fails, it does not hang

class ModuleOwnerThread : public ModuleGraph
{
protected:
    // Source (one buffer) -> the module's filter -> recording sink, stopped.
    void BuildWithOneBuffer()
    {
        PushSourceOptions oneBuffer;
        oneBuffer.cBuffers = 1;
        ASSERT_EQ(Build(m_shape, oneBuffer), S_OK);
        ALLOCATOR_PROPERTIES properties{};
        ASSERT_EQ(m_source->Allocator()->GetProperties(&properties), S_OK);
        ASSERT_EQ(properties.cBuffers, 1) << "the upstream has nothing else to fill";
    }

    std::vector<BYTE> PictureOf(BYTE seed) const { return Picture(m_shape, seed); }

    // Queues the frames and waits until the source has handed each over: the stream went on.
    ::testing::AssertionResult Stream(int count, BYTE firstSeed)
    {
        for (int i = 0; i < count; ++i)
            m_source->Push(FrameOf(PictureOf(static_cast<BYTE>(firstSeed + i))));
        if (!m_source->WaitUntilIdle(kLongWait))
            return ::testing::AssertionFailure() << "the stream stalled";
        return ::testing::AssertionSuccess();
    }

    HRESULT WaitForCompletion()
    {
        ComPtr<IMediaEvent> events;
        RETURN_IF_FAILED(m_graph->Builder()->QueryInterface(IID_IMediaEvent, events.PutVoid()));
        long code = 0;
        RETURN_IF_FAILED(events->WaitForCompletion(kLongWait, &code));
        return code == EC_COMPLETE ? S_OK : S_FALSE;
    }
};

// A host thread that sets the callback in its apartment, then blocks in a plain wait (no message
// dispatched) until released, and then dispatches until told to end.
class BlockedHost
{
public:
    BlockedHost(IZNTCallback *pProperties, IUnknown *pCallback, DWORD dwCoInit)
        : m_thread([=, this] {
              const HRESULT hrInit = CoInitializeEx(nullptr, dwCoInit);
              m_hrInstall = pProperties->put_ReceiveProcObj(pCallback);
              m_evInstalled.Set();
              m_evRelease.Wait(kLongWait);
              PumpUntilSignalled(m_evEnd.Handle(), kLongWait);
              if (SUCCEEDED(hrInit))
                  CoUninitialize();
          })
    {
        m_evInstalled.Wait(kLongWait);
    }
    ~BlockedHost() { End(); }
    HRESULT Installed() const { return m_hrInstall; }
    void Release() { m_evRelease.Set(); }
    void End()
    {
        Release();
        m_evEnd.Set();
        m_thread.Join();
    }

private:
    HRESULT m_hrInstall = E_FAIL;
    CAMEvent m_evInstalled{TRUE};
    CAMEvent m_evRelease{TRUE};
    CAMEvent m_evEnd{TRUE};
    WorkerThread m_thread;   // last: it starts once the events exist
};

struct BlockedCase
{
    const char *name;
    DWORD dwCoInit;
};
const BlockedCase kBlocked[] = {{"Sta", COINIT_APARTMENTTHREADED}, {"Mta", COINIT_MULTITHREADED}};
void PrintTo(const BlockedCase &row, std::ostream *os)
{
    *os << row.name;
}

class BlockedOwnerThread : public ModuleOwnerThread, public testing::WithParamInterface<BlockedCase>
{
};
}   // namespace

// Each frame costs at most the bound: the stream reaches its end and stops, the frames counted as
// drops; the call made late, once the thread dispatches, sees the first frame.
TEST_P(BlockedOwnerThread, StreamGoesOnToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(BuildWithOneBuffer());
    auto callback = CTestCallback::Create();
    BlockedHost host(m_properties.Get(), callback.Get(), GetParam().dwCoInit);
    ASSERT_EQ(host.Installed(), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);

    EXPECT_TRUE(Stream(4, 1));
    m_source->PushEndOfStream();
    EXPECT_EQ(WaitForCompletion(), S_OK);
    EXPECT_TRUE(m_source->WaitUntilIdle(kLongWait));
    EXPECT_EQ(m_source->DeliverResults(), std::vector<HRESULT>(5, S_OK));
    EXPECT_EQ(m_sink->SampleCount(), 0u) << "each frame was dropped";
    EXPECT_EQ(callback->CallCount(), 0);
    EXPECT_EQ(m_graph->Stop(), S_OK);

    host.Release();   // it dispatches now: the call made late
    ASSERT_TRUE(callback->WaitEntered(kLongWait));
    host.End();
    ASSERT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(callback->Calls()[0].picture, PictureOf(1));
    EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
}

INSTANTIATE_TEST_SUITE_P(All, BlockedOwnerThread, testing::ValuesIn(kBlocked), CaseName<BlockedCase>);

// A UI thread busy for a while: the frames of that while are dropped, the first of them handed over
// late with its own pixels, and the frames after it reach the callback and the sink.
TEST_F(ModuleOwnerThread, BusyUiThreadCostsOnlyTheFramesOfItsBusyTime) {
    ASSERT_NO_FATAL_FAILURE(BuildWithOneBuffer());
    auto callback = CTestCallback::Create();
    OwnerThread &ui = Pump();
    ui.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(callback.Get()), S_OK); });
    ui.ProbeWindows();
    ASSERT_EQ(m_graph->Run(), S_OK);

    CAMEvent evBusy(TRUE), evDone(TRUE);
    WorkerThread busy([&] {
        ui.Invoke([&] {
            evBusy.Set();
            evDone.Wait(kLongWait);   // busy: nothing dispatched
        });
    });
    ASSERT_TRUE(evBusy.Wait(kLongWait));
    EXPECT_TRUE(Stream(3, 1)) << "frames while the thread is busy";
    EXPECT_EQ(callback->CallCount(), 0);
    evDone.Set();
    busy.Join();
    ui.Barrier();

    EXPECT_TRUE(Stream(2, 4)) << "frames after";
    ui.Barrier();
    const auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].picture, PictureOf(1)) << "the late call sees the first frame";
    EXPECT_EQ(calls[1].picture, PictureOf(4));
    EXPECT_EQ(calls[2].picture, PictureOf(5));
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].bytes, PictureOf(4));
    EXPECT_EQ(samples[1].bytes, PictureOf(5));
    EXPECT_EQ(m_graph->Stop(), S_OK);
    ui.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK); });
}

namespace
{
// How the owner thread ends inside ReceiveProc.
struct DeathCase
{
    const char *name;
    bool bTerminated;   // else it calls ExitThread itself
};
const DeathCase kDeaths[] = {{"ExitThread", false}, {"TerminateThread", true}};
void PrintTo(const DeathCase &row, std::ostream *os)
{
    *os << row.name;
}

DWORD WINAPI RunBody(void *pBody)
{
    (*static_cast<const std::function<void()> *>(pBody))();
    return 0;
}

class OwnerThreadEndingInsideReceiveProc : public ModuleOwnerThread,
                                           public testing::WithParamInterface<DeathCase>
{
};
}   // namespace

// What the dead call held comes back once the thread's end is seen: the frame (the stream goes on,
// its frames dropped), the client's callback, and the marshaller, so the module can be unloaded.
TEST_P(OwnerThreadEndingInsideReceiveProc, GivesBackWhatTheCallHeld) {
    const bool bTerminated = GetParam().bTerminated;
    ASSERT_NO_FATAL_FAILURE(BuildWithOneBuffer());
    CAMEvent evInside(TRUE), evNever(TRUE);
    auto callback = CTestCallback::Create([&](int, BYTE *, const CallbackCall &) -> HRESULT {
        evInside.Set();
        if (!bTerminated)
            ExitThread(0);
        evNever.Wait(kLongWait);
        return VDCALBK_ERR_OK;
    });
    const LONG cRefBefore = callback->References();
    CAMEvent evInstalled(TRUE);
    const std::function<void()> ownerBody = [&] {
        EXPECT_EQ(m_properties->put_ReceiveProcObj(callback.Get()), S_OK);
        evInstalled.Set();
        PumpUntilSignalled(evNever.Handle(), kLongWait);
    };
    // A thread of the system's own: nothing of a runtime's thread wrapper expects it to return.
    const UniqueKernelHandle thread(
        CreateThread(nullptr, 0, RunBody, const_cast<std::function<void()> *>(&ownerBody), 0, nullptr));
    ASSERT_TRUE(thread);
    ASSERT_TRUE(evInstalled.Wait(kLongWait));
    ASSERT_EQ(m_graph->Run(), S_OK);

    m_source->Push(FrameOf(PictureOf(1)));
    ASSERT_TRUE(evInside.Wait(kLongWait));
    if (bTerminated)
    {
        ASSERT_TRUE(TerminateThread(thread.Get(), 0));
    }
    ASSERT_EQ(WaitForSingleObject(thread.Get(), kLongWait), WAIT_OBJECT_0);

    EXPECT_TRUE(Stream(3, 2)) << "the dead call's frame is given back";
    EXPECT_EQ(m_sink->SampleCount(), 0u);
    EXPECT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(m_graph->Stop(), S_OK);
    EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
    ReleaseAll();
    EXPECT_EQ(callback->References(), cRefBefore) << "the dead call's reference on the callback";
    // TearDown: the module can be unloaded once the thread pool has seen the thread's end.
}

INSTANTIATE_TEST_SUITE_P(All, OwnerThreadEndingInsideReceiveProc, testing::ValuesIn(kDeaths),
                         CaseName<DeathCase>);

namespace
{
// The module's import that fails while the case runs, with ERROR_OUTOFMEMORY.
ATOM WINAPI FailingRegisterClassA(const WNDCLASSA *)
{
    SetLastError(ERROR_OUTOFMEMORY);
    return 0;
}
HWND WINAPI FailingCreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                   LPVOID)
{
    SetLastError(ERROR_OUTOFMEMORY);
    return nullptr;
}

// Replaces one import of the module while it lives.
class ModuleImportPatch
{
public:
    ModuleImportPatch(HMODULE hModule, const char *pName, void *pReplacement)
    {
        for (const ImportSlot &slot : NamedImports(hModule))
        {
            if (std::strcmp(slot.pName, pName) != 0 || lstrcmpiA(slot.pDll, "user32.dll") != 0)
                continue;
            m_pOriginal = *slot.ppSlot;
            if (RetargetImport(slot.ppSlot, pReplacement))
                m_ppSlot = slot.ppSlot;
            return;
        }
    }
    ~ModuleImportPatch()
    {
        if (m_ppSlot != nullptr)
            RetargetImport(m_ppSlot, m_pOriginal);
    }
    ModuleImportPatch(const ModuleImportPatch &) = delete;
    ModuleImportPatch &operator=(const ModuleImportPatch &) = delete;
    bool Applied() const { return m_ppSlot != nullptr; }

private:
    void **m_ppSlot = nullptr;
    void *m_pOriginal = nullptr;
};

struct WindowFailureCase
{
    const char *name;
    const char *pImport;
    void *pReplacement;
    bool bInstalledBefore;   // a callback is installed on the same thread before the failing one
};
const WindowFailureCase kWindowFailures[] = {
    {"ClassCannotBeRegistered", "RegisterClassA", reinterpret_cast<void *>(&FailingRegisterClassA), false},
    {"WindowCannotBeMade", "CreateWindowExA", reinterpret_cast<void *>(&FailingCreateWindowExA), false},
    {"WindowCannotBeMadeBesideAnInstalledOne", "CreateWindowExA",
     reinterpret_cast<void *>(&FailingCreateWindowExA), true},
};
void PrintTo(const WindowFailureCase &row, std::ostream *os)
{
    *os << row.name;
}

class WindowThatCannotBeMade : public ModuleOwnerThread, public testing::WithParamInterface<WindowFailureCase>
{
};
}   // namespace

// The failure is reported, and what was installed before stays installed and working.
TEST_P(WindowThatCannotBeMade, FailsTheInstallAndLeavesThePreviousState) {
    const WindowFailureCase &row = GetParam();
    ASSERT_NO_FATAL_FAILURE(BuildWithOneBuffer());
    auto previous = CTestCallback::Create();
    auto refused = CTestCallback::Create();
    OwnerThread owner;
    if (row.bInstalledBefore)
    {
        owner.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(previous.Get()), S_OK); });
        owner.ProbeWindows();
    }
    {
        if (!row.bInstalledBefore)
        {
            WNDCLASSA wc{};
            ASSERT_FALSE(GetClassInfoA(m_module.Handle(), "CTransformPS APC class", &wc))
                << "left registered";
        }
        ModuleImportPatch failing(m_module.Handle(), row.pImport, row.pReplacement);
        ASSERT_TRUE(failing.Applied());
        owner.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(refused.Get()), E_OUTOFMEMORY); });
    }
    EXPECT_EQ(refused->References(), 1) << "the refused callback is not kept";
    ASSERT_EQ(m_graph->Run(), S_OK);
    EXPECT_TRUE(Stream(1, 1));
    owner.Barrier();
    EXPECT_EQ(refused->CallCount(), 0);
    EXPECT_EQ(previous->CallCount(), row.bInstalledBefore ? 1 : 0);
    EXPECT_EQ(m_sink->SampleCount(), 1u) << "passed by the previous callback, or without one";

    // Nothing is left broken once the failure has gone.
    owner.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(refused.Get()), S_OK); });
    owner.ProbeWindows();
    EXPECT_TRUE(Stream(1, 2));
    owner.Barrier();
    EXPECT_EQ(refused->CallCount(), 1);
    EXPECT_EQ(m_graph->Stop(), S_OK);
    owner.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK); });
}

INSTANTIATE_TEST_SUITE_P(All, WindowThatCannotBeMade, testing::ValuesIn(kWindowFailures),
                         CaseName<WindowFailureCase>);
