#include "about/help_lookup.h"

#include <strsafe.h>

#include <cstring>
#include <cwchar>

#include "about/help_strings.h"
#include "about/html_help.h"
#include "about/shell_open.h"
#include "baseclasses/message_box.h"
#include "baseclasses/module.h"
#include "baseclasses/unique_handle.h"

namespace
{
constexpr int kShown = 0;
constexpr int kNotFound = -1;
constexpr int kNameTooLong = -2;
constexpr int kNoHelpPath = -3;

// The value is read into this many characters; one more keeps a terminator after any value.
constexpr DWORD kHelpPathChars = 2600;

// What the lookup looks for, built once from the cleaned name: ANSI for the message, wide for the
// paths.
struct HelpFiles
{
    char szPage[MAX_PATH];      // Filters\<name>.htm
    char szUiPage[MAX_PATH];    // Filters\<name>_UI.htm
    WCHAR wszPage[MAX_PATH];
    WCHAR wszUiPage[MAX_PATH];
    WCHAR wszTopic[MAX_PATH];   // ::/Filters/<name>.htm
};

bool Widen(const char *pszText, WCHAR (&wide)[MAX_PATH])
{
    return MultiByteToWideChar(CP_ACP, 0, pszText, -1, wide, MAX_PATH) != 0;
}

bool BuildHelpFiles(const char *pszName, HelpFiles *pFiles)
{
    char cleaned[MAX_PATH];
    char topic[MAX_PATH];
    return CleanHelpName(pszName, cleaned) == HELP_OK &&
           JoinWorkString(pFiles->szPage, "Filters\\", cleaned, ".htm") &&
           JoinWorkString(pFiles->szUiPage, "Filters\\", cleaned, "_UI.htm") &&
           JoinWorkString(topic, "::/Filters/", cleaned, ".htm") && Widen(pFiles->szPage, pFiles->wszPage) &&
           Widen(pFiles->szUiPage, pFiles->wszUiPage) && Widen(topic, pFiles->wszTopic);
}

// A value of a string type is read as it is stored; any other type holds bytes, taken as ANSI text
// as a narrow read would take them.
bool ReadHelpPath(WCHAR (&list)[kHelpPathChars + 1])
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHelpPathKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    UniqueRegKey key(hKey);
    DWORD type = REG_NONE;
    DWORD cb = kHelpPathChars * sizeof(WCHAR);
    if (RegQueryValueExW(key.Get(), kHelpPathValue, nullptr, &type, reinterpret_cast<BYTE *>(list), &cb) !=
        ERROR_SUCCESS)
        return false;
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)
        return true;   // terminated by the spare character
    if (cb > kHelpPathChars)
        return false;
    char bytes[kHelpPathChars + 1] = {};
    std::memcpy(bytes, list, cb);
    return MultiByteToWideChar(CP_ACP, 0, bytes, -1, list, kHelpPathChars + 1) != 0;
}

// Opens directory + file when it exists; a candidate that would not fit is not looked for.
bool OpenIfExists(const WCHAR *pszDirectory, const WCHAR *pszFile)
{
    WCHAR candidate[MAX_PATH];
    if (!JoinWorkString(candidate, pszDirectory, pszFile) || !FileExists(candidate))
        return false;
    ShellOpenFile(candidate);
    return true;
}

// The compiled file wins even without a topic for the filter; its path with the topic must fit.
bool ShowCompiledIfExists(const WCHAR *pszDirectory, const HelpFiles &files)
{
    WCHAR candidate[MAX_PATH];
    if (!JoinWorkString(candidate, pszDirectory, kCompiledHelpFile) || !FileExists(candidate))
        return false;
    if (FAILED(StringCchCatW(candidate, MAX_PATH, files.wszTopic)))
        return false;
    DisplayHtmlHelpTopic(candidate);
    return true;
}

bool SearchDirectory(const WCHAR *pszDirectory, const HelpFiles &files)
{
    return ShowCompiledIfExists(pszDirectory, files) || OpenIfExists(pszDirectory, files.wszPage) ||
           OpenIfExists(pszDirectory, files.wszUiPage);
}

// Element index of the list with a trailing backslash; false when it does not fit.
bool DirectoryElement(const WCHAR *pszList, int index, WCHAR (&directory)[MAX_PATH])
{
    if (GetListElement(pszList, index, L';', directory) != HELP_OK)
        return false;
    const size_t length = std::wcslen(directory);
    if (length > 0 && directory[length - 1] == L'\\')
        return true;
    return SUCCEEDED(StringCchCatW(directory, MAX_PATH, L"\\"));
}

// The drive and directory of the module, ending in a backslash.
bool ModuleDirectory(WCHAR (&directory)[MAX_PATH])
{
    if (FAILED(GetModulePathW(g_hModule, directory)))
        return false;
    WCHAR *slash = std::wcsrchr(directory, L'\\');
    if (slash == nullptr)
        return false;
    slash[1] = L'\0';
    return true;
}

int ReportNotFound(const char *pszName, const HelpFiles &files)
{
    char text[3 * MAX_PATH + 128];
    StringCchPrintfA(text, ARRAYSIZE(text),
                     "The following help files were not found in the help path(s): \n\n"
                     "- ...\\%s\n- ...\\%s\n- ...\\znfilters.chm\n",
                     files.szPage, files.szUiPage);
    ShowMessageBox(nullptr, text, pszName, MB_OK);
    return kNotFound;
}
} // namespace

bool FileExists(const wchar_t *pszPath)
{
    return pszPath != nullptr && GetFileAttributesW(pszPath) != INVALID_FILE_ATTRIBUTES;
}

int ShowFilterHelp(const char *pszName)
{
    if (pszName == nullptr)
        return kNoHelpPath;
    if (strnlen(pszName, kMaxHelpNameChars + 1) > kMaxHelpNameChars)
        return kNameTooLong;
    HelpFiles files;
    if (!BuildHelpFiles(pszName, &files))
        return kNoHelpPath;
    WCHAR list[kHelpPathChars + 1] = {};
    if (!ReadHelpPath(list))
        return kNoHelpPath;
    int count = 0;
    if (CountListElements(list, L';', &count) != HELP_OK)
        return kNoHelpPath;
    for (int i = 0; i < count; ++i)
    {
        // An element that would not fit a work string names no directory that can be searched.
        WCHAR directory[MAX_PATH];
        if (DirectoryElement(list, i, directory) && SearchDirectory(directory, files))
            return kShown;
    }
    WCHAR moduleDirectory[MAX_PATH];
    if (!ModuleDirectory(moduleDirectory))
        return kNoHelpPath;
    if (OpenIfExists(moduleDirectory, files.wszPage) || OpenIfExists(moduleDirectory, files.wszUiPage))
        return kShown;
    return ReportNotFound(pszName, files);
}

void AnswerHelpRequest(const char *pszName)
{
    // The lookup's own box runs a message loop, in which a frame may let the page go and free the
    // record that holds the name: the second box takes its caption from a copy.
    char szName[MAX_PATH];
    StringCchCopyA(szName, MAX_PATH, pszName != nullptr ? pszName : "");
    if (ShowFilterHelp(szName) != 0)
        ShowMessageBox(nullptr, "Can't find help file.", szName, MB_OK);
}
