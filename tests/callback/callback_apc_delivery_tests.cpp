// How a frame reaches the callback: inline on the owner thread, posted from any other thread with a
// bounded wait, and dropped at once while a call is outstanding.
#include "tests/callback/apc_fixture.h"
#include "harness/import_patch.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <memory>

#include <ostream>
#include <string>
#include <tuple>

namespace
{

// PM_NOREMOVE leaves the message queued, so asking doesn't change what a later pump delivers. Only
// the calling thread's queue is searched, which makes the answer meaningful on the owner thread
// alone.
bool CallQueuedForThisThread()
{
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_APC_CALL, WM_APC_CALL, PM_NOREMOVE) != FALSE;
}

enum class Path
{
    Direct,   // the streaming thread is the owner thread
    Posted,   // the owner thread runs a message loop; the test thread streams
};

// One scripted outcome: what the callback and the two sample methods answer, then what Call must
// return and which side effects must follow. The two flags are separate because a callback can run
// without a start time being written.
struct DeliveryCase
{
    const char *name;
    HRESULT hrCallback;
    HRESULT hrGetPointer;
    HRESULT hrGetTime;
    HRESULT expected;
    bool called;
    bool timeWritten;
};

// The callback's own result comes back unchanged, even a code such as 2. VFW_S_NO_STOP_TIME is a
// success code, so the start time still counts; a failing GetTime only leaves the target alone,
// while a failing GetPointer ends the call before the callback and becomes its result.
const DeliveryCase kDeliveryCases[] = {
    {"Ok", VDCALBK_ERR_OK, S_OK, S_OK, VDCALBK_ERR_OK, true, true},
    {"Drop", VDCALBK_ERR_DROP, S_OK, S_OK, VDCALBK_ERR_DROP, true, true},
    {"DeliverLastFrame", VDCALBK_ERR_DELIVERLASTFRAME, S_OK, S_OK, VDCALBK_ERR_DELIVERLASTFRAME, true, true},
    {"OtherSuccessCode", 2, S_OK, S_OK, 2, true, true},
    {"CallbackError", E_UNEXPECTED, S_OK, S_OK, E_UNEXPECTED, true, true},
    {"NoStopTime", VDCALBK_ERR_OK, S_OK, VFW_S_NO_STOP_TIME, VDCALBK_ERR_OK, true, true},
    {"GetTimeFails", VDCALBK_ERR_OK, S_OK, VFW_E_SAMPLE_TIME_NOT_SET, VDCALBK_ERR_OK, true, false},
    {"GetPointerFails", VDCALBK_ERR_OK, E_OUTOFMEMORY, S_OK, E_OUTOFMEMORY, false, false},
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// place of its raw bytes.
void PrintTo(const DeliveryCase &row, std::ostream *os)
{
    *os << row.name;
}

class DeliveryOnEachPath : public ApcFixture,
                           public testing::WithParamInterface<std::tuple<Path, DeliveryCase>>
{
};

// Builds names such as DirectOk and PostedGetTimeFails. GoogleTest needs them unique and free of
// spaces and punctuation.
std::string DeliveryName(const testing::TestParamInfo<std::tuple<Path, DeliveryCase>> &info)
{
    return std::string(std::get<0>(info.param) == Path::Direct ? "Direct" : "Posted") +
           std::get<1>(info.param).name;
}

// A window procedure that refuses every window: the marshaller then finds its class but gets no window.
LRESULT CALLBACK RefusingWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Answering FALSE to WM_NCCREATE makes window creation fail and return a null handle.
    return uMsg == WM_NCCREATE ? FALSE : DefWindowProcA(hwnd, uMsg, wParam, lParam);
}

