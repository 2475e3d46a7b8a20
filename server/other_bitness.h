// The other bitness's module on the same machine (a 32-bit and a 64-bit ZNTCalBk2.dll, each in its
// own registry view) shares the type library's registration: unregistering one must leave what the
// other still uses.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <memory>

// The system kind this process registers the type library under.
constexpr SYSKIND kOwnSysKind = sizeof(void *) == 8 ? SYS_WIN64 : SYS_WIN32;

// A registry key with its values and subkeys, read from one view and written back the same. Arrays of
// the sizes the key reports, each one allocation that can fail: unregistration runs where memory may
// be short, and nothing in the module throws for it.
struct RegistryTree
{
    struct Value
    {
        std::unique_ptr<WCHAR[]> name;   // empty: the default value
        DWORD type = REG_NONE;
        std::unique_ptr<BYTE[]> data;
        DWORD cbData = 0;
    };
    std::unique_ptr<WCHAR[]> name;
    std::unique_ptr<Value[]> values;
    DWORD cValues = 0;
    std::unique_ptr<RegistryTree[]> subkeys;
    DWORD cSubkeys = 0;
};

// The Interface keys of the library's interfaces as the other bitness's registry view holds them,
// taken before this module's library is unregistered. The platform's UnRegisterTypeLib may remove
// them from both views (Wine does), after which the other bitness can no longer marshal them;
// RestoreMissing puts back what went. Holds nothing where the other bitness has no library
// registered, or where there is no other view (a 32-bit system); without the memory for a key's
// copy, holds the others.
class COtherBitnessInterfaces
{
public:
    static COtherBitnessInterfaces Take();
    void RestoreMissing() const;

private:
    REGSAM m_view = 0;
    std::unique_ptr<RegistryTree[]> m_pKeys;   // named Interface\{IID}
    size_t m_cKeys = 0;
};
