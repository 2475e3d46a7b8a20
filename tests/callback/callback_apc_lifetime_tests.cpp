// The marshaller's window and lifetime: one hidden window per owner thread, destroyed on that thread
// only; teardown while a call is queued or running; the start time closed for a destroyed filter;
// a call whose message can never arrive given back.
#include "tests/callback/apc_fixture.h"
#include "harness/import_patch.h"
#include "tests/support/case_name.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{

// Kernel handles open in the process: Wine hands them out densely from the bottom.
int OpenHandles()
{
    int count = 0;
    for (ULONG_PTR value = 4; value < 0x8000; value += 4)
    {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

bool ApcClassRegistered()
{
    WNDCLASSA wc{};
    return GetClassInfoA(GetModuleHandleA(nullptr), APC_WINDOW_CLASS, &wc) != FALSE;
}

// A marshaller whose owner thread has ended, taking the window with it.
CCallbackApc *NewApcOnEndedThread(CTestCallback *pCallback)
{
    CCallbackApc *pApc = nullptr;
    HWND hwnd = nullptr;
    WorkerThread([&] {
        pApc = new CCallbackApc(nullptr);
        pApc->SetCallback(pCallback, nullptr);
        const std::vector<HWND> windows = ApcWindowsOf(GetCurrentThreadId());
        hwnd = windows.empty() ? nullptr : windows.front();
    }).Join();
    EXPECT_NE(hwnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd)) << "the system destroys a thread's windows when it ends";
    return pApc;
}

// Makes this program's posts of WM_APC_CALL fail while it lives, and counts them; other messages
// are posted as usual.
class FailingCallPosts
{
public:
    FailingCallPosts() : m_patch("user32.dll", "PostMessageA", reinterpret_cast<void *>(&Post))
    {
        s_cPosts = 0;
    }
    bool Applied() const { return m_patch.Applied(); }
    int Count() const { return s_cPosts.load(); }

private:
    static BOOL WINAPI Post(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        if (uMsg != WM_APC_CALL)
            return s_pfnPost(hwnd, uMsg, wParam, lParam);
        ++s_cPosts;
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }

    static inline std::atomic<int> s_cPosts{0};
    static inline decltype(&PostMessageA) s_pfnPost = reinterpret_cast<decltype(&PostMessageA)>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("user32.dll"), "PostMessageA")));
    ImportPatch m_patch;
};

// Shuts the marshaller down from inside ReceiveProc, then answers hr.
CTestCallback::Script ShutsDown(CCallbackApc *const &pApc, HRESULT hr)
{
    return [&pApc, hr](int, BYTE *, const CallbackCall &) -> HRESULT {
        pApc->Shutdown();
        return hr;
    };
}

class ApcWindow : public ApcFixture
{
};

TEST_F(ApcWindow, HiddenWindowOfTheSharedClassOnTheOwnerThread) {
    OwnerThread owner;
    auto callback = CTestCallback::Create();
    CCallbackApc *pApc = NewApcOn(owner, callback.Get());

    const std::vector<HWND> windows = ApcWindowsOf(owner.Id());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(WindowTitleOf(windows[0]), APC_WINDOW_TITLE);
    EXPECT_FALSE(IsWindowVisible(windows[0]));
    EXPECT_EQ(GetParent(windows[0]), nullptr);
    EXPECT_TRUE(ApcWindowsOf(GetCurrentThreadId()).empty());

    owner.Invoke([&] { EXPECT_EQ(pApc->Release(), 0); });
    EXPECT_TRUE(ApcWindowsOf(owner.Id()).empty());
}

