/*
 * Makes a loaded module's allocation and handle calls fail on demand by pointing its imports at
 * wrappers. InstallFailingCalls must come first; then each run calls PrepareFailures, holds
 * ArmedFailures around the calls under test, and reads InjectedFailures and FirstFailedCall. Each
 * failing wrapper asks Fails, which numbers calls across all functions and threads with shared
 * atomics, and either gives that function's failure result or forwards to the saved original.
 * Message boxes and refused registry deletions are recorded under a lock whether armed or not.
 * Aborts and unhandled faults print the run's label before the process ends.
 */
#include "tests/injection/failing_calls.h"

#include "harness/import_patch.h"

#include <objbase.h>
#include <oleauto.h>
#ifdef _MSC_VER
#include <intrin.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

namespace
{
std::atomic<bool> g_armed{false};
std::atomic<FailureMode> g_mode{FailureMode::NthOnly};
// Counted from 1, since Fails increments the count before comparing: with 1, the first armed call
// fails.
std::atomic<LONG> g_nth{0};
std::atomic<LONG> g_cCalls{0};
std::atomic<LONG> g_cInjected{0};
// Holds the caller's pointer, not a copy, so names passed to Fails must outlive the run; the
// wrappers pass string literals.
std::atomic<const char *> g_pFirstFailed{nullptr};

std::mutex g_recordLock;   // guards the records below
std::vector<std::string> g_boxes;
std::vector<std::string> g_refusedDeletions;
// Set by the test's thread between runs, read when the process is about to end: a fixed buffer, as
// the heap may be what broke.
char g_label[128] = "";

// Calls made inside a spared call of this thread.
thread_local int t_cSpared = 0;

// Counts a call of pName while armed; true when this one is to fail.
bool Fails(const char *pName)
{
    // Unarmed and spared calls return before the count, so they take no number and do not shift
    // which call is the Nth.
    if (!g_armed.load() || t_cSpared > 0)
        return false;
    // The atomic increment gives each call its own number even when several threads call at once,
    // so under NthOnly two calls cannot both be the Nth.
    const LONG call = ++g_cCalls;
    const LONG nth = g_nth.load();
    // With nth = 3, NthOnly fails call 3 alone and lets 4 through; FromNth fails 3, 4, 5 and so
    // on.
    const bool fail = g_mode.load() == FailureMode::NthOnly ? call == nth : call >= nth;
    if (!fail)
        return false;
    ++g_cInjected;
    if (getenv("ZNT_INJECTION_TRACE") != nullptr)
        std::fprintf(stderr, "  failing %s (call %ld)\n", pName, call);
    const char *pNone = nullptr;
    // The exchange succeeds only while the pointer is still null, so later failures, or one racing
    // on another thread, leave the first name in place.
    g_pFirstFailed.compare_exchange_strong(pNone, pName);
    return true;
}

// Originals that the wrappers forward to; InstallFailingCalls hands each one's address to
// RedirectOf beside its wrapper. A wrapper must have its original's exact signature and calling
// convention, as the module calls it through the same import.
decltype(&malloc) g_pMalloc;
decltype(&calloc) g_pCalloc;
decltype(&realloc) g_pRealloc;
decltype(&_strdup) g_pStrdup;
decltype(&CoTaskMemAlloc) g_pCoTaskMemAlloc;
decltype(&SysAllocString) g_pSysAllocString;
decltype(&SafeArrayCreateVector) g_pSafeArrayCreateVector;
decltype(&GlobalAlloc) g_pGlobalAlloc;
decltype(&GlobalLock) g_pGlobalLock;
decltype(&CreateSemaphoreA) g_pCreateSemaphoreA;
decltype(&CreateEventA) g_pCreateEventA;
decltype(&OpenThread) g_pOpenThread;
decltype(&CreateThreadpoolWait) g_pCreateThreadpoolWait;
decltype(&RegisterClassA) g_pRegisterClassA;
decltype(&CreateWindowExA) g_pCreateWindowExA;
decltype(&CreateDialogParamW) g_pCreateDialogParamW;
decltype(&StringFromGUID2) g_pStringFromGUID2;
decltype(&LoadTypeLib) g_pLoadTypeLib;
decltype(&MessageBoxA) g_pMessageBoxA;
decltype(&RegDeleteTreeW) g_pRegDeleteTreeW;
decltype(&RegDeleteKeyW) g_pRegDeleteKeyW;
// Not decltype(&abort): clang counts the runtime's noreturn attribute in abort's type, and no
// [[noreturn]] replacement has that type.
void(__cdecl *g_pAbort)();

void *__cdecl FailingMalloc(size_t cb)
{
    return Fails("malloc") ? nullptr : g_pMalloc(cb);
}
void *__cdecl FailingCalloc(size_t n, size_t cb)
{
    return Fails("calloc") ? nullptr : g_pCalloc(n, cb);
}
// A failure returns null without calling the original, so the old block stays valid and still
// belongs to the caller, as with a real failed realloc. The size is tested first, so a call with
// size 0 is not counted either.
void *__cdecl FailingRealloc(void *p, size_t cb)
{
    // A size of 0 frees: nothing to fail.
    return cb != 0 && Fails("realloc") ? nullptr : g_pRealloc(p, cb);
}
char *__cdecl FailingStrdup(const char *psz)
{
    return Fails("_strdup") ? nullptr : g_pStrdup(psz);
}
LPVOID WINAPI FailingCoTaskMemAlloc(SIZE_T cb)
{
    return Fails("CoTaskMemAlloc") ? nullptr : g_pCoTaskMemAlloc(cb);
}
BSTR WINAPI FailingSysAllocString(const OLECHAR *psz)
{
    return Fails("SysAllocString") ? nullptr : g_pSysAllocString(psz);
}
SAFEARRAY *WINAPI FailingSafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    return Fails("SafeArrayCreateVector") ? nullptr : g_pSafeArrayCreateVector(vt, lLbound, cElements);
}

