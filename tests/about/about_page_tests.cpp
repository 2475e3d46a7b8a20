// The About page in process, under a frame window of the test's own: what it shows and links to,
// its page information and life cycle, the link's colours and click rules, and the help hook.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "about/about_page.h"
#include "about/about_resource.h"
#include "about/help_hook.h"
#include "baseclasses/class_factory.h"
#include "baseclasses/message_box.h"
#include "baseclasses/dll_entry.h"
#include "harness/callback_filter.h"
#include "harness/message_pump.h"
#include "tests/about/frame_helpers.h"
#include "tests/about/help_fixture.h"
#include "tests/about/help_seams.h"
#include "tests/about/page_fixture.h"
#include "tests/support/case_name.h"

namespace
{
constexpr char kPortal[] = "https://www.zantwerk.example/portal/redirect.htm?SrcOrigin=";
constexpr char kDestination[] = "&Dest=/video-codec.htm";
constexpr char kFilterName[] = "ZANT Video Callback Filter (2.0)";

// The origin must already be percent-encoded, since it is pasted in as given. An empty one leaves
// the destination directly behind "SrcOrigin=", which is what the NullName case expects.
std::string Link(const std::string &encodedOrigin)
{
    return kPortal + encodedOrigin + kDestination;
}

// The address a whole click on the page's link opens.
std::string OpenedLink(HWND hwndPage)
{
    HelpSeams seams;
    const HWND link = GetDlgItem(hwndPage, IDC_ABOUT_LINK);
    // WM_SETCURSOR carries the hit-test code in the low word of lParam and the mouse message that
    // caused it in the high word. The page recognises clicks on its link from that pair, so a
    // whole click takes two such messages, down and then up.
    SendMessageA(hwndPage, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    SendMessageA(hwndPage, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_LBUTTONUP));
    // No call and more than one call both give an empty string. Link() never returns one, so a
    // click that opens nothing or opens twice fails the caller's comparison.
    return seams.shell.size() == 1 ? seams.shell[0].file : std::string();
}

TEST_F(AboutPageTest, ShowsTheFilterNameAndLinksWithItEncoded) {
    FakeFrame frame;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    ASSERT_TRUE(filter && page);
    const HWND hwndPage = ActivateOn(page.Get(), filter.Get(), frame.Get());
    ASSERT_NE(hwndPage, nullptr);

    EXPECT_EQ(ControlText(hwndPage, IDC_ABOUT_NAME), kFilterName);
    // Letters, digits and the dot pass unchanged, while a space becomes %20 and the brackets
    // become %28 and %29.
    EXPECT_EQ(OpenedLink(hwndPage), Link("ZANT%20Video%20Callback%20Filter%20%282.0%29"));
    EXPECT_EQ(page->Deactivate(), S_OK);
}

struct ObjectCase
{
    const char *name;
    FakeName how;
    // Null asks the test to build a name of 260 characters instead of reading one from the table.
    const wchar_t *filterName;
    const char *shown;
    const char *origin;
};
// A name that cannot be had falls back to the product line, but NullName does not: it expects an
// empty text and a link with an empty origin. Shown and encoded forms are spelled out separately,
// so the encoder is checked against fixed text such as "%26" for the ampersand.
const ObjectCase kObjects[] = {
    {"NamedFilter", FakeName::Given, L"Other & Co (1.0)", "Other & Co (1.0)", "Other%20%26%20Co%20%281.0%29"},
    {"NoNameInterface", FakeName::NoInterface, L"", "ZANT Multimedia Processor",
     "ZANT%20Multimedia%20Processor"},
    {"NameFails", FakeName::Fails, L"", "ZANT Multimedia Processor", "ZANT%20Multimedia%20Processor"},
    {"NullName", FakeName::Null, L"", "", ""},
    {"NameThatDoesNotFit", FakeName::Given, nullptr, "ZANT Multimedia Processor",
     "ZANT%20Multimedia%20Processor"},
};
class AboutPageObjects : public AboutPageTest, public testing::WithParamInterface<ObjectCase>
{
};
TEST_P(AboutPageObjects, ShowsWhatTheObjectNamesElseTheProductLine) {
    // With its terminator, a name of 260 characters needs 261, one more than MAX_PATH.
    const std::wstring name =
        GetParam().filterName != nullptr ? GetParam().filterName : std::wstring(260, L'n');
    ComPtr<IBaseFilter> fake;
    // Attach takes over the reference the new object starts with, so the fake goes when this
    // pointer lets go and no extra Release is needed.
    fake.Attach(new CNamedFakeFilter(GetParam().how, name));
    FakeFrame frame;
    ComPtr<IPropertyPage> page = NewPage();
    const HWND hwndPage = ActivateOn(page.Get(), fake.Get(), frame.Get());

    EXPECT_EQ(ControlText(hwndPage, IDC_ABOUT_NAME), GetParam().shown);
    EXPECT_EQ(OpenedLink(hwndPage), Link(GetParam().origin));
    EXPECT_EQ(page->Deactivate(), S_OK);
}
INSTANTIATE_TEST_SUITE_P(All, AboutPageObjects, testing::ValuesIn(kObjects), CaseName<ObjectCase>);

TEST_F(AboutPageTest, ObjectWithoutFilterInterfaceShowsTheProductLine) {
    FakeFrame frame;
    ComPtr<IPropertyPage> page = NewPage();
    // A second About page plays the object: a valid COM object to hand over, but one without the
    // filter interface the name would come from.
    ComPtr<IPropertyPage> notAFilter = NewPage();
    const HWND hwndPage = ActivateOn(page.Get(), notAFilter.Get(), frame.Get());
    EXPECT_EQ(ControlText(hwndPage, IDC_ABOUT_NAME), "ZANT Multimedia Processor");
    EXPECT_EQ(page->Deactivate(), S_OK);
}

// The portal part has 59 characters and the destination 22, which leaves 178 of the 259 usable
// ones for the origin. Even the shortest input, 200 characters, must therefore be cut, and 200
// spaces would need 600 once encoded. At most 59 whole escapes, 177 characters, fit for spaces.
TEST(AboutLink, LongOriginsAreCutAtWholeCharactersAndKeepTheDestination) {
    for (size_t length : {200u, 259u, 260u, 261u})
    {
        SCOPED_TRACE(length);
        for (char c : {'n', ' '})
        {
            // The 16 bytes beyond MAX_PATH are a guard zone. They are filled with '#' so that a
            // write past the end of the array shows up as a changed byte.
            char url[MAX_PATH + 16];
            std::memset(url, '#', sizeof(url));
            // BuildLinkUrl takes a reference to an array of exactly MAX_PATH characters, so the
            // cast hides the guard zone from it.
            BuildLinkUrl(std::string(length, c).c_str(), reinterpret_cast<char(&)[MAX_PATH]>(url));
            const std::string text = url;
            EXPECT_LE(text.size(), 259u);
            EXPECT_EQ(text.substr(text.size() - std::strlen(kDestination)), kDestination);
            // Cutting off both fixed parts leaves the encoded origin alone. Each space in it takes
            // three characters, so a length that 3 does not divide means an escape was split. For
            // 'n' the divisor is 1 and the check holds for any length.
            const std::string origin = text.substr(std::strlen(kPortal), text.size() - std::strlen(kPortal) -
                                                                             std::strlen(kDestination));
            EXPECT_EQ(origin.size() % (c == ' ' ? 3 : 1), 0u) << "no half-written escape";
            EXPECT_EQ(url[MAX_PATH + 8], '#');
        }
    }
}

// The page is asked for its information without having been activated; one object from SetObjects
// is enough, because the help file name derives from the filter's name.
TEST_F(AboutPageTest, PageInfoCarriesTitleSizeAndTheHelpFileName) {
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    IUnknown *object = filter.Get();
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    // The same wide strings are expected whichever platform the base classes believe they run on.
    for (DWORD platform :
         {static_cast<DWORD>(VER_PLATFORM_WIN32_NT), static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS)})
    {
        SCOPED_TRACE(platform);
        g_amPlatform = platform;
        PROPPAGEINFO info{};
        ASSERT_EQ(page->GetPageInfo(&info), S_OK);
        EXPECT_EQ(info.cb, sizeof(PROPPAGEINFO));
        EXPECT_STREQ(info.pszTitle, L"About");
        EXPECT_GT(info.size.cx, 0);
        EXPECT_GT(info.size.cy, 0);
        EXPECT_EQ(info.pszDocString, nullptr);
        // The help file name is the filter name without its spaces plus ".htm": "ZANT Video
        // Callback Filter (2.0)" gives "ZANTVideoCallbackFilter(2.0).htm". Brackets and the dot
        // stay.
        EXPECT_STREQ(info.pszHelpFile, L"ZANTVideoCallbackFilter(2.0).htm");
        EXPECT_EQ(info.dwHelpContext, 0u);
        // The caller owns the strings of a filled PROPPAGEINFO, so each pass of the loop frees its
        // own pair.
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszHelpFile);
    }
    UseProgramResources();
    EXPECT_EQ(page->GetPageInfo(nullptr), E_POINTER);
}

