#include "about/help_lookup.h"

#include <strsafe.h>

#include <cstring>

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

// The value is read into this many bytes; one more keeps a terminator after any value.
constexpr DWORD kHelpPathBytes = 2600;

// What the lookup looks for, built once from the cleaned name.
struct HelpFiles
{
    char szPage[MAX_PATH];     // Filters\<name>.htm
    char szUiPage[MAX_PATH];   // Filters\<name>_UI.htm
    char szTopic[MAX_PATH];    // ::/Filters/<name>.htm
};

bool BuildHelpFiles(const char *pszName, HelpFiles *pFiles)
{
    char cleaned[MAX_PATH];
    return CleanHelpName(pszName, cleaned) == HELP_OK &&
           JoinWorkString(pFiles->szPage, "Filters\\", cleaned, ".htm") &&
           JoinWorkString(pFiles->szUiPage, "Filters\\", cleaned, "_UI.htm") &&
           JoinWorkString(pFiles->szTopic, "::/Filters/", cleaned, ".htm");
}

bool ReadHelpPath(char (&list)[kHelpPathBytes + 1])
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHelpPathKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    UniqueRegKey key(hKey);
    DWORD cb = kHelpPathBytes;
    // Any value type; what is read stays terminated by the spare byte.
    return RegQueryValueExA(key.Get(), kHelpPathValue, nullptr, nullptr, reinterpret_cast<BYTE *>(list),
                            &cb) == ERROR_SUCCESS;
}

// Opens directory + file when it exists; a candidate that would not fit is not looked for.
bool OpenIfExists(const char *pszDirectory, const char *pszFile)
{
    char candidate[MAX_PATH];
    if (!JoinWorkString(candidate, pszDirectory, pszFile) || !FileExists(candidate))
        return false;
    ShellOpenFile(candidate);
    return true;
}

// The compiled file wins even without a topic for the filter; its path with the topic must fit.
bool ShowCompiledIfExists(const char *pszDirectory, const HelpFiles &files)
{
    char candidate[MAX_PATH];
    if (!JoinWorkString(candidate, pszDirectory, kCompiledHelpFile) || !FileExists(candidate))
        return false;
    if (FAILED(StringCchCatA(candidate, MAX_PATH, files.szTopic)))
        return false;
    DisplayHtmlHelpTopic(candidate);
    return true;
}

bool SearchDirectory(const char *pszDirectory, const HelpFiles &files)
{
    return ShowCompiledIfExists(pszDirectory, files) || OpenIfExists(pszDirectory, files.szPage) ||
           OpenIfExists(pszDirectory, files.szUiPage);
}

// Element index of the list with a trailing backslash; false when it does not fit.
bool DirectoryElement(const char *pszList, int index, char (&directory)[MAX_PATH])
{
    if (GetListElement(pszList, index, ';', directory) != HELP_OK)
        return false;
    const size_t length = std::strlen(directory);
    if (length > 0 && directory[length - 1] == '\\')
        return true;
    return SUCCEEDED(StringCchCatA(directory, MAX_PATH, "\\"));
}

// The drive and directory of the module, ending in a backslash.
bool ModuleDirectory(char (&directory)[MAX_PATH])
{
    const DWORD length = GetModuleFileNameA(g_hModule, directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    char *slash = std::strrchr(directory, '\\');
    if (slash == nullptr)
        return false;
    slash[1] = '\0';
    return true;
}

int ReportNotFound(const char *pszName, const HelpFiles &files)
{
    char text[3 * MAX_PATH + 128];
    StringCchPrintfA(text, ARRAYSIZE(text),
                     "The following help files were not found in the help path(s): \n\n"
                     "- ...\\%s\n- ...\\%s\n- ...\\%s\n",
                     files.szPage, files.szUiPage, kCompiledHelpFile);
    ShowMessageBox(nullptr, text, pszName, MB_OK);
    return kNotFound;
}
} // namespace

bool FileExists(const char *pszPath)
{
    return pszPath != nullptr && GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES;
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
    char list[kHelpPathBytes + 1] = {};
    if (!ReadHelpPath(list))
        return kNoHelpPath;
    int count = 0;
    if (CountListElements(list, ';', &count) != HELP_OK)
        return kNoHelpPath;
    for (int i = 0; i < count; ++i)
    {
        // An element that would not fit a work string names no directory that can be searched.
        char directory[MAX_PATH];
        if (DirectoryElement(list, i, directory) && SearchDirectory(directory, files))
            return kShown;
    }
    char moduleDirectory[MAX_PATH];
    if (!ModuleDirectory(moduleDirectory))
        return kNoHelpPath;
    if (OpenIfExists(moduleDirectory, files.szPage) || OpenIfExists(moduleDirectory, files.szUiPage))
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