// Sets the last error along with the failure value, as the real functions do. A caller that builds
// its HRESULT from GetLastError would otherwise read a stale code, and a stale 0 turns into S_OK.
// The callers name T explicitly because a bare nullptr would deduce nullptr_t, not the handle
// type.
template <class T>
T NoMemory(T failed)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failed;
}

HGLOBAL WINAPI FailingGlobalAlloc(UINT uFlags, SIZE_T cb)
{
    return Fails("GlobalAlloc") ? NoMemory<HGLOBAL>(nullptr) : g_pGlobalAlloc(uFlags, cb);
}
LPVOID WINAPI FailingGlobalLock(HGLOBAL hMem)
{
    return Fails("GlobalLock") ? NoMemory<LPVOID>(nullptr) : g_pGlobalLock(hMem);
}
HANDLE WINAPI FailingCreateSemaphoreA(LPSECURITY_ATTRIBUTES pAttributes, LONG lInitial, LONG lMaximum,
                                      LPCSTR pName)
{
    return Fails("CreateSemaphoreA") ? NoMemory<HANDLE>(nullptr)
                                     : g_pCreateSemaphoreA(pAttributes, lInitial, lMaximum, pName);
}
HANDLE WINAPI FailingCreateEventA(LPSECURITY_ATTRIBUTES pAttributes, BOOL bManualReset, BOOL bInitialState,
                                  LPCSTR pName)
{
    return Fails("CreateEventA") ? NoMemory<HANDLE>(nullptr)
                                 : g_pCreateEventA(pAttributes, bManualReset, bInitialState, pName);
}
HANDLE WINAPI FailingOpenThread(DWORD dwAccess, BOOL bInherit, DWORD dwThreadId)
{
    return Fails("OpenThread") ? NoMemory<HANDLE>(nullptr) : g_pOpenThread(dwAccess, bInherit, dwThreadId);
}
PTP_WAIT WINAPI FailingCreateThreadpoolWait(PTP_WAIT_CALLBACK pfn, PVOID pContext,
                                            PTP_CALLBACK_ENVIRON pEnvironment)
{
    return Fails("CreateThreadpoolWait") ? NoMemory<PTP_WAIT>(nullptr)
                                         : g_pCreateThreadpoolWait(pfn, pContext, pEnvironment);
}
ATOM WINAPI FailingRegisterClassA(const WNDCLASSA *pClass)
{
    return Fails("RegisterClassA") ? NoMemory<ATOM>(0) : g_pRegisterClassA(pClass);
}
HWND WINAPI FailingCreateWindowExA(DWORD dwExStyle, LPCSTR pClass, LPCSTR pName, DWORD dwStyle, int x, int y,
                                   int cx, int cy, HWND hParent, HMENU hMenu, HINSTANCE hInstance,
                                   LPVOID pParam)
{
    return Fails("CreateWindowExA") ? NoMemory<HWND>(nullptr)
                                    : g_pCreateWindowExA(dwExStyle, pClass, pName, dwStyle, x, y, cx, cy,
                                                         hParent, hMenu, hInstance, pParam);
}
HWND WINAPI FailingCreateDialogParamW(HINSTANCE hInstance, LPCWSTR pTemplate, HWND hParent, DLGPROC pfn,
                                      LPARAM lParam)
{
    return Fails("CreateDialogParamW") ? NoMemory<HWND>(nullptr)
                                       : g_pCreateDialogParamW(hInstance, pTemplate, hParent, pfn, lParam);
}
// Fails with 0, the function's own answer for a buffer that is too small; the buffer is left
// unwritten, so a caller that ignores the result reads whatever it held before.
int WINAPI FailingStringFromGUID2(REFGUID rguid, LPOLESTR psz, int cchMax)
{
    return Fails("StringFromGUID2") ? 0 : g_pStringFromGUID2(rguid, psz, cchMax);
}
HRESULT WINAPI FailingLoadTypeLib(LPCOLESTR pFile, ITypeLib **ppLib)
{
    // The out pointer is cleared on failure, so a caller that releases whatever it finds there
    // does not release an uninitialised value.
    if (Fails("LoadTypeLib"))
    {
        *ppLib = nullptr;
        return E_OUTOFMEMORY;
    }
    return g_pLoadTypeLib(pFile, ppLib);
}

