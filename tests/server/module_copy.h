// A copy of the built module in folders of the test's choosing (long paths, names the ANSI code page
// cannot spell), loaded from there; the folder names the tests use; and the fixture of tests that
// register the module or a copy of it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "baseclasses/unique_handle.h"
#include "harness/loaded_module.h"
#include "tests/server/message_box_recorder.h"

// A copy of the module in a chain of new folders below the temporary folder, loaded from there;
// removed again at the end, with any file the test put beside it through Add.
class ModuleCopy
{
public:
    explicit ModuleCopy(const std::vector<std::wstring> &levels);
    ~ModuleCopy();
    ModuleCopy(const ModuleCopy &) = delete;
    ModuleCopy &operator=(const ModuleCopy &) = delete;

    bool Loaded() const { return static_cast<bool>(m_module); }
    HMODULE Handle() const { return m_module.Get(); }
    // CreateDirectoryW's error when a folder could not be made (a name the host cannot hold), else 0.
    DWORD FolderError() const { return m_folderError; }
    const std::wstring &Path() const { return m_path; }
    // The folder the copy lies in, without a trailing separator.
    std::wstring Folder() const;
    HRESULT RegisterServer() const { return Call("DllRegisterServer"); }
    HRESULT UnregisterServer() const { return Call("DllUnregisterServer"); }
    HRESULT CanUnloadNow() const { return Call("DllCanUnloadNow"); }
    // An object of the copy's own, made through its class factory (COM would keep the copy loaded).
    HRESULT CreateInstance(REFCLSID rclsid, REFIID riid, void **ppv) const;

    // Makes an empty file (and its folders) at relative below the copy's folder; its full path.
    std::wstring Add(const std::wstring &relative);

private:
    HRESULT Call(const char *pExport) const;

    std::vector<std::wstring> m_folders;   // removed innermost first
    std::vector<std::wstring> m_files;
    DWORD m_folderError = 0;
    std::wstring m_path;
    UniqueModule m_module;
};

// Latin letters with CJK characters, which code page 1252 (and any single-byte one) cannot spell.
inline constexpr wchar_t kCjkFolder[] = L"znt-Bildfilter-\u6620\u50CF\u30D5\u30A3\u30EB\u30BF";

// Whether the ANSI code page spells text without a replacement character.
bool AnsiCodePageSpells(const std::wstring &text);
// Why a copy meant for a folder the ANSI code page cannot spell shows nothing (the host cannot hold
// the name, or the code page spells it after all); empty when it serves.
std::string WhyNotUnspellable(const ModuleCopy &copy);

// The module beside the program, registered again after each test, as the prefix had it.
template <class Base = testing::Test>
class RegisteredModuleTest : public Base
{
protected:
    void SetUp() override { ASSERT_TRUE(m_module.Loaded()) << "ZNTCalBk2.dll beside the test program"; }
    void TearDown() override
    {
        MessageBoxRecorder boxes;
        EXPECT_EQ(m_module.RegisterServer(), S_OK);
        EXPECT_TRUE(boxes.Boxes().empty());
    }

    LoadedModule m_module;
};
