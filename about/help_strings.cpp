/*
 * Turns a filter's display name into a help file name, splits separator-delimited lists and joins
 * path parts, all in caller-supplied buffers of MAX_PATH characters. Names pass through one
 * filtering copy, first to drop blanks and then the characters a file name cannot hold, before a
 * suffix and extension are joined on. List callers take the count first and then fetch elements by
 * zero-based index; each fetch scans again from the start, so no state is kept between calls. The
 * narrow and wide list overloads forward to shared templates and so follow the same rules.
 */
#include "about/help_strings.h"

#include <strsafe.h>

#include <cstring>

namespace
{
constexpr char kInvalidFileNameChars[] = "\\/:*?\"<>|";

// Copies pszSrc without the characters for which drop() holds; refuses what would not fit.
template <class Drop>
int CopyWithout(const char *pszSrc, char *pszDst, Drop drop)
{
    if (pszSrc == nullptr || pszDst == nullptr)
        return HELP_ERR_NULL;
    size_t written = 0;
    for (const char *p = pszSrc; *p != '\0'; ++p)
    {
        // The loop ends before the terminator reaches drop(), which matters because strchr would
        // report '\0' as found in any set.
        if (drop(*p))
            continue;
        // Only kept characters count: 259 fit beside the terminator, and a 260th empties the
        // output, which is also the source when the copy runs in place.
        if (written + 1 >= MAX_PATH)
        {
            pszDst[0] = '\0';
            return HELP_ERR_TOO_LONG;
        }
        // Never ahead of the reading position, so the copy may run in place.
        pszDst[written++] = *p;
    }
    pszDst[written] = '\0';
    return HELP_OK;
}
// The list operations for either width: the registry's list is read wide, the names stay ANSI.
template <class Char>
int CountElements(const Char *pszList, Char chSep, int *pnCount)
{
    if (pszList == nullptr || pnCount == nullptr)
        return HELP_ERR_NULL;
    int count = 1;
    const Char *p = pszList;
    for (; *p != 0; ++p)
    {
        if (*p == chSep)
            ++count;
    }
    // Just one trailing separator is discounted: "a;b;" gives 1 + 2 - 1 = 2, and "a;;" also gives
    // 2, its second element being empty. The first test keeps p[-1] from reading before an empty
    // list.
    if (p != pszList && p[-1] == chSep)
        --count;
    *pnCount = count;
    return HELP_OK;
}

template <class Char>
int GetElement(const Char *pszList, int nIndex, Char chSep, Char *pszOut)
{
    if (pszList == nullptr || pszOut == nullptr || nIndex < 0)
        return HELP_ERR_NULL;
    // Emptied before the scan, so a missing or oversized element leaves an empty string; pszOut
    // must therefore not overlap the list.
    pszOut[0] = 0;
    const Char *start = pszList;
    for (int i = 0; i < nIndex; ++i)
    {
        // A separator of 0 is the terminator, which separates nothing.
        while (chSep != 0 && *start != 0 && *start != chSep)
            ++start;
        // In "a;b", index 1 steps past the separator to "b", while index 2 meets the terminator
        // first and fails. In "a;b;", index 2 still succeeds with an empty string, although the
        // count is 2.
        if (chSep == 0 || *start == 0)
            return HELP_ERR_NO_ELEMENT;
        ++start;
    }
    const Char *end = start;
    while (*end != 0 && *end != chSep)
        ++end;
    const size_t length = static_cast<size_t>(end - start);
    if (length >= MAX_PATH)
        return HELP_ERR_TOO_LONG;
    std::memcpy(pszOut, start, length * sizeof(Char));
    pszOut[length] = 0;
    return HELP_OK;
}
} // namespace

int RemoveChar(const char *pszSrc, char ch, char *pszDst)
{
    return CopyWithout(pszSrc, pszDst, [ch](char c) { return c == ch; });
}

int RemoveInvalidFileNameChars(const char *pszSrc, char *pszDst)
{
    return CopyWithout(pszSrc, pszDst,
                       [](char c) { return std::strchr(kInvalidFileNameChars, c) != nullptr; });
}

int CountListElements(const char *pszList, char chSep, int *pnCount)
{
    return CountElements(pszList, chSep, pnCount);
}

int CountListElements(const wchar_t *pszList, wchar_t chSep, int *pnCount)
{
    return CountElements(pszList, chSep, pnCount);
}

int GetListElement(const char *pszList, int nIndex, char chSep, char *pszOut)
{
    return GetElement(pszList, nIndex, chSep, pszOut);
}

int GetListElement(const wchar_t *pszList, int nIndex, wchar_t chSep, wchar_t *pszOut)
{
    return GetElement(pszList, nIndex, chSep, pszOut);
}

int CleanHelpName(const char *pszName, char *pszOut)
{
    const int result = RemoveChar(pszName, ' ', pszOut);
    if (result != HELP_OK)
        return result;
    // The second pass runs in place on the blank-free text, so "A/V: Mux" becomes "A/V:Mux" and
    // then "AVMux". The size limit already applied to the first pass, before these characters were
    // dropped.
    return RemoveInvalidFileNameChars(pszOut, pszOut);
}

int GetHelpPageFileName(const char *pszName, char *pszOut, BOOL bUiPage)
{
    // The bounded scan stops after 261 characters. A null name skips this test and gets -2 from
    // the cleaning step.
    if (pszName != nullptr && strnlen(pszName, kMaxHelpNameChars + 1) > kMaxHelpNameChars)
        return -1;
    char cleaned[MAX_PATH];
    if (pszOut == nullptr || CleanHelpName(pszName, cleaned) != HELP_OK)
        return -2;
    // With ".htm" a cleaned name may have up to 255 characters, with "_UI.htm" up to 252.
    if (!JoinWorkString(pszOut, cleaned, bUiPage == 1 ? "_UI" : "", ".htm"))
        return -2;
    return 0;
}

bool JoinWorkString(char *pszOut, const char *pszFirst, const char *pszSecond, const char *pszThird)
{
    if (SUCCEEDED(StringCchCopyA(pszOut, MAX_PATH, pszFirst)) &&
        SUCCEEDED(StringCchCatA(pszOut, MAX_PATH, pszSecond)) &&
        SUCCEEDED(StringCchCatA(pszOut, MAX_PATH, pszThird)))
        return true;
    // The StringCch calls leave truncated text when a part does not fit; clearing it keeps a
    // cut-off path from being used.
    pszOut[0] = '\0';
    return false;
}

bool JoinWorkString(wchar_t *pszOut, const wchar_t *pszFirst, const wchar_t *pszSecond,
                    const wchar_t *pszThird)
{
    if (SUCCEEDED(StringCchCopyW(pszOut, MAX_PATH, pszFirst)) &&
        SUCCEEDED(StringCchCatW(pszOut, MAX_PATH, pszSecond)) &&
        SUCCEEDED(StringCchCatW(pszOut, MAX_PATH, pszThird)))
        return true;
    pszOut[0] = L'\0';
    return false;
}