// Answers without showing anything, since a modal box would block the run until someone closed it.
// The lock is needed because the module may ask from any thread; a null text is recorded as an
// empty string.
int WINAPI AnsweredMessageBoxA(HWND, LPCSTR pText, LPCSTR, UINT)
{
    std::lock_guard<std::mutex> lock(g_recordLock);
    g_boxes.emplace_back(pText != nullptr ? pText : "");
    return IDOK;
}

// A name that could not be built is empty or ends in a separator: deleting it would take its
// parent's whole tree (every class, interface or library).
bool NamesAParent(HKEY hKey, LPCWSTR pSubKey)
{
    // Must come before the last character is read: with length 0, cch - 1 would wrap around. A
    // null name counts too, as RegDeleteTreeW then empties hKey itself.
    if (pSubKey == nullptr || pSubKey[0] == L'\0')
        return true;
    const size_t cch = wcslen(pSubKey);
    // Catches a path whose last part came out empty: "CLSID\" plus nothing is "CLSID\", whichever
    // key it is relative to.
    if (pSubKey[cch - 1] == L'\\')
        return true;
    // The names below are shared roots only directly under HKEY_CLASSES_ROOT; under another key
    // the same name may be an ordinary subkey.
    if (hKey != HKEY_CLASSES_ROOT)
        return false;
    for (LPCWSTR pRoot : {L"CLSID", L"Interface", L"TypeLib"})
    {
        // Registry key names ignore case, so "clsid" is refused like "CLSID", while a longer path
        // such as "CLSID\{...}" matches none and may be deleted.
        if (lstrcmpiW(pSubKey, pRoot) == 0)
            return true;
    }
    return false;
}

