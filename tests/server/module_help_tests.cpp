// F1 on the About page of a module copied and registered in a folder the ANSI code page cannot
// spell: both help routes (the page's own and the frame's hook) find the page by its real path, in
// a listed help folder and in the module's own folder, and hand the shell that path. The objects come
// from the copy's own class factory, so that the copy unloads at the end; its shell import is
// replaced to see what it would open; message boxes are recorded and answered.
#include <gtest/gtest.h>
#include <windows.h>

#include <ocidl.h>

#include <cstring>
#include <string>
#include <vector>

#include "baseclasses/comptr.h"
#include "harness/import_patch.h"
#include "harness/loaded_module.h"
#include "harness/module_path.h"
#include "include/zntguids.h"
#include "tests/support/case_name.h"
#include "tests/support/redirected_registry_key.h"
#include "tests/server/message_box_recorder.h"
#include "tests/server/module_copy.h"

namespace
{
constexpr wchar_t kPageFile[] = L"Filters\\ZANTVideoCallbackFilter(2.0).htm";
// Cyrillic and Chinese, which code page 1252 cannot spell; folders of this test's own, since a copy
// that COM loaded elsewhere stays loaded in its folder.
constexpr wchar_t kCyrillicFolder[] = L"znt-\u0421\u043F\u0440\u0430\u0432\u043A\u0430";
constexpr wchar_t kChineseFolder[] = L"znt-\u5E2E\u52A9-\u8FC7\u6EE4\u5668";

std::vector<std::wstring> s_opened;

HINSTANCE WINAPI RecordShellW(HWND, LPCWSTR, LPCWSTR pszFile, LPCWSTR, LPCWSTR, INT)
{
    s_opened.push_back(pszFile != nullptr ? pszFile : L"<null>");
    return reinterpret_cast<HINSTANCE>(42);
}

HINSTANCE WINAPI RecordShellA(HWND, LPCSTR, LPCSTR pszFile, LPCSTR, LPCSTR, INT)
{
    wchar_t file[MAX_PATH] = L"<null>";
    if (pszFile != nullptr)
        MultiByteToWideChar(CP_ACP, 0, pszFile, -1, file, MAX_PATH);
    s_opened.push_back(file);
    return reinterpret_cast<HINSTANCE>(42);
}

// The module's shell imports lead to the recorders while this lives.
class ShellRecording
{
public:
    explicit ShellRecording(HMODULE hModule)
    {
        s_opened.clear();
        for (const ImportSlot &slot : NamedImports(hModule))
        {
            void *pRecorder =
                std::string(slot.pName) == "ShellExecuteW"   ? reinterpret_cast<void *>(RecordShellW)
                : std::string(slot.pName) == "ShellExecuteA" ? reinterpret_cast<void *>(RecordShellA)
                                                             : nullptr;
            void *pOriginal = *slot.ppSlot;
            if (pRecorder != nullptr && RetargetImport(slot.ppSlot, pRecorder))
                m_patched.push_back({slot.ppSlot, pOriginal});
        }
    }
    ~ShellRecording()
    {
        for (const Patched &patched : m_patched)
            RetargetImport(patched.ppSlot, patched.pOriginal);
    }
    ShellRecording(const ShellRecording &) = delete;
    ShellRecording &operator=(const ShellRecording &) = delete;