TEST_P(DeliveryOnEachPath, ResultArgumentsThreadAndStartTime) {
    const auto &[path, row] = GetParam();
    auto callback = CTestCallback::Create(Answering(row.hrCallback));
    Sample sample(kSampleStart);
    sample.m_hrGetPointer = row.hrGetPointer;
    sample.m_hrGetTime = row.hrGetTime;
    std::atomic<REFERENCE_TIME> rtLast{kEarlierStart};

    HRESULT hr = E_FAIL;
    DWORD dwOwner = 0;
    if (path == Path::Direct)
    {
        // Creating the marshaller here makes the test thread its owner, so the call below runs
        // inline.
        CCallbackApc *pApc = NewApc(callback.Get(), &rtLast);
        hr = CallWith(pApc, sample);
        dwOwner = GetCurrentThreadId();
        EXPECT_FALSE(CallQueuedForThisThread()) << "the direct path posts nothing";
        EXPECT_EQ(pApc->Release(), 0);
    }
    else
    {
        OwnerThread owner;
        CCallbackApc *pApc = NewApcOn(owner, callback.Get(), &rtLast);
        hr = CallWith(pApc, sample);
        dwOwner = owner.Id();
        // Released on the owner thread, so the window goes within this Invoke, before the thread
        // ends.
        owner.Invoke([&] { EXPECT_EQ(pApc->Release(), 0); });
    }

    EXPECT_EQ(hr, row.expected);
    // Stops the test on a wrong count, since the thread and arguments below mean nothing without a
    // call.
    ASSERT_EQ(callback->CallCount(), row.called ? 1 : 0);
    if (row.called)
    {
        EXPECT_EQ(callback->LastThreadId(), dwOwner);
        EXPECT_EQ(callback->LastArgs(), ExpectedArgs(sample));
    }
    // A written target reads 4,000,000; an untouched one keeps 1,000,000.
    EXPECT_EQ(rtLast.load(), row.timeWritten ? kSampleStart : kEarlierStart);
    EXPECT_EQ(sample.References(), 1);
}

// Two paths times eight rows give sixteen tests.
INSTANTIATE_TEST_SUITE_P(All, DeliveryOnEachPath,
                         testing::Combine(testing::Values(Path::Direct, Path::Posted),
                                          testing::ValuesIn(kDeliveryCases)),
                         DeliveryName);

class ApcDelivery : public ApcFixture
{
};

// The callback runs on the test thread, so nothing here can open the gate while it waits. Getting
// the callback's own answer and not VDCALBK_ERR_DROP shows that a slow direct call isn't treated
// as timed out.
TEST_F(ApcDelivery, DirectCallHasNoTimeLimit) {
    auto callback = CTestCallback::Create(Answering(VDCALBK_ERR_DELIVERLASTFRAME));
    callback->CloseGate(600);
    Sample sample;
    CCallbackApc *pApc = NewApc(callback.Get());

    EXPECT_EQ(CallWith(pApc, sample), VDCALBK_ERR_DELIVERLASTFRAME);
    EXPECT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(pApc->Release(), 0);
}

TEST_F(ApcDelivery, WithoutCallbackDirectPassesAndPostedFails) {
    Sample sample;
    OwnerThread owner;
    CCallbackApc *pDirect = NewApc(nullptr);
    CCallbackApc *pPosted = NewApcOn(owner, nullptr);

    // Having no callback counts as success on the direct path but as E_FAIL on the posted one; in
    // both cases the sample's pointer is never requested.
    EXPECT_EQ(CallWith(pDirect, sample), S_OK);
    EXPECT_EQ(sample.GetPointerCalls(), 0);
    EXPECT_EQ(CallWith(pPosted, sample), E_FAIL);
    EXPECT_EQ(sample.GetPointerCalls(), 0);

    EXPECT_EQ(pDirect->Release(), 0);
    owner.Invoke([&] { EXPECT_EQ(pPosted->Release(), 0); });
}

TEST_F(ApcDelivery, CallbackOutlastingTheWaitDropsThenFinishesWithItsOwnFrame) {
    auto callback = CTestCallback::Create(Answering(VDCALBK_ERR_OK));
    callback->CloseGate();
    Sample first(kSampleStart), meanwhile(kSampleStart + 1), next(kSampleStart + 2);
    std::atomic<REFERENCE_TIME> rtLast{kEarlierStart};
    OwnerThread owner;
    CCallbackApc *pApc = NewApcOn(owner, callback.Get(), &rtLast);

    // The closed gate keeps the callback from returning, so the bounded wait runs out and the
    // caller gets a drop although the call goes on.
    EXPECT_EQ(CallWith(pApc, first), VDCALBK_ERR_DROP);
    // Makes sure the callback is really running, not just queued, before the second frame is
    // offered.
    ASSERT_TRUE(callback->WaitEntered());
    EXPECT_EQ(CallWith(pApc, meanwhile), VDCALBK_ERR_DROP);
    EXPECT_EQ(meanwhile.Touches(), 0) << "a frame dropped while a call is outstanding is not touched";

    callback->OpenGate();
    // The late call finishes on the owner thread, so its results are read only after this barrier.
    owner.Barrier();
    EXPECT_EQ(callback->CallCount(), 1);
    EXPECT_EQ(callback->LastArgs(), ExpectedArgs(first)) << "the late call runs with its own frame";
    EXPECT_EQ(rtLast.load(), kSampleStart);
    EXPECT_EQ(first.References(), 1);

    // With the late call finished the marshaller accepts frames again, and the target moves from
    // 4,000,000 to 4,000,002; the dropped frame's 4,000,001 never shows up.
    EXPECT_EQ(CallWith(pApc, next), VDCALBK_ERR_OK);
    EXPECT_EQ(callback->CallCount(), 2);
    EXPECT_EQ(callback->LastArgs(), ExpectedArgs(next));
    EXPECT_EQ(rtLast.load(), kSampleStart + 2);
    owner.Invoke([&] { EXPECT_EQ(pApc->Release(), 0); });
}