// Records the attempt in the form RegDeleteTreeW("CLSID\") for TakeRefusedDeletions, and gives the
// module an ordinary registry error, so it carries on as after a real refusal.
LSTATUS RefuseDeletion(const char *pFunction, LPCWSTR pSubKey)
{
    char name[300] = "";
    if (pSubKey != nullptr)
        WideCharToMultiByte(CP_UTF8, 0, pSubKey, -1, name, sizeof(name), nullptr, nullptr);
    std::lock_guard<std::mutex> lock(g_recordLock);
    g_refusedDeletions.push_back(std::string(pFunction) + "(\"" + name + "\")");
    return ERROR_ACCESS_DENIED;
}

LSTATUS WINAPI GuardedRegDeleteTreeW(HKEY hKey, LPCWSTR pSubKey)
{
    return NamesAParent(hKey, pSubKey) ? RefuseDeletion("RegDeleteTreeW", pSubKey)
                                       : g_pRegDeleteTreeW(hKey, pSubKey);
}
LSTATUS WINAPI GuardedRegDeleteKeyW(HKEY hKey, LPCWSTR pSubKey)
{
    return NamesAParent(hKey, pSubKey) ? RefuseDeletion("RegDeleteKeyW", pSubKey)
                                       : g_pRegDeleteKeyW(hKey, pSubKey);
}

// Where the process was when it came to an end it cannot report itself. Written with what little
// stack a thread has left once it has overflowed: no runtime formatting.
void PrintWhere(const char *pWhat)
{
    // Static rather than local, to spare the stack of a thread that has just overflowed it.
    static char s_line[512];
    const char *pFirst = g_pFirstFailed.load();
    lstrcpynA(s_line, pWhat, sizeof(s_line));
    for (const char *pPart : {" during ", static_cast<const char *>(g_label), "; first failed call ",
                              pFirst != nullptr ? pFirst : "none", "\n"})
    {
        // Each part is appended at the current end with the room left there. The text is at most
        // 511 characters, so at least 1 byte remains, and lstrcpynA then writes just the
        // terminator: overlong text is cut, not overrun.
        const int cch = lstrlenA(s_line);
        lstrcpynA(s_line + cch, pPart, static_cast<int>(sizeof(s_line)) - cch);
    }
    DWORD cbWritten = 0;
    // Goes straight to the error handle, with no runtime stream or its buffer in between, as the
    // process ends right after.
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), s_line, static_cast<DWORD>(lstrlenA(s_line)), &cbWritten,
              nullptr);
}

// std::terminate ends here: the process cannot go on.
[[noreturn]] void __cdecl ReportedAbort()
{
    PrintWhere("abort() in ZNTCalBk2.dll (terminate: a C++ exception left the module?)");
    // Exit code 4 tells an abort from a fault, which ends with 3. TerminateProcess is not declared
    // noreturn, so the endless loop below keeps the function's promise not to return.
    TerminateProcess(GetCurrentProcess(), 4);
    for (;;)
        Sleep(INFINITE);
}

// A fault nobody handles (the stack overflow of a runaway recursion among them) says where it was
// before the program's own report ends the process.
LPTOP_LEVEL_EXCEPTION_FILTER g_pfnPreviousFilter;

// Prints the label first, then hands the fault to the filter that was set before, which in these
// test programs is the one main installs ahead of the tests.
LONG WINAPI ReportWhereAndPassOn(EXCEPTION_POINTERS *pInfo)
{
    const DWORD code = pInfo->ExceptionRecord->ExceptionCode;
    if (code == EXCEPTION_STACK_OVERFLOW)
    {
        // The program's own report needs more stack than is left: end here, as it would.
        PrintWhere("stack overflow (a runaway recursion)");
        TerminateProcess(GetCurrentProcess(), 3);
    }
    PrintWhere("unhandled fault");
    return g_pfnPreviousFilter != nullptr ? g_pfnPreviousFilter(pInfo) : EXCEPTION_CONTINUE_SEARCH;
}