// The calls form one sequence, and each expectation depends on the state the earlier ones left: no
// object, one object, active, inactive. Moving a line changes which rule it tests.
TEST_F(AboutPageTest, LifeCycleRules) {
    FakeFrame frame;
    ComPtr<IPropertyPage> page = NewPage();
    const RECT rc{0, 0, 100, 100};
    EXPECT_EQ(page->Activate(frame.Get(), &rc, TRUE), E_UNEXPECTED) << "no object yet";
    EXPECT_EQ(page->Deactivate(), E_UNEXPECTED);
    EXPECT_EQ(page->Show(SW_SHOW), E_UNEXPECTED);
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    // The same filter twice is enough here, since it is the count of two that the page refuses.
    // The next successful call passes the same array with a count of one.
    IUnknown *objects[2] = {filter.Get(), filter.Get()};
    EXPECT_EQ(page->SetObjects(2, objects), E_UNEXPECTED);
    EXPECT_EQ(page->SetObjects(1, nullptr), E_POINTER);
    ASSERT_EQ(page->SetObjects(1, objects), S_OK);
    // The object is set by now, so the null rectangle is the one thing wrong with this call. The
    // page stays inactive after it, and the next Activate succeeds.
    EXPECT_EQ(page->Activate(frame.Get(), nullptr, TRUE), E_POINTER);
    ASSERT_EQ(page->Activate(frame.Get(), &rc, TRUE), S_OK);
    EXPECT_EQ(page->Activate(frame.Get(), &rc, TRUE), E_UNEXPECTED) << "already active";
    EXPECT_EQ(page->Show(SW_MINIMIZE), E_INVALIDARG);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page->Apply(), E_UNEXPECTED) << "no page site";
    EXPECT_EQ(page->TranslateAccelerator(nullptr), E_NOTIMPL);
    // Clearing the site is refused while none is set, just as setting a second one is refused
    // while one is held.
    EXPECT_EQ(page->SetPageSite(nullptr), E_UNEXPECTED);
    EXPECT_EQ(page->Deactivate(), S_OK);
    EXPECT_EQ(PageWindowIn(frame.Get()), nullptr);
    // A count of zero takes the object away again, and the array may then be null; with a count of
    // one the same null gave E_POINTER.
    EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
}

