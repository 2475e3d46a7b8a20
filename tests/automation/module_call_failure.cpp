#include "tests/automation/module_call_failure.h"

#include "harness/import_patch.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<DWORD> s_dwThread{0};
std::atomic<LONG> s_nth{0};
std::atomic<LONG> s_cCalls{0};
std::atomic<bool> s_bFailed{false};
std::atomic<void *> s_pOriginal{nullptr};

// Counts a call of the arming thread and decides whether it fails.
bool FailThisCall()
{
    if (GetCurrentThreadId() != s_dwThread.load())
        return false;
    const LONG n = ++s_cCalls;
    const LONG nth = s_nth.load();
    const bool bFail = nth == 0 || n == nth;
    if (bFail)
        s_bFailed = true;
    return bFail;
}

template <class Fn>
Fn Original()
{
    return reinterpret_cast<Fn>(s_pOriginal.load());
}

LPVOID WINAPI FailingCoTaskMemAlloc(SIZE_T cb)
{
    return FailThisCall() ? nullptr : Original<decltype(&FailingCoTaskMemAlloc)>()(cb);
}

void *__cdecl FailingMalloc(size_t cb)
{
    return FailThisCall() ? nullptr : Original<decltype(&FailingMalloc)>()(cb);
}

HANDLE WINAPI FailingCreateSemaphoreA(LPSECURITY_ATTRIBUTES pAttributes, LONG lInitial, LONG lMaximum,
                                      LPCSTR pName)
{
    if (!FailThisCall())
        return Original<decltype(&FailingCreateSemaphoreA)>()(pAttributes, lInitial, lMaximum, pName);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

struct StandIn
{
    ModuleCall call;
    const char *pDll;
    const char *pName;
    void *pReplacement;
};
const StandIn kStandIns[] = {
    {ModuleCall::CoTaskMemAlloc, "ole32.dll", "CoTaskMemAlloc",
     reinterpret_cast<void *>(&FailingCoTaskMemAlloc)},
    {ModuleCall::Malloc, "msvcrt.dll", "malloc", reinterpret_cast<void *>(&FailingMalloc)},
    {ModuleCall::CreateSemaphoreA, "kernel32.dll", "CreateSemaphoreA",
     reinterpret_cast<void *>(&FailingCreateSemaphoreA)},
};

const StandIn &StandInOf(ModuleCall call)
{
    for (const StandIn &standIn : kStandIns)
    {
        if (standIn.call == call)
            return standIn;
    }
    return kStandIns[0];
}
} // namespace

const char *ModuleCallName(ModuleCall call)
{
    return StandInOf(call).pName;
}

ModuleCallFailure::ModuleCallFailure(HMODULE hModule, ModuleCall call, LONG nth)
{
    const StandIn &standIn = StandInOf(call);
    for (const ImportSlot &slot : NamedImports(hModule))
    {
        if (lstrcmpiA(slot.pDll, standIn.pDll) != 0 || std::strcmp(slot.pName, standIn.pName) != 0)
            continue;
        s_pOriginal = *slot.ppSlot;
        s_cCalls = 0;
        s_bFailed = false;
        s_nth = nth;
        s_dwThread = GetCurrentThreadId();
        if (RetargetImport(slot.ppSlot, standIn.pReplacement))
        {
            m_ppSlot = slot.ppSlot;
            m_pOriginal = s_pOriginal.load();
        }
        else
        {
            s_dwThread = 0;
        }
        return;
    }
}

ModuleCallFailure::~ModuleCallFailure()
{
    if (m_ppSlot == nullptr)
        return;
    RetargetImport(m_ppSlot, m_pOriginal);
    s_dwThread = 0;
}

LONG ModuleCallFailure::Calls() const
{
    return s_cCalls.load();
}

bool ModuleCallFailure::Failed() const
{
    return s_bFailed.load();
}