using EnumPinsFn = HRESULT(STDMETHODCALLTYPE *)(IBaseFilter *, IEnumPins **);
EnumPinsFn g_pEnumPins;

// The address flag makes the call read its name argument as an address inside a module. The
// reference count is left alone, so the handle needs no FreeLibrary; an address in no module gives
// null.
HMODULE ModuleOf(const void *pAddress)
{
    HMODULE hModule = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCSTR>(pAddress), &hModule);
    return hModule;
}

// Stands in for EnumPins in the filters' method table and decides by who called. The return
// address must be taken in this function itself: inside a helper it would point back into this
// program instead of at the caller.
HRESULT STDMETHODCALLTYPE SparedEnumPins(IBaseFilter *pThis, IEnumPins **ppEnum)
{
#ifdef _MSC_VER
    const void *pCaller = _ReturnAddress();
#else
    const void *pCaller = __builtin_return_address(0);
#endif
    const bool bSpared = ModuleOf(pCaller) == GetModuleHandleA("quartz.dll");
    // A per-thread counter, so other threads' calls still count meanwhile and a nested spared call
    // does not end the outer one's sparing. The same bSpared decides both steps, keeping them
    // balanced.
    t_cSpared += bSpared ? 1 : 0;
    const HRESULT hr = g_pEnumPins(pThis, ppEnum);
    t_cSpared -= bSpared ? 1 : 0;
    return hr;
}
}   // namespace

void SpareEnumPinsCalledByTheGraph(IBaseFilter *pFilter)
{
    // Every filter of the module shares one table of methods: IUnknown's three, GetClassID, the six
    // of IMediaFilter, then EnumPins.
    constexpr size_t kEnumPins = 10;
    // Runs once per process, as the filters share the table. A second pass would save
    // SparedEnumPins as the original, and it would then call itself without end.
    static const bool s_bSpared = [pFilter] {
        void **pMethods = *reinterpret_cast<void ***>(pFilter);
        // Saved before the slot is changed, so a call arriving through the new entry finds the
        // original to forward to. Slots count from 0: 3 + 1 + 6 = 10 methods come first, making
        // EnumPins slot 10.
        g_pEnumPins = reinterpret_cast<EnumPinsFn>(pMethods[kEnumPins]);
        return RetargetImport(&pMethods[kEnumPins], reinterpret_cast<void *>(&SparedEnumPins));
    }();
    (void)s_bSpared;
}

