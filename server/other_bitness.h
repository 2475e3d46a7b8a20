// The other bitness's module on the same machine (a 32-bit and a 64-bit ZNTCalBk2.dll, each in its
// own registry view) shares the type library's registration: unregistering one must leave what the
// other still uses.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

// The system kind this process registers the type library under.
constexpr SYSKIND kOwnSysKind = sizeof(void *) == 8 ? SYS_WIN64 : SYS_WIN32;

// A registry key with its values and subkeys, read from one view and written back the same.
struct RegistryTree
{
    struct Value
    {
        std::wstring name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    std::wstring name;
    std::vector<Value> values;
    std::vector<RegistryTree> subkeys;
};

// The Interface keys of the library's interfaces as the other bitness's registry view holds them,
// taken before this module's library is unregistered. The platform's UnRegisterTypeLib may remove
// them from both views (Wine does), after which the other bitness can no longer marshal them;
// RestoreMissing puts back what went. Holds nothing where the other bitness has no library
// registered, or where there is no other view (a 32-bit system).
class COtherBitnessInterfaces
{
public:
    static COtherBitnessInterfaces Take();
    void RestoreMissing() const;

private:
    REGSAM m_view = 0;
    std::vector<RegistryTree> m_keys;   // named Interface\{IID}
};