// A page site that counts nothing but its references: Apply must not need it for anything.
class CPageSite : public CComObject<IPropertyPageSite>
{
public:
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP GetLocaleID(LCID *) override { return E_NOTIMPL; }
    STDMETHODIMP GetPageContainer(IUnknown **) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG *) override { return E_NOTIMPL; }
};

TEST_F(AboutPageTest, ApplyAndHelpSucceedWithNothingToDo) {
    ComPtr<IPropertyPageSite> site;
    site.Attach(new CPageSite);
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    ASSERT_EQ(page->SetPageSite(site.Get()), S_OK);
    EXPECT_EQ(page->SetPageSite(site.Get()), E_UNEXPECTED) << "one site at a time";
    IUnknown *object = filter.Get();
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);

    HelpWorld world;
    // The help path key is removed before Help is called, so the lookup has no directory list to
    // work from.
    world.RemoveKey();
    HelpSeams seams;
    EXPECT_EQ(page->Help(L"C:\\ignored"), S_OK);
    EXPECT_EQ(seams.Calls(), 0u) << "no help path list: nothing shown through Help";
    // The last release lets go of the site.
    page = nullptr;
    // The one reference left is the test's own, held by site. The cast is valid because the object
    // was created above as a CPageSite.
    EXPECT_EQ(static_cast<CPageSite *>(site.Get())->References(), 1);
}

TEST_F(AboutPageTest, OnlyTheLinkIsBlueOnButtonFace) {
    FakeFrame frame;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    const HWND hwndPage = ActivateOn(page.Get(), filter.Get(), frame.Get());
    // A memory device context is enough: the page only has to set text colour and background mode
    // on whatever context the message carries, and both can be read back without painting.
    const HDC hdc = CreateCompatibleDC(nullptr);
    for (int id : {IDC_ABOUT_LINK, IDC_ABOUT_NAME, IDC_ABOUT_COPYRIGHT, IDC_ABOUT_ICON})
    {
        SCOPED_TRACE(id);
        // Both values are reset for each control. Otherwise the blue and the transparent mode set
        // for the link, which comes first in the list, would still be there when the next control
        // is checked.
        SetTextColor(hdc, RGB(1, 2, 3));
        SetBkMode(hdc, OPAQUE);
        const LRESULT brush = SendMessageA(hwndPage, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                                           reinterpret_cast<LPARAM>(GetDlgItem(hwndPage, id)));
        if (id == IDC_ABOUT_LINK)
        {
            // A COLORREF is laid out as 0x00BBGGRR, so this is blue 230 with no green or red.
            EXPECT_EQ(GetTextColor(hdc), static_cast<COLORREF>(0x00E60000));
            EXPECT_EQ(GetBkMode(hdc), TRANSPARENT);
            EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_BTNFACE));
        }
        else
        {
            // The colour is only required to differ from the link's, not to keep the preset, so
            // default processing may still choose its own for ordinary controls.
            EXPECT_NE(GetTextColor(hdc), static_cast<COLORREF>(0x00E60000));
            EXPECT_EQ(GetBkMode(hdc), OPAQUE);
        }
    }
    DeleteDC(hdc);
    EXPECT_EQ(page->Deactivate(), S_OK);
}

