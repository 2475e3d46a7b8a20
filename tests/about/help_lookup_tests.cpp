// The help lookup over a world of its own (HelpWorld): the search order over two help directories
// and the module's directory, the help path list's forms, what is shown when nothing is found, and
// the results that show nothing. What would be opened is seen through the seams (HelpSeams).
#include <gtest/gtest.h>
#include <windows.h>

#include <htmlhelp.h>

#include <filesystem>
#include <string>
#include <vector>

#include "about/help_lookup.h"
#include "about/html_help.h"
#include "tests/about/help_fixture.h"
#include "tests/support/case_name.h"

namespace
{
constexpr char kName[] = "Lookup Test Filter (2.0)";
constexpr char kPage[] = "Filters\\LookupTestFilter(2.0).htm";
constexpr char kUiPage[] = "Filters\\LookupTestFilter(2.0)_UI.htm";
constexpr char kTopic[] = "::/Filters/LookupTestFilter(2.0).htm";

struct FileSpec
{
    char dir;
    const char *relative;
    bool asDirectory = false;
};

// What the lookup did: "shell <dir><file>", "html <dir><file>" or "none".
struct SearchCase
{
    const char *name;
    std::vector<FileSpec> files;
    char hitDir;          // 0: nothing found
    const char *hitFile;  // relative to hitDir
    bool html;
};

const SearchCase kSearches[] = {
    {"CompiledFileWinsInItsDirectory", {{'A', "znfilters.chm"}, {'A', kPage}}, 'A', "znfilters.chm", true},
    {"PageBeforeUiPage", {{'A', kPage}, {'A', kUiPage}}, 'A', kPage, false},
    {"UiPageBeforeTheNextDirectory", {{'A', kUiPage}, {'B', "znfilters.chm"}}, 'A', kUiPage, false},
    {"SecondDirectoryCompiledFile", {{'B', "znfilters.chm"}, {'M', kPage}}, 'B', "znfilters.chm", true},
    {"SecondDirectoryPage", {{'B', kPage}, {'M', kPage}}, 'B', kPage, false},
    {"SecondDirectoryUiPage", {{'B', kUiPage}, {'M', kPage}}, 'B', kUiPage, false},
    {"ModuleDirectoryPage", {{'M', kPage}, {'M', kUiPage}}, 'M', kPage, false},
    {"ModuleDirectoryUiPage", {{'M', kUiPage}}, 'M', kUiPage, false},
    {"DirectoryNamedLikeTheCompiledFile",
     {{'A', "znfilters.chm", true}, {'A', kPage}},
     'A',
     "znfilters.chm",
     true},
    {"CompiledFileInTheModuleDirectoryIsNotLookedFor", {{'M', "znfilters.chm"}}, 0, nullptr, false},
    {"Nothing", {}, 0, nullptr, false},
};

class HelpSearchOrder : public testing::TestWithParam<SearchCase>
{
};
TEST_P(HelpSearchOrder, ShowsTheFirstCandidateThatExists) {
    HelpWorld world;
    for (const FileSpec &file : GetParam().files)
        world.Create(file.dir, file.relative, file.asDirectory);
    world.SetPath(world.Dir('A') + ";" + world.Dir('B'));
    HelpSeams seams;

    const int result = ShowFilterHelp(kName);

    if (GetParam().hitDir == 0)
    {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(seams.Boxes().size(), 1u);
        EXPECT_TRUE(seams.shell.empty());
        EXPECT_TRUE(seams.htmlHelp.empty());
        return;
    }
    EXPECT_EQ(result, 0);
    ASSERT_EQ(seams.Calls(), 1u);
    const std::string hit = world.Dir(GetParam().hitDir) + "\\" + GetParam().hitFile;
    if (GetParam().html)
    {
        ASSERT_EQ(seams.htmlHelp.size(), 1u);
        EXPECT_EQ(seams.htmlHelp[0].file, hit + kTopic);
        EXPECT_TRUE(seams.htmlHelp[0].desktopCaller);
        EXPECT_EQ(seams.htmlHelp[0].uCommand, static_cast<UINT>(HH_DISPLAY_TOPIC));
        EXPECT_EQ(seams.htmlHelp[0].dwData, 0u);
    }
    else
    {
        ASSERT_EQ(seams.shell.size(), 1u);
        const ShellCall &call = seams.shell[0];
        EXPECT_EQ(call.file, hit);
        EXPECT_EQ(call.verb, "open");
        EXPECT_EQ(call.parameters, "");
        EXPECT_EQ(call.directory, "");
        EXPECT_FALSE(call.owned);
        EXPECT_EQ(call.nShowCmd, SW_SHOW);
    }
}
INSTANTIATE_TEST_SUITE_P(All, HelpSearchOrder, testing::ValuesIn(kSearches), CaseName<SearchCase>);

// The list's forms: which directories are visited, with the page present in the directory the
// row names ('R': the root of the current drive, reached through an empty element).
struct ListCase
{
    const char *name;
    const char *path;   // 'A' and 'R' placeholders: A is the help directory
    char pageIn;
    bool found;
};
const ListCase kLists[] = {
    {"NoTrailingBackslash", "A", 'A', true},
    {"TrailingBackslash", "A\\", 'A', true},
    {"TrailingSeparatorVisitsNoEmptyElement", "A;", 'R', false},
    {"DoubleSeparatorVisitsTheRoot", "A;;", 'R', true},
    {"LeadingSeparatorVisitsTheRoot", ";A", 'R', true},
    {"EmptyListIsTheRoot", "", 'R', true},
};
class HelpPathList : public testing::TestWithParam<ListCase>
{
};
TEST_P(HelpPathList, VisitsEveryElementButAnEmptyLastOne) {
    HelpWorld world;
    world.Create(GetParam().pageIn, kPage);
    std::string path;
    for (const char *p = GetParam().path; *p != '\0'; ++p)
        path += *p == 'A' ? world.Dir('A') : std::string(1, *p);
    world.SetPath(path);
    HelpSeams seams;

    EXPECT_EQ(ShowFilterHelp(kName), GetParam().found ? 0 : -1);
    if (GetParam().found)
    {
        ASSERT_EQ(seams.shell.size(), 1u);
        const std::string dir = GetParam().pageIn == 'R' ? std::string("\\") : world.Dir('A') + "\\";
        EXPECT_EQ(seams.shell[0].file, dir + kPage);
    }
}
INSTANTIATE_TEST_SUITE_P(All, HelpPathList, testing::ValuesIn(kLists), CaseName<ListCase>);

TEST(HelpLookup, NothingFoundNamesTheThreeFilesUnderTheNameAsGiven) {
    HelpWorld world;
    world.SetPath(world.Dir('A'));
    HelpSeams seams;

    EXPECT_EQ(ShowFilterHelp(kName), -1);

    ASSERT_EQ(seams.Boxes().size(), 1u);
    EXPECT_EQ(seams.Boxes()[0].text,
              std::string("The following help files were not found in the help path(s): \n\n"
                          "- ...\\") +
                  kPage + "\n- ...\\" + kUiPage + "\n- ...\\znfilters.chm\n");
    EXPECT_EQ(seams.Boxes()[0].caption, kName);
    EXPECT_EQ(seams.Boxes()[0].uType, static_cast<UINT>(MB_OK));
    EXPECT_FALSE(seams.Boxes()[0].owned);
}

TEST(HelpLookup, MissingHelpPathListShowsNothingAndSearchesNoFurther) {
    HelpWorld world;
    world.Create('M', kPage);
    HelpSeams seams;
    world.RemoveKey();
    EXPECT_EQ(ShowFilterHelp(kName), -3);
    world.RemovePathValue();
    EXPECT_EQ(ShowFilterHelp(kName), -3);
    EXPECT_EQ(seams.Calls(), 0u);
}

TEST(HelpLookup, NameLimits) {
    HelpWorld world;
    world.Create('M', kPage);
    world.SetPath(world.Dir('A'));
    HelpSeams seams;
    // 261 characters are no name; 260 and 259 are, but their file names cannot fit a work string.
    EXPECT_EQ(ShowFilterHelp(std::string(261, 'n').c_str()), -2);
    EXPECT_EQ(ShowFilterHelp(std::string(260, 'n').c_str()), -3);
    EXPECT_EQ(ShowFilterHelp(std::string(259, 'n').c_str()), -3);
    EXPECT_EQ(ShowFilterHelp(nullptr), -3);
    EXPECT_EQ(seams.Calls(), 0u);
}

TEST(HelpLookup, CandidatesThatWouldNotFitAreSkipped) {
    HelpWorld world;
    world.Create('B', kPage);
    // An element longer than a work string, one that fits only without the file name, then B.
    world.SetPath(std::string(300, 'x') + ";" + std::string(250, 'y') + ";" + world.Dir('B'));
    HelpSeams seams;
    EXPECT_EQ(ShowFilterHelp(kName), 0);
    ASSERT_EQ(seams.shell.size(), 1u);
    EXPECT_EQ(seams.shell[0].file, world.Dir('B') + "\\" + kPage);

    // A name whose UI page file just fits: no directory can hold it, so nothing is found.
    const std::string longName(244, 'n');
    EXPECT_EQ(ShowFilterHelp(longName.c_str()), -1);
    EXPECT_EQ(seams.shell.size(), 1u);
}

TEST(HelpLookup, EmptyNameLooksForTheEmptyPage) {
    HelpWorld world;
    world.Create('A', "Filters\\_UI.htm");
    world.SetPath(world.Dir('A'));
    HelpSeams seams;
    EXPECT_EQ(ShowFilterHelp(" :*? "), 0);
    ASSERT_EQ(seams.shell.size(), 1u);
    EXPECT_EQ(seams.shell[0].file, world.Dir('A') + "\\Filters\\_UI.htm");
}

// Help directories the ANSI code page (1252) cannot spell: every path is read, built and opened by
// its own name, the compiled file's as much as the pages'.
struct WideFolderCase
{
    const char *name;
    const wchar_t *folder;
    const wchar_t *file;
    bool html;
};
const WideFolderCase kWideFolders[] = {
    {"CyrillicPage", L"\u0421\u043F\u0440\u0430\u0432\u043A\u0430", L"Filters\\LookupTestFilter(2.0).htm",
     false},
    {"CyrillicCompiledFile", L"\u0421\u043F\u0440\u0430\u0432\u043A\u0430", L"znfilters.chm", true},
    {"ChineseUiPage", L"\u5E2E\u52A9\u6587\u4EF6", L"Filters\\LookupTestFilter(2.0)_UI.htm", false},
    {"ChineseCompiledFile", L"\u5E2E\u52A9\u6587\u4EF6", L"znfilters.chm", true},
};
class HelpWideFolder : public testing::TestWithParam<WideFolderCase>
{
};
TEST_P(HelpWideFolder, OpensTheCandidateByItsOwnName) {
    HelpWorld world;
    wchar_t temp[MAX_PATH];
    const std::wstring root = std::wstring(temp, GetTempPathW(MAX_PATH, temp)) + L"znt-help-wide-" +
                              std::to_wstring(GetCurrentProcessId());
    const std::wstring folder = root + L"\\" + GetParam().folder;
    const std::wstring file = folder + L"\\" + GetParam().file;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    if (error)
        GTEST_SKIP() << "the host cannot hold the folder's name: " << error.message();
    HANDLE hFile = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    CloseHandle(hFile);
    world.SetPath(L"C:\\znt-no-such-folder;" + folder);
    HelpSeams seams;

    EXPECT_EQ(ShowFilterHelp(kName), 0);

    EXPECT_TRUE(seams.Boxes().empty());
    if (GetParam().html)
    {
        ASSERT_EQ(seams.htmlHelp.size(), 1u);
        EXPECT_EQ(seams.htmlHelp[0].wideFile, file + L"::/Filters/LookupTestFilter(2.0).htm");
    }
    else
    {
        ASSERT_EQ(seams.shell.size(), 1u);
        EXPECT_EQ(seams.shell[0].wideFile, file);
    }
    std::filesystem::remove_all(root, error);
}
INSTANTIATE_TEST_SUITE_P(All, HelpWideFolder, testing::ValuesIn(kWideFolders), CaseName<WideFolderCase>);

// A list stored as bytes of another type is read as ANSI text, as a narrow read would read it.
TEST(HelpLookup, ListOfAnotherTypeIsReadAsAnsiText) {
    HelpWorld world;
    world.Create('A', kPage);
    world.SetPath("");
    const std::string list = world.Dir('A');
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zantwerk\\DShow\\Help", 0, KEY_SET_VALUE, &hKey),
              ERROR_SUCCESS);
    RegSetValueExA(hKey, "Path", 0, REG_BINARY, reinterpret_cast<const BYTE *>(list.c_str()),
                   static_cast<DWORD>(list.size()));
    RegCloseKey(hKey);
    HelpSeams seams;

    EXPECT_EQ(ShowFilterHelp(kName), 0);
    ASSERT_EQ(seams.shell.size(), 1u);
    EXPECT_EQ(seams.shell[0].file, world.Dir('A') + "\\" + kPage);
}

TEST(HtmlHelpLoader, FindsHtmlHelpInTheControlOnce) {
    const HtmlHelpFn first = LoadHtmlHelp();
    EXPECT_NE(first, nullptr) << "hhctrl.ocx exports HtmlHelpW";
    EXPECT_EQ(LoadHtmlHelp(), first);
}
} // namespace
