#include "tests/server/other_bitness_keys.h"

#include <iterator>

#include "baseclasses/unique_handle.h"
#include "include/zntguids.h"
#include "tests/server/registry_dump.h"

namespace
{
const std::wstring kLibraryKey = L"TypeLib\\" + GuidString(LIBID_ZNTCallbackLib);
// The library's entry of the other system kind; the views share the TypeLib keys.
const std::wstring kOtherEntry = kLibraryKey + L"\\1.0\\0\\" + (sizeof(void *) == 8 ? L"win32" : L"win64");
const wchar_t kOtherPath[] = L"C:\\Other\\ZNTCalBk2.dll";
const wchar_t kUniversalMarshaller[] = L"{00020424-0000-0000-C000-000000000046}";

// What the other module's registration of the library writes for the dual interfaces.
struct Dual
{
    const IID *piid;
    const wchar_t *pName;
};
const Dual kDuals[] = {{&IID_IZNTCallback, L"IZNTCallback"}, {&IID_IZNTCallback1, L"IZNTCallback1"}};

struct Entry
{
    std::wstring key;
    const wchar_t *pName;   // nullptr: the default value
    std::wstring data;
    bool bOtherView;   // false: the views share the key
};

std::vector<Entry> Entries()
{
    std::vector<Entry> entries = {{kOtherEntry, nullptr, kOtherPath, false}};
    for (const Dual &dual : kDuals)
    {
        const std::wstring key = L"Interface\\" + GuidString(*dual.piid);
        entries.push_back({key, nullptr, dual.pName, true});
        entries.push_back({key + L"\\ProxyStubClsid32", nullptr, kUniversalMarshaller, true});
        entries.push_back({key + L"\\TypeLib", nullptr, GuidString(LIBID_ZNTCallbackLib), true});
        entries.push_back({key + L"\\TypeLib", L"Version", L"1.0", true});
    }
    return entries;
}

void WriteString(const Entry &entry, REGSAM view)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, entry.key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS)
        return;
    UniqueRegKey key(hKey);
    RegSetValueExW(hKey, entry.pName, 0, REG_SZ, reinterpret_cast<const BYTE *>(entry.data.c_str()),
                   static_cast<DWORD>((entry.data.size() + 1) * sizeof(wchar_t)));
}

std::wstring ReadString(const Entry &entry, REGSAM view)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, entry.key.c_str(), 0, KEY_READ | view, &hKey) != ERROR_SUCCESS)
        return L"(no key)";
    UniqueRegKey key(hKey);
    wchar_t data[128] = {};
    DWORD type = 0, cb = sizeof(data) - sizeof(wchar_t);
    if (RegQueryValueExW(hKey, entry.pName, nullptr, &type, reinterpret_cast<BYTE *>(data), &cb) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return L"(no string)";
    return data;
}

bool OwnLibraryRegistered()
{
    return KeyExists(HKEY_CLASSES_ROOT,
                     kLibraryKey + L"\\1.0\\0\\" + (sizeof(void *) == 8 ? L"win64" : L"win32"));
}
} // namespace

REGSAM OtherBitnessView()
{
    // Worked out here, not taken from the module under test.
    BOOL bWow64 = FALSE;
    if (sizeof(void *) == 8)
        return KEY_WOW64_32KEY;
    return IsWow64Process(GetCurrentProcess(), &bWow64) && bWow64 ? KEY_WOW64_64KEY : 0;
}

OtherBitnessKeys::OtherBitnessKeys() : m_view(OtherBitnessView()), m_bLibraryKeyMade(false)
{
    if (m_view == 0)
        return;
    m_bLibraryKeyMade = !KeyExists(HKEY_CLASSES_ROOT, kLibraryKey);
    // What could not be written shows as missing.
    for (const Entry &entry : Entries())
        WriteString(entry, entry.bOtherView ? m_view : 0);
}

OtherBitnessKeys::~OtherBitnessKeys()
{
    if (m_view == 0)
        return;
    for (const Dual &dual : kDuals)
    {
        const std::wstring key = L"Interface\\" + GuidString(*dual.piid);
        for (const wchar_t *pSubKey : {L"\\ProxyStubClsid32", L"\\TypeLib", L""})
            RegDeleteKeyExW(HKEY_CLASSES_ROOT, (key + pSubKey).c_str(), m_view, 0);
    }
    RegDeleteKeyW(HKEY_CLASSES_ROOT, kOtherEntry.c_str());
    // The library's own key, made for the other entry alone, holds nothing of this module's.
    if (m_bLibraryKeyMade && !OwnLibraryRegistered())
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kLibraryKey.c_str());
}

std::vector<std::wstring> OtherBitnessKeys::Missing() const
{
    std::vector<std::wstring> missing;
    if (m_view == 0)
        return missing;
    for (const Entry &entry : Entries())
    {
        const std::wstring data = ReadString(entry, entry.bOtherView ? m_view : 0);
        if (data != entry.data)
            missing.push_back(
                entry.key + L" " +
                (entry.pName != nullptr ? L"\"" + std::wstring(entry.pName) + L"\"" : L"default") + L": " +
                data);
    }
    return missing;
}