TEST_F(ApcWindow, TwoOwnerThreadsEachKeepTheirOwnWindow) {
    OwnerThread first, second;
    auto firstCallback = CTestCallback::Create();
    auto secondCallback = CTestCallback::Create();
    Sample sample;
    CCallbackApc *pFirst = NewApcOn(first, firstCallback.Get());
    CCallbackApc *pSecond = NewApcOn(second, secondCallback.Get());
    EXPECT_EQ(ApcWindowsOf(first.Id()).size(), 1u);
    EXPECT_EQ(ApcWindowsOf(second.Id()).size(), 1u);

    // The first registered the shared class; its teardown must not take the class from the second.
    first.Invoke([&] { EXPECT_EQ(pFirst->Release(), 0); });
    EXPECT_TRUE(ApcClassRegistered());
    EXPECT_EQ(CallWith(pSecond, sample), VDCALBK_ERR_OK);
    EXPECT_EQ(secondCallback->LastThreadId(), second.Id());
    second.Invoke([&] { EXPECT_EQ(pSecond->Release(), 0); });

    // With the last marshaller gone the class went too (a module unloaded with it registered would
    // leave a dangling window procedure); a new marshaller registers it again.
    EXPECT_FALSE(ApcClassRegistered());
    CCallbackApc *pThird = NewApcOn(first, firstCallback.Get());
    EXPECT_EQ(CallWith(pThird, sample), VDCALBK_ERR_OK);
    EXPECT_EQ(firstCallback->LastThreadId(), first.Id());
    first.Invoke([&] { EXPECT_EQ(pThird->Release(), 0); });
}

TEST_F(ApcWindow, StrayMessagesAreIgnored) {
    OwnerThread other;
    auto callback = CTestCallback::Create();
    auto otherCallback = CTestCallback::Create();
    Sample sample;
    CCallbackApc *pApc = NewApc(callback.Get());
    CCallbackApc *pOther = NewApcOn(other, otherCallback.Get());
    const std::vector<HWND> windows = ApcWindowsOf(GetCurrentThreadId());
    ASSERT_EQ(windows.size(), 1u);

    EXPECT_EQ(SendMessageA(windows[0], WM_APC_CALL, 0, 0), 0);
    // Another marshaller's address, and our own while no call is posted: neither is acted on.
    EXPECT_EQ(SendMessageA(windows[0], WM_APC_CALL, 0, reinterpret_cast<LPARAM>(pOther)), 0);
    EXPECT_EQ(SendMessageA(windows[0], WM_APC_CLOSE, 0, reinterpret_cast<LPARAM>(pOther)), 0);
    EXPECT_EQ(SendMessageA(windows[0], WM_APC_CALL, 0, reinterpret_cast<LPARAM>(pApc)), 0);

    EXPECT_EQ(pApc->AddRef(), 2) << "no reference was given back for a call never posted";
    EXPECT_EQ(pApc->Release(), 1);
    EXPECT_EQ(CallWith(pApc, sample), VDCALBK_ERR_OK);
    EXPECT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(otherCallback->CallCount(), 0);
    EXPECT_EQ(LiveMarshallers(), 2);
    EXPECT_EQ(pApc->Release(), 0);
    other.Invoke([&] { EXPECT_EQ(pOther->Release(), 0); });
}

TEST_F(ApcWindow, TeardownGivesBackHandlesAndWindows) {
    auto callback = CTestCallback::Create();
    Sample sample;
    // The first window of a thread may open handles that stay; count from after it.
    EXPECT_EQ(NewApc(callback.Get())->Release(), 0);
    const int handlesBefore = OpenHandles();

    // Other threads of the process (Wine's own, or an earlier test's thread still winding down on a
    // busy machine) may open or close a handle meanwhile; a handle kept per marshaller adds one a round.
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i)
    {
        CCallbackApc *pApc = NewApc(callback.Get());
        EXPECT_EQ(CallWith(pApc, sample), VDCALBK_ERR_OK);
        EXPECT_EQ(pApc->Release(), 0);
    }
    EXPECT_LT(OpenHandles() - handlesBefore, kRounds / 2);
    EXPECT_TRUE(ApcWindowsOf(GetCurrentThreadId()).empty());
    EXPECT_FALSE(ApcClassRegistered());
}

class ApcTeardown : public ApcFixture
{
};

struct ShutdownThread
{
    const char *name;
    bool onOwner;
};
const ShutdownThread kShutdownThreads[] = {{"OnTheOwnerThread", true}, {"OnAnotherThread", false}};
void PrintTo(const ShutdownThread &row, std::ostream *os)
{
    *os << row.name;
}

class ShutdownWhileQueued : public ApcFixture, public testing::WithParamInterface<ShutdownThread>
{
};

