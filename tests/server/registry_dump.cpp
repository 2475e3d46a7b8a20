/*
 * Turns registry keys into values and text lines that tests can compare. All lookups go through
 * OpenKey, and a key that cannot be opened for reading counts as missing. The dump walks the tree
 * depth first with paths relative to the starting key, so subtrees from different places can be
 * compared, and the final sort makes the enumeration order irrelevant.
 */
#include "tests/server/registry_dump.h"

#include <objbase.h>

#include <algorithm>

#include "baseclasses/unique_handle.h"

namespace
{
UniqueRegKey OpenKey(HKEY hRoot, const std::wstring &path)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return UniqueRegKey();
    return UniqueRegKey(hKey);
}

// String types keep their stored characters, terminators included, so a missing terminator shows
// up as a difference. Other types become hex in byte order: a REG_DWORD of 1 reads 01000000.
std::wstring ValueText(DWORD type, const std::vector<BYTE> &data)
{
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)
    {
        std::wstring text(reinterpret_cast<const wchar_t *>(data.data()), data.size() / sizeof(wchar_t));
        return text;
    }
    static const wchar_t kHex[] = L"0123456789abcdef";
    std::wstring text;
    for (BYTE b : data)
    {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

void DumpInto(HKEY hKey, const std::wstring &relative, std::vector<std::wstring> *pLines)
{
    pLines->push_back(relative + L"|");
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[16384];
        DWORD cchName = 16384;
        DWORD type = 0;
        DWORD cbData = 0;
        // The first call only learns the data size, the second fetches the data.
        if (RegEnumValueW(hKey, i, name, &cchName, nullptr, &type, nullptr, &cbData) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(cbData);
        // The first call replaced the buffer size with the name's length, which would be too small
        // for the name and its terminator.
        cchName = 16384;
        RegEnumValueW(hKey, i, name, &cchName, nullptr, &type, data.data(), &cbData);
        data.resize(cbData);
        pLines->push_back(relative + L"|" + name + L"|" + std::to_wstring(type) + L"|" +
                          ValueText(type, data));
    }
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[256];
        DWORD cchName = 256;
        if (RegEnumKeyExW(hKey, i, name, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        UniqueRegKey subKey = OpenKey(hKey, name);
        if (subKey)
            DumpInto(subKey.Get(), relative + L"\\" + name, pLines);
    }
}
} // namespace

bool KeyExists(HKEY hRoot, const std::wstring &path)
{
    return static_cast<bool>(OpenKey(hRoot, path));
}

std::optional<std::wstring> ReadString(HKEY hRoot, const std::wstring &path, const wchar_t *pValueName)
{
    UniqueRegKey key = OpenKey(hRoot, path);
    if (!key)
        return std::nullopt;
    wchar_t data[1024];
    // Keeps one character free, because stored strings need not be terminated. A value that does
    // not fit makes the query fail and reads as nothing.
    DWORD cbData = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key.Get(), pValueName, nullptr, &type, reinterpret_cast<BYTE *>(data), &cbData) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    data[cbData / sizeof(wchar_t)] = L'\0';
    return std::wstring(data);
}

std::vector<std::wstring> DumpKey(HKEY hRoot, const std::wstring &path)
{
    std::vector<std::wstring> lines;
    UniqueRegKey key = OpenKey(hRoot, path);
    if (key)
        DumpInto(key.Get(), L"", &lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::wstring GuidString(REFGUID guid)
{
    // 38 characters with braces and hyphens, plus the terminator.
    wchar_t text[39];
    StringFromGUID2(guid, text, 39);
    return text;
}
