/*
 * Measures memory use in two ways: how often allocation functions are called through the
 * executable's imports, and how much private memory the process has committed. CountAllocations
 * puts wrappers in the import slots; each wrapper adds one to a shared counter and passes its
 * arguments unchanged to the real function. The counter only grows, since frees are not tracked,
 * so a caller compares AllocationCount before and after the work it measures. PrivateBytes needs
 * none of this setup.
 */
#include "bench/allocation_count.h"

#include "harness/import_patch.h"

#include <objbase.h>
#include <oleauto.h>

#include <atomic>
#include <cstdlib>
#include <iterator>

namespace
{
std::atomic<LONGLONG> g_cAllocations{0};

void Count()
{
    // Relaxed order is enough: no increment is lost, and no other data is published through the
    // counter.
    g_cAllocations.fetch_add(1, std::memory_order_relaxed);
}

// The allocators' real entry points, read from the import slots they are taken from. operator new
// comes through malloc.
decltype(&malloc) g_pMalloc;
// Like its neighbours, null until the redirection fills it; the wrappers call through without a
// check, so they must be reached only by way of a redirected slot.
decltype(&calloc) g_pCalloc;
decltype(&realloc) g_pRealloc;
decltype(&HeapAlloc) g_pHeapAlloc;
decltype(&HeapReAlloc) g_pHeapReAlloc;
decltype(&GlobalAlloc) g_pGlobalAlloc;
decltype(&LocalAlloc) g_pLocalAlloc;
decltype(&VirtualAlloc) g_pVirtualAlloc;
decltype(&CoTaskMemAlloc) g_pCoTaskMemAlloc;
decltype(&CoTaskMemRealloc) g_pCoTaskMemRealloc;
decltype(&SysAllocString) g_pSysAllocString;
decltype(&SysAllocStringLen) g_pSysAllocStringLen;

void *__cdecl CountedMalloc(size_t cb)
{
    Count();
    return g_pMalloc(cb);
}
void *__cdecl CountedCalloc(size_t n, size_t cb)
{
    Count();
    return g_pCalloc(n, cb);
}
void *__cdecl CountedRealloc(void *p, size_t cb)
{
    // Counts calls, not new blocks: resizing in place adds one as well.
    Count();
    return g_pRealloc(p, cb);
}
LPVOID WINAPI CountedHeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T cb)
{
    Count();
    return g_pHeapAlloc(hHeap, dwFlags, cb);
}
LPVOID WINAPI CountedHeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID p, SIZE_T cb)
{
    Count();
    return g_pHeapReAlloc(hHeap, dwFlags, p, cb);
}
HGLOBAL WINAPI CountedGlobalAlloc(UINT uFlags, SIZE_T cb)
{
    Count();
    return g_pGlobalAlloc(uFlags, cb);
}
HLOCAL WINAPI CountedLocalAlloc(UINT uFlags, SIZE_T cb)
{
    Count();
    return g_pLocalAlloc(uFlags, cb);
}
LPVOID WINAPI CountedVirtualAlloc(LPVOID p, SIZE_T cb, DWORD dwType, DWORD dwProtect)
{
    // Reserving a range and then committing it in a second call adds two.
    Count();
    return g_pVirtualAlloc(p, cb, dwType, dwProtect);
}
LPVOID WINAPI CountedCoTaskMemAlloc(SIZE_T cb)
{
    Count();
    return g_pCoTaskMemAlloc(cb);
}
LPVOID WINAPI CountedCoTaskMemRealloc(LPVOID p, SIZE_T cb)
{
    Count();
    return g_pCoTaskMemRealloc(p, cb);
}
BSTR WINAPI CountedSysAllocString(const OLECHAR *psz)
{
    Count();
    return g_pSysAllocString(psz);
}
BSTR WINAPI CountedSysAllocStringLen(const OLECHAR *pch, UINT cch)
{
    Count();
    return g_pSysAllocStringLen(pch, cch);
}

}   // namespace

bool CountAllocations()
{
    // The static initialiser runs once, even with several threads calling, and later calls repeat
    // its answer. A second redirection could take the wrappers for the real functions and make
    // them call themselves.
    static const bool s_bCounting = [] {
        const ImportRedirect redirects[] = {
            RedirectOf("malloc", &CountedMalloc, &g_pMalloc),
            RedirectOf("calloc", &CountedCalloc, &g_pCalloc),
            RedirectOf("realloc", &CountedRealloc, &g_pRealloc),
            RedirectOf("HeapAlloc", &CountedHeapAlloc, &g_pHeapAlloc),
            RedirectOf("HeapReAlloc", &CountedHeapReAlloc, &g_pHeapReAlloc),
            RedirectOf("GlobalAlloc", &CountedGlobalAlloc, &g_pGlobalAlloc),
            RedirectOf("LocalAlloc", &CountedLocalAlloc, &g_pLocalAlloc),
            RedirectOf("VirtualAlloc", &CountedVirtualAlloc, &g_pVirtualAlloc),
            RedirectOf("CoTaskMemAlloc", &CountedCoTaskMemAlloc, &g_pCoTaskMemAlloc),
            RedirectOf("CoTaskMemRealloc", &CountedCoTaskMemRealloc, &g_pCoTaskMemRealloc),
            RedirectOf("SysAllocString", &CountedSysAllocString, &g_pSysAllocString),
            RedirectOf("SysAllocStringLen", &CountedSysAllocStringLen, &g_pSysAllocStringLen),
        };
        // Any positive result counts as success, so true does not promise that every function
        // listed is being counted.
        return RedirectImports(GetModuleHandleA(nullptr), redirects, std::size(redirects)) > 0;
    }();
    return s_bCounting;
}

LONGLONG AllocationCount()
{
    return g_cAllocations.load(std::memory_order_relaxed);
}

SIZE_T PrivateBytes()
{
    // Committed memory of the process's own, region by region: the system's private-usage counter is
    // not kept under Wine.
    SIZE_T cb = 0;
    MEMORY_BASIC_INFORMATION info{};
    // Each step begins where the last region ended: one at 0x10000 of size 0x3000 leads to a query
    // at 0x13000. Past the last user address VirtualQuery returns 0 and the walk ends. Other
    // threads may allocate meanwhile, so the sum is not an exact snapshot.
    for (const BYTE *p = nullptr; VirtualQuery(p, &info, sizeof(info)) == sizeof(info);
         p = static_cast<const BYTE *>(info.BaseAddress) + info.RegionSize)
    {
        // Leaves out reserved and free ranges, images and file mappings: of 1 MB reserved with 64
        // KB committed, only the 64 KB are added.
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            cb += info.RegionSize;
    }
    return cb;
}
