#include "about/html_help.h"

#include <htmlhelp.h>

#include <atomic>

namespace
{
// The control's class; its InprocServer32 names the file, else the system's hhctrl.ocx.
constexpr WCHAR kHtmlHelpServerKey[] = L"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";

// Loaded once and kept for the life of the process: freeing it from a static destructor would run
// inside the module's detach, under the loader lock.
HtmlHelpFn s_pfnLoaded = nullptr;
bool s_bLoadFailed = false;
std::atomic<HtmlHelpFn> s_pfnReplacement{nullptr};

HMODULE LoadHtmlHelpControl()
{
    WCHAR path[MAX_PATH] = L"";
    DWORD cb = sizeof(path);
    // Terminated, and a REG_EXPAND_SZ path comes expanded (RRF_RT_REG_SZ takes both types).
    if (RegGetValueW(HKEY_CLASSES_ROOT, kHtmlHelpServerKey, nullptr, RRF_RT_REG_SZ, nullptr, path, &cb) ==
            ERROR_SUCCESS &&
        path[0] != L'\0')
    {
        if (HMODULE hModule = LoadLibraryW(path))
            return hModule;
    }
    // By name only from the system folder: a bare name would also find a file planted beside the host.
    return LoadLibraryExW(L"hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
} // namespace

HtmlHelpFn LoadHtmlHelp()
{
    if (s_pfnLoaded != nullptr || s_bLoadFailed)
        return s_pfnLoaded;
    HMODULE hModule = LoadHtmlHelpControl();
    if (hModule != nullptr)
        s_pfnLoaded =
            reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void *>(GetProcAddress(hModule, "HtmlHelpW")));
    if (s_pfnLoaded == nullptr)
    {
        if (hModule != nullptr)
            FreeLibrary(hModule);
        s_bLoadFailed = true;
    }
    return s_pfnLoaded;
}

HtmlHelpFn SetHtmlHelpFn(HtmlHelpFn pfnHtmlHelp)
{
    return s_pfnReplacement.exchange(pfnHtmlHelp);
}

int DisplayHtmlHelpTopic(const wchar_t *pszPath)
{
    if (pszPath == nullptr)
        return -1;
    HtmlHelpFn pfnHtmlHelp = s_pfnReplacement.load();
    if (pfnHtmlHelp == nullptr)
        pfnHtmlHelp = LoadHtmlHelp();
    if (pfnHtmlHelp != nullptr)
        pfnHtmlHelp(GetDesktopWindow(), pszPath, HH_DISPLAY_TOPIC, 0);
    return 0;
}