// An owner that does not pump: the frame waits its bound, then gives the upstream its buffer back
// (it may have no other) and the queued call carries a copy, which the late call sees with the
// frame's start; the copy is kept for the next such frame. Without memory for the copy the call is
// cancelled: the callback is not called, and the marshaller is idle once the owner dispatches.
struct LateCopyCase
{
    const char *name;
    bool bNoMemory;
};
const LateCopyCase kLateCopies[] = {{"Copied", false}, {"NoMemoryForTheCopy", true}};
void PrintTo(const LateCopyCase &row, std::ostream *os)
{
    *os << row.name;
}

// Makes this program's allocations of exactly cb bytes fail while it lives.
class FailingAllocationsOf
{
public:
    explicit FailingAllocationsOf(size_t cb)
        : m_patch("msvcrt.dll", "malloc", reinterpret_cast<void *>(&Malloc))
    {
        s_cbFailing = cb;
    }
    ~FailingAllocationsOf() { s_cbFailing = 0; }
    bool Applied() const { return m_patch.Applied(); }

private:
    static void *__cdecl Malloc(size_t cb) { return cb == s_cbFailing.load() ? nullptr : s_pfnMalloc(cb); }

    static inline std::atomic<size_t> s_cbFailing{0};
    static inline decltype(&malloc) s_pfnMalloc = reinterpret_cast<decltype(&malloc)>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "malloc")));
    ImportPatch m_patch;
};

class QueuedPastItsWait : public ApcFixture, public testing::WithParamInterface<LateCopyCase>
{
};

TEST_P(QueuedPastItsWait, GivesTheFrameBackAndQueuesACopy) {
    const LateCopyCase &row = GetParam();
    auto callback = CTestCallback::Create(Answering(VDCALBK_ERR_DELIVERLASTFRAME));
    std::atomic<REFERENCE_TIME> rtLast{kEarlierStart};
    CCallbackApc *pApc = NewApc(callback.Get(), &rtLast);
    std::vector<LONG> lateData;
    for (BYTE round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first timeout" : "second timeout");
        Sample first(kSampleStart + round), meanwhile;
        for (LONG i = 0; i < kSize; ++i)
            first.Buffer()[i] = static_cast<BYTE>(i + round);
        const std::vector<BYTE> picture = first.Bytes();

        HRESULT hrFirst = S_OK, hrMeanwhile = S_OK;
        {
            std::unique_ptr<FailingAllocationsOf> noMemory;
            if (row.bNoMemory)
            {
                noMemory = std::make_unique<FailingAllocationsOf>(kSize);
                ASSERT_TRUE(noMemory->Applied());
            }
            WorkerThread([&] {
                hrFirst = CallWith(pApc, first);
                hrMeanwhile = CallWith(pApc, meanwhile);
            }).Join();
        }
        EXPECT_EQ(hrFirst, VDCALBK_ERR_DROP);
        EXPECT_EQ(hrMeanwhile, VDCALBK_ERR_DROP);
        EXPECT_EQ(meanwhile.Touches(), 0);
        EXPECT_EQ(first.References(), 1) << "the upstream's buffer is given back";
        std::fill_n(first.Buffer(), kSize, BYTE{0xEE});   // the upstream fills it again

        PumpMessages();
        const int cExpected = row.bNoMemory ? 0 : round + 1;
        ASSERT_EQ(callback->CallCount(), cExpected);
        if (!row.bNoMemory)
        {
            const CallbackCall call = callback->Calls().back();
            EXPECT_EQ(call.picture, picture);
            EXPECT_NE(call.pData, ExpectedArgs(first)[0]);
            EXPECT_EQ(rtLast.load(), kSampleStart + round);
            lateData.push_back(call.pData);
        }
        else
        {
            EXPECT_EQ(rtLast.load(), kEarlierStart);
        }
    }
    if (!row.bNoMemory)
    {
        EXPECT_EQ(lateData[0], lateData[1]) << "the copy's buffer is reused";
    }

    Sample next;
    HRESULT hrNext = S_OK;
    EXPECT_EQ(RunWhilePumping([&] { hrNext = CallWith(pApc, next); }), S_OK);
    EXPECT_EQ(hrNext, VDCALBK_ERR_DELIVERLASTFRAME);
    EXPECT_EQ(callback->LastArgs(), ExpectedArgs(next)) << "a call in time gets the frame's own buffer";
    EXPECT_EQ(pApc->Release(), 0);
}

