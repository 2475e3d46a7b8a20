// The string work of the help lookup: cleaning a filter name into a file name, and reading the help
// path list. Names are 8-bit ANSI strings; the list and the paths built from it come wide as well,
// so that a folder the ANSI code page cannot spell keeps its name. Every output is a work string of
// MAX_PATH characters (259 and a terminator) and is never written past that: a result that would
// not fit is refused.
#pragma once

#include <windows.h>

// Results of the supporting operations: 0 success, -1 a null pointer (or a negative index).
inline constexpr int HELP_OK = 0;
inline constexpr int HELP_ERR_NULL = -1;
// GetListElement: fewer separators than the index asks to move past.
inline constexpr int HELP_ERR_NO_ELEMENT = -2;
// The result would not fit a work string; the output is left empty.
inline constexpr int HELP_ERR_TOO_LONG = -3;

// The longest name the lookup accepts.
inline constexpr size_t kMaxHelpNameChars = 260;

// Copies pszSrc to pszDst (MAX_PATH characters) without any ch.
int RemoveChar(const char *pszSrc, char ch, char *pszDst);
// Copies without the nine characters a file name cannot hold; pszDst may be pszSrc.
int RemoveInvalidFileNameChars(const char *pszSrc, char *pszDst);
// 1 + the separators, less one when the list ends in a separator; an empty list is one element.
int CountListElements(const char *pszList, char chSep, int *pnCount);
int CountListElements(const wchar_t *pszList, wchar_t chSep, int *pnCount);
// Element nIndex, blanks kept; an empty element is an empty string.
int GetListElement(const char *pszList, int nIndex, char chSep, char *pszOut);
int GetListElement(const wchar_t *pszList, int nIndex, wchar_t chSep, wchar_t *pszOut);

// The name without blanks and the removed characters, "_UI" when bUiPage, then ".htm", into pszOut
// (MAX_PATH characters). -1 when the name is longer than 260 characters, -2 when it cannot be
// cleaned or the file name would not fit.
int GetHelpPageFileName(const char *pszName, char *pszOut, BOOL bUiPage);
// The name without blanks and without the characters a file name cannot hold.
int CleanHelpName(const char *pszName, char *pszOut);

// Joins the parts into out; false (and out empty) when they do not fit in MAX_PATH characters.
bool JoinWorkString(char *pszOut, const char *pszFirst, const char *pszSecond, const char *pszThird = "");
bool JoinWorkString(wchar_t *pszOut, const wchar_t *pszFirst, const wchar_t *pszSecond,
                    const wchar_t *pszThird = L"");
