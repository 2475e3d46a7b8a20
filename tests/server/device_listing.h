// What the system device enumerator lists in a filter category.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

struct CategoryEntry
{
    std::wstring friendlyName;
    std::wstring instance;     // the moniker's display name after the category
    std::optional<DWORD> merit;
};

// The entry of the class in the category, when listed (COM must be initialised).
std::optional<CategoryEntry> FindInCategory(REFCLSID category, REFCLSID clsid);