// Cursor messages as the page sees them: over the link ('L') or another control ('O'), with the
// mouse message that caused them ('d' down, 'u' up, 'm' move).
struct ClickCase
{
    const char *name;
    const char *steps;   // pairs: window, mouse message
    size_t opened;
};
// In "LdOmOuLu" the press on the link survives the move away, the release over the other control
// cancels it, and the last release finds no press to complete, so nothing opens. "LdOmLmLu" has
// the same start but no release elsewhere, so the press still counts and one link opens.
const ClickCase kClicks[] = {
    {"DownAndUpOnTheLink", "LdLu", 1},
    {"UpElsewhereCancels", "LdOu", 0},
    {"DownElsewhereUpOnTheLink", "OdLu", 0},
    {"CancelledClickNeedsAFreshDown", "LdOmOuLu", 0},
    {"MovingOffAndBackKeepsThePress", "LdOmLmLu", 1},
    {"TwoClicks", "LdLuLdLu", 2},
    {"UpAloneOpensNothing", "LmLu", 0},
};
class AboutPageClicks : public AboutPageTest, public testing::WithParamInterface<ClickCase>
{
};
TEST_P(AboutPageClicks, OpensTheLinkOnlyForAWholeClickOnIt) {
    FakeFrame frame;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    const HWND hwndPage = ActivateOn(page.Get(), filter.Get(), frame.Get());
    HelpSeams seams;
    for (const char *p = GetParam().steps; p[0] != '\0' && p[1] != '\0'; p += 2)
    {
        const HWND hwndUnder = GetDlgItem(hwndPage, p[0] == 'L' ? IDC_ABOUT_LINK : IDC_ABOUT_COPYRIGHT);
        const UINT mouse = p[1] == 'd' ? WM_LBUTTONDOWN : p[1] == 'u' ? WM_LBUTTONUP : WM_MOUSEMOVE;
        SendMessageA(hwndPage, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwndUnder),
                     MAKELPARAM(HTCLIENT, mouse));
    }
    // This must stop the test on a mismatch, because the loop below passes without checking
    // anything when no call was recorded.
    ASSERT_EQ(seams.shell.size(), GetParam().opened);
    for (const ShellCall &call : seams.shell)
    {
        EXPECT_EQ(call.file, Link("ZANT%20Video%20Callback%20Filter%20%282.0%29"));
        EXPECT_EQ(call.verb, "open");
        EXPECT_FALSE(call.owned);
        EXPECT_EQ(call.nShowCmd, SW_SHOW);
    }
    EXPECT_EQ(page->Deactivate(), S_OK);
}
INSTANTIATE_TEST_SUITE_P(All, AboutPageClicks, testing::ValuesIn(kClicks), CaseName<ClickCase>);

TEST_F(AboutPageTest, LinkClassGetsItsCursorBackAtDeactivation) {
    FakeFrame frame;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    const HWND hwndPage = ActivateOn(page.Get(), filter.Get(), frame.Get());
    const HWND hwndLink = GetDlgItem(hwndPage, IDC_ABOUT_LINK);
    // The class cursor is shared by all windows of the class in this process, so a change made
    // through the link also affects static controls elsewhere. The value is kept to compare with
    // after deactivation.
    const ULONG_PTR classCursor = GetClassLongPtrA(hwndLink, GCLP_HCURSOR);
    ASSERT_NE(classCursor, 0u);

    SendMessageA(hwndPage, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwndLink),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // With a class cursor set, default handling would put that cursor back on mouse moves and
    // replace the hand. The page therefore clears it while the mouse is over the link.
    EXPECT_EQ(GetClassLongPtrA(hwndLink, GCLP_HCURSOR), 0u) << "the hand shows over the link";
    // Handles can be compared here because LoadCursor returns the same shared handle each time for
    // a system cursor.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
    EXPECT_EQ(page->Deactivate(), S_OK);

    // Another static control of the process: the class cursor is the original one again.
    const HWND hwndOther =
        CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetClassLongPtrA(hwndOther, GCLP_HCURSOR), classCursor);
    DestroyWindow(hwndOther);
}