INSTANTIATE_TEST_SUITE_P(All, QueuedPastItsWait, testing::ValuesIn(kLateCopies), CaseName<LateCopyCase>);

TEST_F(ApcDelivery, WithoutAWindowEveryCallDrops) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RefusingWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = APC_WINDOW_CLASS;
    // Has to come before NewApc, so that the marshaller meets this class under its own class name.
    ASSERT_NE(RegisterClassA(&wc), 0);
    auto callback = CTestCallback::Create();
    Sample direct, posted;
    CCallbackApc *pApc = NewApc(callback.Get());
    EXPECT_TRUE(ApcWindowsOf(GetCurrentThreadId()).empty());

    // Even the inline path needs the window: on the owner thread itself the frame is dropped
    // untouched.
    EXPECT_EQ(CallWith(pApc, direct), VDCALBK_ERR_DROP);
    HRESULT hrPosted = S_OK;
    EXPECT_EQ(RunWhilePumping([&] { hrPosted = CallWith(pApc, posted); }), S_OK);
    EXPECT_EQ(hrPosted, VDCALBK_ERR_DROP);

    EXPECT_EQ(callback->CallCount(), 0);
    EXPECT_EQ(direct.Touches(), 0);
    EXPECT_EQ(posted.Touches(), 0);
    EXPECT_EQ(pApc->Release(), 0);
    // The marshaller may have unregistered the class already.
    UnregisterClassA(APC_WINDOW_CLASS, GetModuleHandleA(nullptr));
}

TEST_F(ApcDelivery, SetCallbackHoldsExactlyOneReference) {
    auto first = CTestCallback::Create();
    auto second = CTestCallback::Create();
    Sample sample(kSampleStart);
    std::atomic<REFERENCE_TIME> rtLast{kEarlierStart};
    CCallbackApc *pApc = NewApc(first.Get(), &rtLast);
    // One reference is held by the test and one by the marshaller.
    EXPECT_EQ(first->References(), 2);

    // The callback stays the same but the start time target is replaced by null, so the next call
    // leaves rtLast at 1,000,000.
    pApc->SetCallback(first.Get(), nullptr);
    EXPECT_EQ(first->References(), 2) << "setting the same callback again adds nothing";
    EXPECT_EQ(CallWith(pApc, sample), VDCALBK_ERR_OK);
    EXPECT_EQ(rtLast.load(), kEarlierStart) << "no start time target, no write";

    // Switching gives back the first callback's reference, 2 to 1, and takes one on the second, 1
    // to 2.
    pApc->SetCallback(second.Get(), &rtLast);
    EXPECT_EQ(first->References(), 1);
    EXPECT_EQ(second->References(), 2);
    EXPECT_EQ(CallWith(pApc, sample), VDCALBK_ERR_OK);
    EXPECT_EQ(second->CallCount(), 1);
    EXPECT_EQ(rtLast.load(), kSampleStart);

    // A null callback returns the reference while the marshaller is still alive, without waiting
    // for its last Release.
    pApc->SetCallback(nullptr, &rtLast);
    EXPECT_EQ(second->References(), 1);
    EXPECT_EQ(pApc->Release(), 0);
}

} // namespace
