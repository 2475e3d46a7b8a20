/*
 * Builds and tears down the surroundings a help lookup reads: temporary directories, the current
 * directory and the registry's help path. The constructor redirects HKEY_LOCAL_MACHINE to a
 * scratch key, and the methods that write or remove the path rely on that redirection being in
 * force. Create notes what it makes, and the destructor removes it again. Current directory and
 * registry redirection belong to the whole process, so two such objects should not overlap.
 */
#include "tests/about/help_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "baseclasses/module.h"

namespace fs = std::filesystem;

namespace
{
constexpr wchar_t kScratchKey[] = L"Software\\ZANT Tests\\About\\Machine";

fs::path ModuleDirectory()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}
} // namespace

HelpWorld::HelpWorld()
{
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test programs running at the same time apart.
    m_root = fs::path(temp) / ("znt-help-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "A");
    fs::create_directories(m_root / "B");
    m_savedCurrent = fs::current_path();
    // The root of an empty list element is this folder's drive.
    fs::current_path(m_root);
    g_hModule = GetModuleHandleA(nullptr);

    m_machine.emplace(HKEY_LOCAL_MACHINE, kScratchKey);
    EXPECT_EQ(m_machine->Created(), ERROR_SUCCESS);
    EXPECT_EQ(m_machine->Redirected(), ERROR_SUCCESS);
}

HelpWorld::~HelpWorld()
{
    m_machine.reset();
    // Backwards, so files go before the folders that hold them.
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
    {
        std::error_code ignored;
        fs::remove(*it, ignored);
    }
    // Windows does not remove a directory that is some process's current one, so this must come
    // before the removal.
    fs::current_path(m_savedCurrent);
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string HelpWorld::Dir(char which) const
{
    switch (which)
    {
    case 'A':
        return (m_root / "A").string();
    case 'B':
        return (m_root / "B").string();
    case 'M':
        return ModuleDirectory().string();
    default:
        return m_root.root_name().string();
    }
}

// Missing parents go in at the front, the outermost ending up first: "x\y\f" gives x, x\y, then
// the file.
void HelpWorld::Create(char which, const std::string &relative, bool asDirectory)
{
    // The added backslash matters for the root: "C:" alone would make the path relative to the
    // drive's current directory.
    const fs::path path = fs::path(Dir(which) + "\\") / relative;
    // Folders made here outside the temporary folder are removed again, innermost first.
    for (fs::path parent = path.parent_path(); !fs::exists(parent); parent = parent.parent_path())
        m_created.insert(m_created.begin(), parent);
    fs::create_directories(path.parent_path());
    m_created.push_back(path);
    if (asDirectory)
        fs::create_directory(path);
    else
        std::ofstream(path) << "<html></html>\n";
}

void HelpWorld::SetPath(const std::string &value)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zantwerk\\DShow\\Help", &hKey), ERROR_SUCCESS);
    RegSetValueExA(hKey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(hKey);
}

void HelpWorld::SetPath(const std::wstring &value)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zantwerk\\DShow\\Help", &hKey), ERROR_SUCCESS);
    RegSetValueExW(hKey, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
}

void HelpWorld::RemovePathValue()
{
    // Writing a value first makes sure the key exists; it remains, empty, after the deletion.
    SetPath("");
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zantwerk\\DShow\\Help", 0, KEY_SET_VALUE, &hKey),
              ERROR_SUCCESS);
    RegDeleteValueA(hKey, "Path");
    RegCloseKey(hKey);
}

void HelpWorld::RemoveKey()
{
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zantwerk");
}