TEST_P(ShutdownWhileQueued, CancelsTheCallAndGivesEverythingBack) {
    auto callback = CTestCallback::Create();
    Sample sample(kSampleStart);
    std::atomic<REFERENCE_TIME> rtLast{kEarlierStart};
    // The test thread owns the marshaller and does not pump: the call stays queued.
    CCallbackApc *pApc = NewApc(callback.Get(), &rtLast);
    ASSERT_EQ(CallFromAnotherThread(pApc, sample), VDCALBK_ERR_DROP);
    ASSERT_EQ(sample.References(), 1) << "a copy is queued instead";

    if (GetParam().onOwner)
        pApc->Shutdown();
    else
        WorkerThread([&] { pApc->Shutdown(); }).Join();
    EXPECT_EQ(callback->References(), 1);
    EXPECT_EQ(sample.References(), 1);
    EXPECT_EQ(LiveMarshallers(), 1) << "the queued message keeps the marshaller until it is handled";

    PumpMessages();
    EXPECT_EQ(callback->CallCount(), 0) << "the old callback is not called after Shutdown";
    EXPECT_EQ(rtLast.load(), kEarlierStart);
    EXPECT_EQ(LiveMarshallers(), 0);
    EXPECT_TRUE(ApcWindowsOf(GetCurrentThreadId()).empty());
}

INSTANTIATE_TEST_SUITE_P(All, ShutdownWhileQueued, testing::ValuesIn(kShutdownThreads),
                         CaseName<ShutdownThread>);

TEST_F(ApcTeardown, ShutdownFromInsideAPostedReceiveProc) {
    OwnerThread owner;
    CCallbackApc *pApc = nullptr;
    auto callback = CTestCallback::Create(ShutsDown(pApc, VDCALBK_ERR_DELIVERLASTFRAME));
    Sample sample;
    pApc = NewApcOn(owner, callback.Get());

    EXPECT_EQ(CallWith(pApc, sample), VDCALBK_ERR_DELIVERLASTFRAME);
    owner.Barrier();
    EXPECT_EQ(callback->Returns(), 1);
    EXPECT_EQ(callback->ReferencesAtLastReturn(), 2) << "the callback was kept alive for its own call";
    EXPECT_EQ(LiveMarshallers(), 0);
    EXPECT_TRUE(ApcWindowsOf(owner.Id()).empty());
}

TEST_F(ApcTeardown, ShutdownFromInsideADirectReceiveProc) {
    CCallbackApc *pApc = nullptr;
    auto callback = CTestCallback::Create(ShutsDown(pApc, VDCALBK_ERR_DROP));
    Sample sample;
    pApc = NewApc(callback.Get());

    EXPECT_EQ(CallWith(pApc, sample), VDCALBK_ERR_DROP);
    EXPECT_EQ(callback->Returns(), 1);
    EXPECT_EQ(callback->ReferencesAtLastReturn(), 2);
    EXPECT_EQ(LiveMarshallers(), 0);
}

TEST_F(ApcTeardown, ShutdownFromAnotherThreadDoesNotWaitForTheRunningCall) {
    OwnerThread owner;
    auto callback = CTestCallback::Create();
    callback->CloseGate();
    Sample sample;
    CCallbackApc *pApc = NewApcOn(owner, callback.Get());
    HRESULT hr = S_OK;
    WorkerThread streaming([&] { hr = CallWith(pApc, sample); });
    ASSERT_TRUE(callback->WaitEntered());

    pApc->Shutdown();
    EXPECT_EQ(callback->Returns(), 0) << "Shutdown returned while ReceiveProc still ran";
    streaming.Join();
    EXPECT_EQ(hr, VDCALBK_ERR_DROP);
    EXPECT_EQ(LiveMarshallers(), 1) << "the running call keeps the marshaller";

    callback->OpenGate();
    owner.Barrier();
    EXPECT_EQ(callback->Returns(), 1);
    EXPECT_EQ(callback->ReferencesAtLastReturn(), 2);
    EXPECT_EQ(callback->LastThreadId(), owner.Id());
    EXPECT_EQ(LiveMarshallers(), 0);
    EXPECT_TRUE(ApcWindowsOf(owner.Id()).empty());
}

