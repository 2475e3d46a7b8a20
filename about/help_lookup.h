// The help lookup: given a filter's display name, searches the help path list of the registry and
// then the module's own directory for the compiled help file or the filter's own page, and shows
// the first that exists. Paths are read, built and opened wide: the name is ANSI, but a folder of
// the list or of the module may be one the ANSI code page cannot spell. Runs on the caller's thread
// (a property frame's), keeps no state and takes no lock; it blocks while its message box is open.
#pragma once

#include <windows.h>

// The registry's help path list: a ";"-separated list of directories in the value "Path".
inline constexpr WCHAR kHelpPathKey[] = L"SOFTWARE\\Zantwerk\\DShow\\Help";
inline constexpr WCHAR kHelpPathValue[] = L"Path";
inline constexpr WCHAR kCompiledHelpFile[] = L"znfilters.chm";

// 0 shown, -1 nothing found (after its own message), -2 name longer than 260 characters, -3 no
// help path list (or a failed supporting operation); only -1 shows anything.
int ShowFilterHelp(const char *pszName);

// A help request (F1) for pszName: the lookup, then "Can't find help file." when it showed no help.
void AnswerHelpRequest(const char *pszName);

// The file system has an entry of that name (a directory counts).
bool FileExists(const wchar_t *pszPath);