    bool Applied() const { return !m_patched.empty(); }

private:
    struct Patched
    {
        void **ppSlot;
        void *pOriginal;
    };
    std::vector<Patched> m_patched;
};

// HKEY_LOCAL_MACHINE redirected to a scratch key holding only the help path list, while this lives.
class HelpPathList
{
public:
    explicit HelpPathList(const std::wstring &list) : m_machine(HKEY_LOCAL_MACHINE, kScratch)
    {
        HKEY hKey = nullptr;
        if (RegCreateKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zantwerk\\DShow\\Help", &hKey) == ERROR_SUCCESS)
        {
            m_bSet = RegSetValueExW(hKey, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(list.c_str()),
                                    static_cast<DWORD>((list.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
            RegCloseKey(hKey);
        }
    }
    bool Set() const { return m_bSet; }

private:
    static constexpr wchar_t kScratch[] = L"Software\\ZANT Tests\\Server\\Machine";
    RedirectedRegistryKey m_machine;
    bool m_bSet = false;
};

struct HelpFolderCase
{
    const char *name;
    const wchar_t *folder;
    bool listed;   // the page in a help folder of the list, else beside the module
};
const HelpFolderCase kHelpFolders[] = {
    {"CyrillicListedFolder", kCyrillicFolder, true},
    {"CyrillicModuleFolder", kCyrillicFolder, false},
    {"ChineseListedFolder", kChineseFolder, true},
    {"ChineseModuleFolder", kChineseFolder, false},
};

class ModuleHelp : public RegisteredModuleTest<testing::TestWithParam<HelpFolderCase>>
{
};

TEST_P(ModuleHelp, BothF1RoutesOpenThePageByItsRealPath) {
    // A folder per row: while the copy is registered, another process may load it from there and
    // keep its file.
    ModuleCopy copy(
        {GetParam().folder, std::wstring(GetParam().name, GetParam().name + strlen(GetParam().name))});
    const std::string skip = WhyNotUnspellable(copy);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    ASSERT_TRUE(copy.Loaded());
    const std::wstring helpFolder = GetParam().listed ? L"Hilfe\\" : L"";
    const std::wstring page = copy.Add(helpFolder + kPageFile);
    ASSERT_FALSE(page.empty());
    MessageBoxRecorder boxes;
    ASSERT_EQ(copy.RegisterServer(), S_OK);

    const HWND frame = CreateWindowExW(0, L"STATIC", L"Frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    std::vector<std::wstring> opened[2];
    {
        ComPtr<IUnknown> filter;
        ComPtr<IPropertyPage> aboutPage;
        ASSERT_EQ(copy.CreateInstance(CLSID_ZNTCallback, IID_IUnknown, filter.PutVoid()), S_OK);
        ASSERT_EQ(copy.CreateInstance(CLSID_ZNTAboutPage, IID_IPropertyPage, aboutPage.PutVoid()), S_OK);
        ASSERT_EQ(ModulePathOfObject(aboutPage.Get()), copy.Path());
        IUnknown *pObject = filter.Get();
        ASSERT_EQ(aboutPage->SetObjects(1, &pObject), S_OK);
        RECT rc = {0, 0, 300, 200};
        ASSERT_EQ(aboutPage->Activate(frame, &rc, FALSE), S_OK);
        const HWND pageWindow = GetWindow(frame, GW_CHILD);
        ASSERT_NE(pageWindow, nullptr);

        {
            HelpPathList list(GetParam().listed ? copy.Folder() + L"\\Hilfe" : L"C:\\znt-no-help-here");
            ASSERT_TRUE(list.Set());
            ShellRecording shell(copy.Handle());
            ASSERT_TRUE(shell.Applied());
            HELPINFO info{};
            info.cbSize = sizeof(info);
            SendMessageW(pageWindow, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            opened[0] = s_opened;
            s_opened.clear();
            SendMessageW(frame, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            opened[1] = s_opened;
        }
        EXPECT_EQ(aboutPage->Deactivate(), S_OK);
        EXPECT_EQ(aboutPage->SetObjects(0, nullptr), S_OK);
    }
    DestroyWindow(frame);
    EXPECT_EQ(copy.CanUnloadNow(), S_OK);

    const char *routes[] = {"F1 in the page", "F1 in the frame"};
    for (int route = 0; route < 2; ++route)
        EXPECT_EQ(opened[route], std::vector<std::wstring>{page}) << routes[route];
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].text;
    EXPECT_EQ(copy.UnregisterServer(), S_OK);
}
INSTANTIATE_TEST_SUITE_P(All, ModuleHelp, testing::ValuesIn(kHelpFolders), CaseName<HelpFolderCase>);
} // namespace