TEST_F(ApcTeardown, LastReleaseOnAnotherThreadDestroysTheWindowOnItsOwner) {
    OwnerThread owner;
    auto callback = CTestCallback::Create();
    CCallbackApc *pApc = NewApcOn(owner, callback.Get());

    EXPECT_EQ(pApc->Release(), 0);
    EXPECT_EQ(callback->References(), 1) << "the callback is given back at once";
    owner.Barrier();
    EXPECT_TRUE(ApcWindowsOf(owner.Id()).empty());
    EXPECT_EQ(LiveMarshallers(), 0);
}

TEST_F(ApcTeardown, LastReleaseAfterTheOwnerThreadEndedFreesAtOnce) {
    auto callback = CTestCallback::Create();
    CCallbackApc *pApc = NewApcOnEndedThread(callback.Get());

    EXPECT_EQ(pApc->Release(), 0);
    EXPECT_EQ(callback->References(), 1);
    EXPECT_EQ(LiveMarshallers(), 0);
}

// The close message of a last release off the owner thread is lost when that thread ends before
// it dispatches: the end of the thread frees the marshaller instead.
TEST_F(ApcTeardown, OwnerThreadEndingBeforeItsCloseMessageStillFreesIt) {
    auto callback = CTestCallback::Create();
    CAMEvent created(TRUE), released(TRUE);
    CCallbackApc *pApc = nullptr;
    {
        WorkerThread owner([&] {
            pApc = NewApc(callback.Get());
            created.Set();
            released.Wait();   // ends without dispatching a message
        });
        EXPECT_TRUE(created.Wait(30000));
        if (pApc != nullptr)
        {
            EXPECT_EQ(pApc->Release(), 0);
            EXPECT_EQ(callback->References(), 1) << "the callback is given back at once";
        }
        released.Set();
    }
    EXPECT_EQ(LiveMarshallersOnceSettled(), 0) << "the wait on the ended thread frees it";
}

TEST_F(ApcTeardown, DetachStartTimeKeepsALateCallFromWriting) {
    auto callback = CTestCallback::Create();
    Sample sample(kSampleStart);
    std::atomic<REFERENCE_TIME> rtLast{kEarlierStart};
    CCallbackApc *pApc = NewApc(callback.Get(), &rtLast);
    ASSERT_EQ(CallFromAnotherThread(pApc, sample), VDCALBK_ERR_DROP);

    // What the filter's destructor does: close the target, give up its reference.
    pApc->DetachStartTime();
    EXPECT_EQ(pApc->Release(), 1) << "the queued call keeps the marshaller";
    PumpMessages();
    EXPECT_EQ(callback->CallCount(), 1) << "the late call still runs";
    EXPECT_EQ(rtLast.load(), kEarlierStart);
    EXPECT_EQ(LiveMarshallers(), 0);
}

TEST_F(ApcTeardown, FailedPostIsGivenUpAtOnce) {
    OwnerThread owner;   // alive throughout: only the failed post can end the call
    auto callback = CTestCallback::Create();
    Sample first, second, third;
    CCallbackApc *pApc = NewApcOn(owner, callback.Get());
    {
        FailingCallPosts failing;
        ASSERT_TRUE(failing.Applied());
        EXPECT_EQ(CallWith(pApc, first), VDCALBK_ERR_DROP);
        EXPECT_EQ(first.References(), 1) << "the frame of the failed post is given back";
        EXPECT_EQ(CallWith(pApc, second), VDCALBK_ERR_DROP);
        EXPECT_EQ(failing.Count(), 2) << "the next frame is posted again, not dropped as outstanding";
        EXPECT_EQ(second.References(), 1);
    }
    EXPECT_EQ(CallWith(pApc, third), VDCALBK_ERR_OK) << "once posts go through, calls are made again";
    EXPECT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(callback->LastArgs(), ExpectedArgs(third));
    // After the call's own reference, which goes once its message has been handled.
    owner.Invoke([&] { EXPECT_EQ(pApc->Release(), 0); });
    EXPECT_EQ(LiveMarshallers(), 0);
}

