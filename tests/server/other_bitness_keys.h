// What the module of the other bitness registers in its own registry view beside this one (a 32-bit
// and a 64-bit ZNTCalBk2.dll on one machine): the type library's entry of its system kind, and the
// Interface keys of the dual interfaces. Unregistering this module must leave all of it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The registry view of the other bitness (KEY_WOW64_32KEY or KEY_WOW64_64KEY), or 0 on a 32-bit
// system, which has none.
REGSAM OtherBitnessView();

// Writes the other module's entries when made, and removes them again when it goes. Writes nothing
// where there is no other view.
class OtherBitnessKeys
{
public:
    OtherBitnessKeys();
    ~OtherBitnessKeys();
    OtherBitnessKeys(const OtherBitnessKeys &) = delete;
    OtherBitnessKeys &operator=(const OtherBitnessKeys &) = delete;

    // One line for each value that no longer holds what was written; empty when all is there.
    std::vector<std::wstring> Missing() const;

private:
    REGSAM m_view;
    bool m_bLibraryKeyMade;   // the library's key did not exist before
};
