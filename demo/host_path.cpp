#include "demo/host_path.h"

#include "demo/utf8.h"

#include <windows.h>

#include <memory>

namespace
{
// Wine's kernel32 exports this as cdecl (not WINAPI: the caller pops the argument, and a stdcall
// call would leave the stack 4 bytes off); the result is UTF-8, allocated on the process heap.
using UnixFileNameFn = char *(__cdecl *)(LPCWSTR);

struct ProcessHeapFree
{
    void operator()(char *p) const { HeapFree(GetProcessHeap(), 0, p); }
};

UnixFileNameFn WineUnixFileName()
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC pfn = kernel != nullptr ? GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr;
    // Through the generic function pointer type: the export's real type is known here only.
    return reinterpret_cast<UnixFileNameFn>(reinterpret_cast<void (*)()>(pfn));
}
}   // namespace

std::string HostPathOf(const std::string &folder, const std::string &name)
{
    const std::string windowsPath = folder + "\\" + name;
    const UnixFileNameFn toUnix = WineUnixFileName();
    if (toUnix == nullptr)
        return windowsPath;
    // The folder only: a pattern is no file name Wine could map.
    std::unique_ptr<char, ProcessHeapFree> unixFolder(toUnix(WideFromUtf8(folder).c_str()));
    return unixFolder ? std::string(unixFolder.get()) + "/" + name : windowsPath;
}