TEST_F(ApcTeardown, CallQueuedToAnOwnerThatEndedIsTakenBack) {
    for (const bool viaShutdown : {false, true})
    {
        SCOPED_TRACE(viaShutdown ? "taken back by Shutdown" : "taken back by the next call");
        auto callback = CTestCallback::Create();
        Sample queued, next;
        CCallbackApc *pApc = nullptr;
        CAMEvent evCreated, evEnd;
        WorkerThread owner([&] {
            pApc = NewApc(callback.Get());
            evCreated.Set();
            evEnd.Wait();
        });
        ASSERT_TRUE(evCreated.Wait(30000));
        EXPECT_EQ(CallWith(pApc, queued), VDCALBK_ERR_DROP);
        EXPECT_EQ(queued.References(), 1) << "a copy is queued instead";
        evEnd.Set();
        owner.Join();

        if (!viaShutdown)
        {
            EXPECT_EQ(CallWith(pApc, next), VDCALBK_ERR_DROP);
            EXPECT_EQ(queued.References(), 1);
            EXPECT_EQ(CallWith(pApc, next), VDCALBK_ERR_DROP);
            EXPECT_EQ(next.References(), 1) << "nothing queued to a thread that has ended";
        }
        pApc->Shutdown();
        EXPECT_EQ(queued.References(), 1);
        EXPECT_EQ(callback->CallCount(), 0);
        EXPECT_EQ(LiveMarshallersOnceSettled(), 0);
    }
}

// A call queued to an owner thread that then ends without pumping: once the filter's reference
// goes (its destruction) or the callback is replaced (Shutdown), everything the call held comes
// back, with no call made on the dead thread.
struct LostCallCase
{
    const char *name;
    bool shutdownBeforeTheThreadEnds;   // else the filter lets go after it ended
};
const LostCallCase kLostCalls[] = {{"FilterReleasedAfterTheOwnerEnded", false},
                                   {"ReplacedWhileQueuedThenTheOwnerEnded", true}};
void PrintTo(const LostCallCase &row, std::ostream *os)
{
    *os << row.name;
}

class LostQueuedCall : public ApcFixture, public testing::WithParamInterface<LostCallCase>
{
};

TEST_P(LostQueuedCall, EverythingIsGivenBackOnceTheOwnerThreadIsGone) {
    auto callback = CTestCallback::Create();
    auto allocator = CTestCallback::Create();   // stands in for the sample's allocator
    Sample queued(kSampleStart);
    std::atomic<REFERENCE_TIME> rtLast{kEarlierStart};
    CCallbackApc *pApc = nullptr;
    CAMEvent evCreated, evQueued;
    WorkerThread owner([&] {
        pApc = NewApc(callback.Get(), &rtLast);
        evCreated.Set();
        evQueued.Wait();   // ends without dispatching a message
    });
    ASSERT_TRUE(evCreated.Wait(30000));
    EXPECT_EQ(pApc->Call(&queued, kWidth, kHeight, kBitCount, kSize, kTopDown, allocator.Get()),
              VDCALBK_ERR_DROP);
    ASSERT_EQ(queued.References(), 1) << "a copy is queued instead";
    ASSERT_EQ(allocator->References(), 1);

    if (GetParam().shutdownBeforeTheThreadEnds)
        pApc->Shutdown();
    evQueued.Set();
    owner.Join();
    if (!GetParam().shutdownBeforeTheThreadEnds)
    {
        // What the filter's destructor does.
        pApc->DetachStartTime();
        pApc->Release();
    }

    EXPECT_EQ(LiveMarshallersOnceSettled(), 0);
    EXPECT_EQ(queued.References(), 1);
    EXPECT_EQ(allocator->References(), 1);
    EXPECT_EQ(callback->References(), 1);
    EXPECT_EQ(callback->CallCount(), 0);
    EXPECT_EQ(rtLast.load(), kEarlierStart);
}

INSTANTIATE_TEST_SUITE_P(All, LostQueuedCall, testing::ValuesIn(kLostCalls), CaseName<LostCallCase>);

} // namespace
