// The built module's version resource, as Explorer's Details tab and installers read it: every number
// and string comes from the one generated version header, and the legal strings are there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "harness/loaded_module.h"
#include "znt_version.h"

namespace
{
// Widens byte by byte with no code page conversion, so it suits ASCII text only.
std::wstring Widen(const char *pText)
{
    return std::wstring(pText, pText + lstrlenA(pText));
}

class VersionResource : public testing::Test
{
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so the tests can use m_info
    // without checking that it was filled. A size of 0 means that no version information could be
    // read.
    void SetUp() override
    {
        ASSERT_TRUE(m_module.Loaded());
        DWORD handle = 0;
        const DWORD cb = GetFileVersionInfoSizeW(m_module.Path().c_str(), &handle);
        ASSERT_GT(cb, 0u);
        m_info.resize(cb);
        ASSERT_TRUE(GetFileVersionInfoW(m_module.Path().c_str(), 0, cb, m_info.data()));
    }

    // The string of the US English, Unicode block, or null when the resource lacks it.
    const wchar_t *String(const wchar_t *pName)
    {
        // The block name is the language and the code page in hex: 0409, then 04B0, which is 1200
        // decimal. It has to agree with the pair that TranslationIsUsEnglishUnicode checks.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + pName;
        wchar_t *pValue = nullptr;
        UINT cch = 0;
        return VerQueryValueW(m_info.data(), path.c_str(), reinterpret_cast<void **>(&pValue), &cch)
                   ? pValue
                   : nullptr;
    }

    LoadedModule m_module;
    std::vector<BYTE> m_info;
};

TEST_F(VersionResource, FixedNumbersAreTheProjectVersion) {
    VS_FIXEDFILEINFO *pFixed = nullptr;
    UINT cbFixed = 0;
    ASSERT_TRUE(VerQueryValueW(m_info.data(), L"\\", reinterpret_cast<void **>(&pFixed), &cbFixed));
    // The size is checked before any field is read, so a short block ends the test here.
    ASSERT_GE(cbFixed, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(pFixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, hence minor before major: major 2 and minor 1 give
    // 0x00020001.
    const DWORD dwMS = MAKELONG(ZNT_VERSION_MINOR, ZNT_VERSION_MAJOR);
    const DWORD dwLS = MAKELONG(ZNT_VERSION_TWEAK, ZNT_VERSION_PATCH);
    EXPECT_EQ(pFixed->dwFileVersionMS, dwMS);
    EXPECT_EQ(pFixed->dwFileVersionLS, dwLS);
    EXPECT_EQ(pFixed->dwProductVersionMS, dwMS);
    EXPECT_EQ(pFixed->dwProductVersionLS, dwLS);
    EXPECT_EQ(pFixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(pFixed->dwFileFlags & pFixed->dwFileFlagsMask, 0u);   // a release: no debug or patch flags
}

TEST_F(VersionResource, DottedVersionMatchesTheNumbers) {
    const std::string dotted = std::to_string(ZNT_VERSION_MAJOR) + "." + std::to_string(ZNT_VERSION_MINOR) +
                               "." + std::to_string(ZNT_VERSION_PATCH) + "." +
                               std::to_string(ZNT_VERSION_TWEAK);
    EXPECT_EQ(dotted, ZNT_VERSION_STRING);
}

struct StringCase
{
    // Narrow twin of pKey, used to label failures through SCOPED_TRACE.
    const char *name;
    const wchar_t *pKey;
    std::wstring expected;
};

const StringCase kStrings[] = {
    {"CompanyName", L"CompanyName", L"Zantwerk"},
    {"FileDescription", L"FileDescription", L"ZANT Video Callback Filter (2.0)"},
    {"FileVersion", L"FileVersion", Widen(ZNT_VERSION_STRING)},
    {"ProductVersion", L"ProductVersion", Widen(ZNT_VERSION_STRING)},
    {"LegalCopyright", L"LegalCopyright", Widen(ZNT_LEGAL_COPYRIGHT)},
    {"InternalName", L"InternalName", L"ZNTCalBk2"},
    {"OriginalFilename", L"OriginalFilename", L"ZNTCalBk2.dll"},
    {"ProductName", L"ProductName", L"ZANT Video Callback Filter"},
    // Its presence tells installers that the module registers itself.
    {"OLESelfRegister", L"OLESelfRegister", L""},
};

TEST_F(VersionResource, StringsAreThereWithTheirValues) {
    for (const StringCase &row : kStrings)
    {
        SCOPED_TRACE(row.name);
        const wchar_t *pValue = String(row.pKey);
        // A missing string ends the whole test, since the next line would read through null; a
        // wrong value lets the loop go on.
        ASSERT_NE(pValue, nullptr);
        EXPECT_EQ(std::wstring(pValue), row.expected);
    }
    // Shows that String does report an absent key as null, which the check in the loop relies on.
    EXPECT_EQ(String(L"NoSuchString"), nullptr);
}

TEST_F(VersionResource, CopyrightNamesTheCompany) {
    const std::wstring copyright = Widen(ZNT_LEGAL_COPYRIGHT);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(copyright.rfind(L"Copyright ", 0), 0u);
    EXPECT_NE(copyright.find(L"Zantwerk"), std::wstring::npos);
}

TEST_F(VersionResource, TranslationIsUsEnglishUnicode) {
    WORD *pTranslation = nullptr;
    UINT cb = 0;
    ASSERT_TRUE(VerQueryValueW(m_info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&pTranslation), &cb));
    // VerQueryValueW gives this length in bytes; 4 means exactly one language and code page pair.
    ASSERT_EQ(cb, 2 * sizeof(WORD));
    EXPECT_EQ(pTranslation[0], 0x0409);
    EXPECT_EQ(pTranslation[1], 1200);
}
} // namespace
