// The About page in the platform's own property frame (OleCreatePropertyFrame on the filter, from
// the test's thread, which pumps inside the frame's modal loop). A watcher thread finds the frame,
// looks at and talks to the pages as a user would (cursor messages, help requests, colours, the
// second tab), then closes it. The page class is served by a factory registered in process.
#include <gtest/gtest.h>
#include <windows.h>

#include <olectl.h>
#include <prsht.h>

#include <functional>
#include <memory>

#include <string>
#include <thread>
#include <vector>

#include "about/about_page.h"
#include "about/about_resource.h"
#include "about/help_hook.h"
#include "about/help_lookup.h"
#include "baseclasses/unknown.h"
#include "harness/callback_filter.h"
#include "include/zntguids.h"
#include "tests/about/frame_helpers.h"
#include "tests/about/help_fixture.h"
#include "tests/about/help_seams.h"
#include "tests/about/page_fixture.h"

namespace
{
// What the watcher saw of one page.
struct SeenPage
{
    std::string name;
    bool hooked = false;
    bool linkBlue = false;
    bool nameDefaultColour = false;
};

// Shared by the test's thread and the watcher without a lock. The test fills in frameThread and
// pagesWanted before the watcher starts, and reads the results only after joining it.
struct FrameWatch
{
    DWORD frameThread = 0;
    size_t pagesWanted = 1;
    bool frameFound = false;
    std::vector<SeenPage> pages;
};

// Runs on the watcher's thread. Each SendMessageA to the page or its parent is carried out by the
// frame's thread inside its modal loop and returns only when handled, so the results can be read
// straight afterwards.
SeenPage LookAt(HWND page)
{
    SeenPage seen;
    char text[MAX_PATH] = "";
    SendMessageA(GetDlgItem(page, IDC_ABOUT_NAME), WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text));
    seen.name = text;
    // Two conditions: a hook is found for the page's parent, and that window's current procedure
    // really is the hook's.
    seen.hooked =
        HelpHookOf(GetParent(page)) != nullptr &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrW(GetParent(page), GWLP_WNDPROC)) == HelpHookWndProc;
    // A memory DC takes the place of the one a static control would paint with. The page's answer
    // to WM_CTLCOLORSTATIC leaves its colours in the DC, where they can be read back.
    const HDC hdc = CreateCompatibleDC(nullptr);
    SendMessageA(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_ABOUT_LINK)));
    seen.linkBlue = GetTextColor(hdc) == RGB(0, 0, 230) && GetBkMode(hdc) == TRANSPARENT;
    // Wipes out the blue left by the link. Without this, a page that rightly leaves the DC alone
    // for the name control would still show RGB(0, 0, 230) and fail the next check.
    SetTextColor(hdc, RGB(1, 2, 3));
    SendMessageA(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_ABOUT_NAME)));
    seen.nameDefaultColour = GetTextColor(hdc) != RGB(0, 0, 230);
    DeleteDC(hdc);

    // A click on the link, then a help request to the frame window the page lives in.
    const HWND link = GetDlgItem(page, IDC_ABOUT_LINK);
    // The low word of lParam is the hit-test code and the high word the mouse message that caused
    // WM_SETCURSOR, so these two messages act as press and release over the link.
    SendMessageA(page, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    SendMessageA(page, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_LBUTTONUP));
    HELPINFO info{};
    info.cbSize = sizeof(info);
    SendMessageA(GetParent(page), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return seen;
}

// Thread body of the watcher. A page that does not show up in time is left out of the list, so the
// tests notice it by the size of pages.
void Watch(FrameWatch *pWatch)
{
    const HWND frame = WaitFor([&] { return FindFrame(pWatch->frameThread); });
    pWatch->frameFound = frame != nullptr;
    if (frame == nullptr)
        return;
    for (size_t i = 0; i < pWatch->pagesWanted; ++i)
    {
        // The frame opens on its first page, so only the later ones need selecting.
        if (i > 0)
            SendMessageA(frame, PSM_SETCURSEL, i, 0);
        // No visible page, or more than one, counts as not ready yet, so LookAt is never given a
        // page while it is unclear which tab is showing.
        const HWND page = WaitFor([&]() -> HWND {
            const std::vector<HWND> pages = VisiblePages(frame);
            return pages.size() == 1 ? pages[0] : nullptr;
        });
        if (page != nullptr)
            pWatch->pages.push_back(LookAt(page));
    }
    // Cancelling ends the modal loop, which lets OleCreatePropertyFrame return on the test's
    // thread. The message is posted so that the watcher does not wait for the frame to close.
    PostMessageA(frame, WM_COMMAND, IDCANCEL, 0);
}

