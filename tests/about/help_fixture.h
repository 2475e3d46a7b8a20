// A help lookup's world of its own: two help directories and a root in a fresh temporary folder
// (the current directory's drive root stands for the root of an empty list element), the test
// program's directory as the module's, and HKEY_LOCAL_MACHINE redirected to a scratch key so the
// help path list can be set and removed freely.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/about/help_seams.h"
#include "tests/support/redirected_registry_key.h"

class HelpWorld
{
public:
    HelpWorld();
    ~HelpWorld();
    HelpWorld(const HelpWorld &) = delete;
    HelpWorld &operator=(const HelpWorld &) = delete;

    // Directories by letter: 'A' and 'B' (help directories), 'M' (the module's), 'R' (the root
    // of the current drive).
    std::string Dir(char which) const;
    // Creates the file (or, with asDirectory, a directory of that name) under a directory.
    void Create(char which, const std::string &relative, bool asDirectory = false);

    // The help path list: written as given, or the key or the value left out.
    void SetPath(const std::string &value);
    void SetPath(const std::wstring &value);   // stored wide, as REG_SZ
    void RemovePathValue();
    void RemoveKey();

private:
    std::filesystem::path m_root;
    std::filesystem::path m_savedCurrent;
    std::vector<std::filesystem::path> m_created;   // outside m_root, removed one by one
    std::optional<RedirectedRegistryKey> m_machine;   // made last, undone first
};