bool InstallFailingCalls(HMODULE hModule)
{
    // The static makes later calls return the first result without redirecting again, even for a
    // different hModule. Tests can therefore call this in every SetUp.
    static const bool s_bInstalled = [hModule] {
        const ImportRedirect redirects[] = {
            RedirectOf("malloc", &FailingMalloc, &g_pMalloc),
            RedirectOf("calloc", &FailingCalloc, &g_pCalloc),
            RedirectOf("realloc", &FailingRealloc, &g_pRealloc),
            RedirectOf("_strdup", &FailingStrdup, &g_pStrdup),
            RedirectOf("CoTaskMemAlloc", &FailingCoTaskMemAlloc, &g_pCoTaskMemAlloc),
            RedirectOf("SysAllocString", &FailingSysAllocString, &g_pSysAllocString),
            RedirectOf("SafeArrayCreateVector", &FailingSafeArrayCreateVector, &g_pSafeArrayCreateVector),
            RedirectOf("GlobalAlloc", &FailingGlobalAlloc, &g_pGlobalAlloc),
            RedirectOf("GlobalLock", &FailingGlobalLock, &g_pGlobalLock),
            RedirectOf("CreateSemaphoreA", &FailingCreateSemaphoreA, &g_pCreateSemaphoreA),
            RedirectOf("CreateEventA", &FailingCreateEventA, &g_pCreateEventA),
            RedirectOf("OpenThread", &FailingOpenThread, &g_pOpenThread),
            RedirectOf("CreateThreadpoolWait", &FailingCreateThreadpoolWait, &g_pCreateThreadpoolWait),
            RedirectOf("RegisterClassA", &FailingRegisterClassA, &g_pRegisterClassA),
            RedirectOf("CreateWindowExA", &FailingCreateWindowExA, &g_pCreateWindowExA),
            RedirectOf("CreateDialogParamW", &FailingCreateDialogParamW, &g_pCreateDialogParamW),
            RedirectOf("StringFromGUID2", &FailingStringFromGUID2, &g_pStringFromGUID2),
            RedirectOf("LoadTypeLib", &FailingLoadTypeLib, &g_pLoadTypeLib),
            RedirectOf("MessageBoxA", &AnsweredMessageBoxA, &g_pMessageBoxA),
            RedirectOf("RegDeleteTreeW", &GuardedRegDeleteTreeW, &g_pRegDeleteTreeW),
            RedirectOf("RegDeleteKeyW", &GuardedRegDeleteKeyW, &g_pRegDeleteKeyW),
            RedirectOf("abort", &ReportedAbort, &g_pAbort),
        };
        // Setting the filter a second time would save ReportWhereAndPassOn as its own predecessor
        // and recurse on a fault; the static above prevents it.
        g_pfnPreviousFilter = SetUnhandledExceptionFilter(ReportWhereAndPassOn);
        // One redirected import is enough for success, so functions the module does not import are
        // no error.
        return RedirectImports(hModule, redirects, std::size(redirects)) > 0;
    }();
    return s_bInstalled;
}

void PrepareFailures(FailureMode mode, LONG nth)
{
    // Disarmed before the counters are reset, so that module threads still running stop taking
    // numbers from the new run. Arming is left to ArmedFailures.
    g_armed = false;
    g_cCalls = 0;
    g_cInjected = 0;
    g_pFirstFailed = nullptr;
    g_mode = mode;
    g_nth = nth;
}

// Only raises the flag; the count is kept. With nth = 7 and 5 calls in a first stretch, the second
// call of the next stretch is the one that fails.
ArmedFailures::ArmedFailures()
{
    g_armed = true;
}

// Disarms on every way out of the scope, early returns included. The flag is not a counter, so
// stretches must not be nested: the inner one's end would disarm the outer.
ArmedFailures::~ArmedFailures()
{
    g_armed = false;
}

// Still 0 after a run means that the run never reached its Nth call, which is how the test loop
// knows it has tried every N.
LONG InjectedFailures()
{
    return g_cInjected.load();
}

std::string FirstFailedCall()
{
    const char *pName = g_pFirstFailed.load();
    return pName != nullptr ? pName : "";
}

std::vector<std::string> TakeMessageBoxes()
{
    std::lock_guard<std::mutex> lock(g_recordLock);
    // Swaps in an empty list under the lock, so a message recorded at the same moment lands in
    // either this result or the next, and is neither lost nor given twice.
    return std::exchange(g_boxes, {});
}

std::vector<std::string> TakeRefusedDeletions()
{
    std::lock_guard<std::mutex> lock(g_recordLock);
    return std::exchange(g_refusedDeletions, {});
}

void SetRunLabel(const std::string &label)
{
    // Cuts the label to 127 characters plus the terminator, so PrintWhere can always read it as a
    // complete string.
    lstrcpynA(g_label, label.c_str(), sizeof(g_label));
    if (getenv("ZNT_INJECTION_TRACE") != nullptr)
        std::fprintf(stderr, "%s\n", label.c_str());
}