class PropertyFrame : public AboutPageTest
{
protected:
    void SetUp() override
    {
        AboutPageTest::SetUp();
        m_pClass = std::make_unique<AboutPageClass>();
        ASSERT_EQ(m_pClass->Registered(), S_OK);
    }
    // Undoes SetUp in reverse. The base class took its object count before the page class was
    // registered, so the registration has to go before that count is compared.
    void TearDown() override
    {
        m_pClass.reset();
        AboutPageTest::TearDown();
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0) << "nothing of the base classes left alive";
    }

    // Shows the filter's pages (twice over when two) in a frame the watcher closes.
    HRESULT ShowFrame(IUnknown *pObject, FrameWatch *pWatch)
    {
        ComPtr<ISpecifyPropertyPages> specify;
        EXPECT_EQ(pObject->QueryInterface(IID_ISpecifyPropertyPages, specify.PutVoid()), S_OK);
        CAUUID pages{};
        EXPECT_EQ(specify->GetPages(&pages), S_OK);
        EXPECT_EQ(pages.cElems, 1u);
        EXPECT_TRUE(IsEqualGUID(pages.pElems[0], CLSID_ZNTAboutPage));
        // The GUID is copied out before the array is freed; GetPages allocates it and the caller
        // owns it. Naming the same class twice gives the frame two tabs when pagesWanted is 2;
        // when it is 1 the second entry is ignored.
        GUID twice[2] = {pages.pElems[0], pages.pElems[0]};
        CoTaskMemFree(pages.pElems);

        pWatch->frameThread = GetCurrentThreadId();
        // The watcher has to be running first, because OleCreatePropertyFrame does not return
        // until somebody closes the frame.
        std::thread watcher(Watch, pWatch);
        const HRESULT hr =
            OleCreatePropertyFrame(nullptr, 0, 0, L"Callback", 1, &pObject,
                                   static_cast<ULONG>(pWatch->pagesWanted), twice, 0, 0, nullptr);
        watcher.join();
        return hr;
    }

    std::unique_ptr<AboutPageClass> m_pClass;
};

// Works from the place of the test program, not the current directory. For
// C:\out\tests\about\t.exe the file name is cut off, "\..\..\server" is added, and
// GetFullPathNameA reduces the result to C:\out\server. It does so on the text alone, so the
// directory need not exist.
std::string ShippedHelpDirectory()
{
    char exe[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path = exe;
    path = path.substr(0, path.rfind('\\')) + "\\..\\..\\server";
    char full[MAX_PATH] = "";
    GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

TEST_F(PropertyFrame, ShowsThePageAndF1OpensTheShippedHelpPage) {
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ASSERT_TRUE(filter);
    HelpWorld world;
    world.SetPath(ShippedHelpDirectory());
    HelpSeams seams;
    FrameWatch watch;

    EXPECT_EQ(ShowFrame(filter.Get(), &watch), S_OK);

    ASSERT_TRUE(watch.frameFound);
    ASSERT_EQ(watch.pages.size(), 1u);
    EXPECT_EQ(watch.pages[0].name, "ZANT Video Callback Filter (2.0)");
    EXPECT_TRUE(watch.pages[0].hooked);
    EXPECT_TRUE(watch.pages[0].linkBlue);
    EXPECT_TRUE(watch.pages[0].nameDefaultColour);
    ASSERT_EQ(seams.shell.size(), 2u) << "the link, then the help page";
    EXPECT_EQ(seams.shell[0].file, "https://www.zantwerk.example/portal/redirect.htm?SrcOrigin="
                                   "ZANT%20Video%20Callback%20Filter%20%282.0%29&Dest=/video-codec.htm");
    const std::string shipped = ShippedHelpDirectory() + "\\Filters\\ZANTVideoCallbackFilter(2.0).htm";
    EXPECT_EQ(seams.shell[1].file, shipped);
    EXPECT_NE(GetFileAttributesA(shipped.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the build installs the page beside the module";
    EXPECT_TRUE(seams.Boxes().empty());
}

TEST_F(PropertyFrame, TwoPagesOnOneFrameEachWork) {
    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    HelpWorld world;
    world.RemoveKey();
    HelpSeams seams;
    FrameWatch watch;
    watch.pagesWanted = 2;

    EXPECT_EQ(ShowFrame(filter.Get(), &watch), S_OK);

    ASSERT_EQ(watch.pages.size(), 2u);
    for (const SeenPage &page : watch.pages)
    {
        EXPECT_EQ(page.name, "ZANT Video Callback Filter (2.0)");
        EXPECT_TRUE(page.hooked);
    }
    EXPECT_EQ(seams.shell.size(), 2u) << "one link click on each page";
    // No help path list: each help request says so.
    ASSERT_EQ(seams.Boxes().size(), 2u);
    EXPECT_EQ(seams.Boxes()[1].text, "Can't find help file.");
}
} // namespace