TEST_F(AboutPageTest, HelpHookLivesExactlyWhileThePageIsActive) {
    FakeFrame frame;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    ActivateOn(page.Get(), filter.Get(), frame.Get());

    // The procedure is read through the W function here and through the A function for the frame's
    // own one below. Reading with the other character set can yield a conversion handle instead of
    // the procedure's address, and the comparison would fail.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(frame.Get(), GWLP_WNDPROC)), HelpHookWndProc);
    const auto *pHook = reinterpret_cast<const HELPHOOK *>(GetWindowLongPtrW(frame.Get(), GWLP_USERDATA));
    ASSERT_EQ(pHook, HelpHookOf(frame.Get()));
    EXPECT_EQ(std::memcmp(&pHook->dwTag, "ZANT", 4), 0);
    EXPECT_STREQ(pHook->szName, kFilterName);
    // The hook's record takes over the frame's user data slot, so the former value has to be kept
    // in the record to be put back on removal.
    EXPECT_EQ(pHook->lPrevUserData, FakeFrame::kUserData);

    // Help requests reach the lookup, everything else the frame's own procedure.
    HelpWorld world;
    world.Create('A', "Filters\\ZANTVideoCallbackFilter(2.0).htm");
    world.SetPath(world.Dir('A'));
    HelpSeams seams;
    HELPINFO info{};
    info.cbSize = sizeof(info);
    EXPECT_EQ(SendMessageA(frame.Get(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    ASSERT_EQ(seams.shell.size(), 1u);
    EXPECT_EQ(seams.shell[0].file, world.Dir('A') + "\\Filters\\ZANTVideoCallbackFilter(2.0).htm");
    // The hook answered the request itself; the frame's procedure did not see it.
    EXPECT_EQ(FakeFrame::s_cHelpSeen, 0);
    EXPECT_EQ(SendMessageA(frame.Get(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Renamed")), TRUE);

    EXPECT_EQ(page->Deactivate(), S_OK);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(frame.Get(), GWLP_WNDPROC)),
              FakeFrame::Procedure());
    EXPECT_EQ(GetWindowLongPtrW(frame.Get(), GWLP_USERDATA), FakeFrame::kUserData);
    EXPECT_EQ(HelpHookOf(frame.Get()), nullptr);
    // The same request now goes straight to the frame, which raises its counter from 0 to 1.
    SendMessageA(frame.Get(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(FakeFrame::s_cHelpSeen, 1);
}

TEST_F(AboutPageTest, SecondPageUnderOneFrameLeavesTheFirstHook) {
    FakeFrame frame;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IBaseFilter> other;
    other.Attach(new CNamedFakeFilter(FakeName::Given, L"Other Filter"));
    ComPtr<IPropertyPage> first = NewPage();
    ComPtr<IPropertyPage> second = NewPage();
    ActivateOn(first.Get(), filter.Get(), frame.Get());
    const HELPHOOK *pHook = HelpHookOf(frame.Get());
    ActivateOn(second.Get(), other.Get(), frame.Get());
    // The same record with the first filter's name shows that the second activation neither
    // stacked another hook nor renamed the existing one.
    ASSERT_EQ(HelpHookOf(frame.Get()), pHook);
    EXPECT_STREQ(pHook->szName, kFilterName);

    // The first deactivation, of either page, removes it.
    EXPECT_EQ(second->Deactivate(), S_OK);
    EXPECT_EQ(HelpHookOf(frame.Get()), nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(frame.Get(), GWLP_WNDPROC)),
              FakeFrame::Procedure());
    // By now the hook is gone, and the first page must cope with that: its Deactivate succeeds and
    // leaves the restored user data alone.
    EXPECT_EQ(first->Deactivate(), S_OK);
    EXPECT_EQ(GetWindowLongPtrW(frame.Get(), GWLP_USERDATA), FakeFrame::kUserData);
}

// A host that subclasses its frame after the page hooked it (through the ANSI functions, as many
// hosts do) and later puts back the procedure it saved: the hook's.
class HostSubclass
{
public:
    // The saved procedure and the counter are static because a window procedure has no object to
    // go with it. One subclass can therefore be in use at a time, and each new one restarts the
    // count.
    explicit HostSubclass(HWND hwnd) : m_hwnd(hwnd)
    {
        s_cSeen = 0;
        s_pfnSaved = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    void Restore() const { SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_pfnSaved)); }
    static bool IsFrameProcedure(HWND hwnd)
    {
        return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) == Proc;
    }
    static int s_cSeen;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        ++s_cSeen;
        // The saved value may be a conversion handle rather than a plain address, so it must be
        // called through CallWindowProc and not directly.
        return CallWindowProcA(s_pfnSaved, hwnd, uMsg, wParam, lParam);
    }
    static WNDPROC s_pfnSaved;
    HWND m_hwnd;
};
int HostSubclass::s_cSeen = 0;
WNDPROC HostSubclass::s_pfnSaved = nullptr;

// Within one process GetWindowTextA sends WM_GETTEXT, so reading the title also exercises the
// frame's whole chain of procedures.
std::string WindowText(HWND hwnd)
{
    char text[MAX_PATH] = "";
    GetWindowTextA(hwnd, text, MAX_PATH);
    return text;
}

// The result is what the procedure chain answers: TRUE when the hook takes the request.
LRESULT SendHelp(HWND hwnd)
{
    HELPINFO info{};
    info.cbSize = sizeof(info);
    return SendMessageA(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

TEST_F(AboutPageTest, HelpHookUnderAHostSubclassStaysInTheChainUntilTheFrameGoes) {
    ASSERT_EQ(DllCanUnloadNow(), S_OK) << "nothing of the module alive before";
    auto frame = std::make_unique<FakeFrame>();
    const HWND hwndFrame = frame->Get();
    ComPtr<IBaseFilter> filter;
    // A fake filter is used because this object is still held when the test's last line expects
    // the module to be unloadable, so it must not count as part of the module.
    filter.Attach(new CNamedFakeFilter(FakeName::Given, L"Hooked Filter"));
    ComPtr<IPropertyPage> page = NewPage();
    ActivateOn(page.Get(), filter.Get(), hwndFrame);
    // The subclass has to come after the activation, so that it sits above the hook and the
    // procedure it saves is the hook's.
    HostSubclass host(hwndFrame);
    EXPECT_EQ(page->Deactivate(), S_OK);
    page = nullptr;

    EXPECT_TRUE(HostSubclass::IsFrameProcedure(hwndFrame)) << "the host's subclass is left in place";
    // The user data is given back although the procedure could not be taken out, so the hook must
    // find its record by other means from here on.
    EXPECT_EQ(GetWindowLongPtrW(hwndFrame, GWLP_USERDATA), FakeFrame::kUserData);
    EXPECT_EQ(HelpHookOf(hwndFrame), nullptr) << "no page hooks the frame any more";
    EXPECT_TRUE(SetWindowTextA(hwndFrame, "Hosted"));
    EXPECT_EQ(WindowText(hwndFrame), "Hosted");
    EXPECT_GT(HostSubclass::s_cSeen, 0);
    HelpSeams seams;
    SendHelp(hwndFrame);
    EXPECT_EQ(FakeFrame::s_cHelpSeen, 1) << "the hook below passes help requests on too";
    EXPECT_EQ(seams.Calls(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "the hook's procedure is still in the frame's chain";

    // The host puts back what it saved, the hook's procedure: the frame still answers.
    host.Restore();
    EXPECT_TRUE(SetWindowTextA(hwndFrame, "Restored"));
    EXPECT_EQ(WindowText(hwndFrame), "Restored");
    SendHelp(hwndFrame);
    EXPECT_EQ(FakeFrame::s_cHelpSeen, 2);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

    // Destroying the frame sends its last messages through the hook's procedure, which is the
    // point where the record can be freed.
    frame.reset();
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << "the frame took the hook's record with it";
}

TEST_F(AboutPageTest, HelpHookLeftInTheChainServesTheNextPage) {
    FakeFrame frame;
    ComPtr<IBaseFilter> first;
    first.Attach(new CNamedFakeFilter(FakeName::Given, L"First Filter"));
    ComPtr<IBaseFilter> second;
    second.Attach(new CNamedFakeFilter(FakeName::Given, L"Second Filter"));
    ComPtr<IPropertyPage> page = NewPage();
    ActivateOn(page.Get(), first.Get(), frame.Get());
    HostSubclass host(frame.Get());
    EXPECT_EQ(page->Deactivate(), S_OK);

    // The next activation (another tab of the frame) hooks the frame again through the same hook.
    ComPtr<IPropertyPage> next = NewPage();
    // At this point the frame's procedure is the host's, with the first page's hook below it. The
    // new page revives that hook under its own filter's name.
    ActivateOn(next.Get(), second.Get(), frame.Get());
    ASSERT_NE(HelpHookOf(frame.Get()), nullptr);
    EXPECT_STREQ(HelpHookOf(frame.Get())->szName, "Second Filter");
    HelpWorld world;
    world.RemoveKey();
    HelpSeams seams;
    // The request passes from the host's procedure to the hook, which answers it because a page is
    // active again.
    EXPECT_EQ(SendHelp(frame.Get()), TRUE);
    ASSERT_EQ(seams.Boxes().size(), 1u);
    EXPECT_EQ(seams.Boxes()[0].caption, "Second Filter");
    EXPECT_EQ(FakeFrame::s_cHelpSeen, 0);

    // With the host's subclass gone, the hook is the frame's procedure again and leaves for good.
    host.Restore();
    EXPECT_EQ(next->Deactivate(), S_OK);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(frame.Get(), GWLP_WNDPROC)),
              FakeFrame::Procedure());
    EXPECT_EQ(GetWindowLongPtrW(frame.Get(), GWLP_USERDATA), FakeFrame::kUserData);
    page = nullptr;
    next = nullptr;
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// F1 in the page or in the frame: the lookup, then "Can't find help file." when it showed nothing.
struct HelpCase
{
    const char *name;
    bool inFrame;
    bool helpPath;   // a list that names nothing: the lookup reports it itself first
    size_t boxes;
};
const HelpCase kHelps[] = {
    {"PageNoHelpPath", false, false, 1},
    {"PageNothingFound", false, true, 2},
    {"FrameNoHelpPath", true, false, 1},
    {"FrameNothingFound", true, true, 2},
};
class AboutPageHelp : public AboutPageTest, public testing::WithParamInterface<HelpCase>
{
};
TEST_P(AboutPageHelp, SaysSoWhenNoHelpWasShown) {
    FakeFrame frame;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    const HWND hwndPage = ActivateOn(page.Get(), filter.Get(), frame.Get());
    HelpWorld world;
    // Directory A is empty in a new HelpWorld, so the list is present but leads to no help file.
    if (GetParam().helpPath)
        world.SetPath(world.Dir('A'));
    HelpSeams seams;
    HELPINFO info{};
    info.cbSize = sizeof(info);
    SendMessageA(GetParam().inFrame ? frame.Get() : hwndPage, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));

    ASSERT_EQ(seams.Boxes().size(), GetParam().boxes);
    // With two boxes the lookup's own report comes first, so the general message is always the
    // last one.
    const BoxCall last = seams.Boxes().back();
    EXPECT_EQ(last.text, "Can't find help file.");
    EXPECT_EQ(last.caption, kFilterName);
    EXPECT_EQ(last.uType, static_cast<UINT>(MB_OK));
    EXPECT_FALSE(last.owned);
    EXPECT_EQ(page->Deactivate(), S_OK);
}
INSTANTIATE_TEST_SUITE_P(All, AboutPageHelp, testing::ValuesIn(kHelps), CaseName<HelpCase>);

// A frame that lets the page go while the lookup's own box is open (a modeless host closing)
// frees the hook's record; the second box still names the filter.
IPropertyPage *g_pPageToLetGo = nullptr;
std::vector<std::string> g_captions;

// Stands in for the message box function and runs inside the lookup, at the moment a real box
// would be pumping messages.
int WINAPI BoxThatLetsThePageGo(HWND, LPCSTR, LPCSTR pCaption, UINT)
{
    g_captions.push_back(pCaption);
    if (g_pPageToLetGo != nullptr)
    {
        // The pointer is cleared before Deactivate is called, so the second box records its
        // caption without deactivating the page again.
        std::exchange(g_pPageToLetGo, nullptr)->Deactivate();
        // What the heap hands out next in the freed record's place is overwritten.
        std::vector<std::unique_ptr<HELPHOOK>> reuse;
        for (int i = 0; i < 8; ++i)
        {
            reuse.push_back(std::make_unique<HELPHOOK>());
            // The last byte keeps the zero from make_unique; everything before it becomes 'X', so
            // a caption still read from the freed record would be unlikely to match the filter's
            // name.
            std::memset(reuse.back().get(), 'X', sizeof(HELPHOOK) - 1);
        }
    }
    return IDOK;
}

TEST_F(AboutPageTest, PageLetGoDuringTheLookupsBoxStillNamesTheFilter) {
    FakeFrame frame;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    ActivateOn(page.Get(), filter.Get(), frame.Get());
    HelpWorld world;
    world.SetPath(world.Dir('A'));   // names nothing: the lookup shows its own box first
    HelpSeams seams;
    // The replacement goes in after HelpSeams is set up and comes out before it is destroyed, so
    // each puts back what it found.
    const MessageBoxFn previous = SetMessageBoxFn(BoxThatLetsThePageGo);
    g_captions.clear();
    g_pPageToLetGo = page.Get();
    HELPINFO info{};
    info.cbSize = sizeof(info);
    SendMessageA(frame.Get(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    SetMessageBoxFn(previous);

    // The first caption belongs to the lookup's box and the second was shown after the record was
    // freed, so the name must have been copied before the lookup began.
    EXPECT_EQ(g_captions, (std::vector<std::string>{kFilterName, kFilterName}));
    EXPECT_EQ(HelpHookOf(frame.Get()), nullptr);
}

TEST_F(AboutPageTest, FinalReleaseOfAnActivePageLeavesNoWindowBehind) {
    FakeFrame frame;
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ComPtr<IPropertyPage> page = NewPage();
    ActivateOn(page.Get(), filter.Get(), frame.Get());
    // Deactivate is deliberately not called: the last release alone has to remove both the window
    // and the hook.
    page = nullptr;
    EXPECT_EQ(PageWindowIn(frame.Get()), nullptr);
    EXPECT_EQ(HelpHookOf(frame.Get()), nullptr);
}

// An active page whose last reference goes on another thread (a host's worker, a finalizer): its
// window lives on, on its own thread, until that thread handles what it was posted or the frame
// closes; meanwhile it still reaches the page and the module stays loaded.
enum class WindowEnd
{
    ThreadPumps,
    FrameCloses,
};
struct ForeignReleaseCase
{
    const char *name;
    WindowEnd end;
};
const ForeignReleaseCase kForeignReleases[] = {
    {"ThreadPumps", WindowEnd::ThreadPumps},
    {"FrameCloses", WindowEnd::FrameCloses},
};
class AboutPageForeignRelease : public AboutPageTest, public testing::WithParamInterface<ForeignReleaseCase>
{
};
TEST_P(AboutPageForeignRelease, WindowEndsOnItsOwnThreadAndTakesThePageWithIt) {
    ASSERT_EQ(DllCanUnloadNow(), S_OK) << "nothing of the module alive before";
    auto frame = std::make_unique<FakeFrame>();
    ComPtr<IBaseFilter> filter;
    filter.Attach(new CNamedFakeFilter(FakeName::Given, L"Released Elsewhere"));
    ComPtr<IPropertyPage> page = NewPage();
    const HWND hwndPage = ActivateOn(page.Get(), filter.Get(), frame->Get());
    // Windows lets a thread destroy only its own windows, so this release cannot remove the page's
    // window itself. The join makes sure the release is over before anything is checked.
    std::thread([&page] { page = nullptr; }).join();

    ASSERT_TRUE(IsWindow(hwndPage));
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a window of the module still exists";
    // SendMessage to a window of the same thread calls its procedure directly and leaves posted
    // messages in the queue. The page can thus be used here without setting off its end.
    SendMessageA(hwndPage, WM_SHOWWINDOW, TRUE, 0);
    EXPECT_EQ(ControlText(hwndPage, IDC_ABOUT_NAME), "Released Elsewhere");
    {
        HelpWorld world;
        world.RemoveKey();
        HelpSeams seams;
        SendHelp(hwndPage);
        ASSERT_EQ(seams.Boxes().size(), 1u);
        EXPECT_EQ(seams.Boxes()[0].caption, "Released Elsewhere");
    }

    if (GetParam().end == WindowEnd::ThreadPumps)
    {
        // Dispatching the queue delivers what the release posted, and the page deactivates itself
        // on the thread that owns the window.
        PumpMessages();
        EXPECT_FALSE(IsWindow(hwndPage));
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(frame->Get(), GWLP_WNDPROC)),
                  FakeFrame::Procedure())
            << "deactivated on the frame's thread: the hook is gone";
        EXPECT_EQ(GetWindowLongPtrW(frame->Get(), GWLP_USERDATA), FakeFrame::kUserData);
    }
    // When the thread has not pumped, this is what ends the page's window, as a child goes with
    // its parent. Otherwise the window is already gone and just the frame closes.
    frame.reset();
    PumpMessages();
    EXPECT_FALSE(IsWindow(hwndPage));
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << "the page went with its window";
}
INSTANTIATE_TEST_SUITE_P(All, AboutPageForeignRelease, testing::ValuesIn(kForeignReleases),
                         CaseName<ForeignReleaseCase>);

TEST_F(AboutPageTest, PageWhoseWindowWentIsFreedByTheLastReleaseOnAnyThread) {
    auto frame = std::make_unique<FakeFrame>();
    ComPtr<IBaseFilter> filter;
    filter.Attach(new CNamedFakeFilter(FakeName::Given, L"Frame Closed First"));
    ComPtr<IPropertyPage> page = NewPage();
    ActivateOn(page.Get(), filter.Get(), frame->Get());
    // The frame takes the page's window with it, so the later release has nothing bound to this
    // thread left to clean up. No messages are pumped before the final check.
    frame.reset();
    std::thread([&page] { page = nullptr; }).join();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}
} // namespace
