// The About page in process: the page's resources come from the test program itself (which links
// the page's .rc), a parent window of the test's own stands in for a frame, and fake objects stand
// in for filters that have no name to give. TearDown expects every base-class object to be gone.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <ocidl.h>
#include <strmif.h>

#include <string>

#include "baseclasses/comptr.h"
#include "baseclasses/com_object.h"
#include "tests/support/interface_stubs.h"
#include "zntcallback.h"

// How a fake filter answers for its name.
enum class FakeName
{
    Given,          // the name it was made with
    NoInterface,    // it has no IZNXFilterName
    Fails,          // GetFilterName fails
    Null,           // GetFilterName succeeds with a null BSTR
};

// An IBaseFilter that only names itself.
class CNamedFakeFilter : public CBaseFilterStubs<CComObject<IBaseFilter, IZNXFilterName>>
{
public:
    CNamedFakeFilter(FakeName how, std::wstring name) : m_how(how), m_name(std::move(name)) {}

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    // IZNXFilterName
    STDMETHODIMP GetFilterName(BSTR *pName) override;
    // IBaseFilter: nothing beyond the name is used.

private:
    FakeName m_how;
    std::wstring m_name;
};

// A top-level window of the test's own in place of a property frame, with a user-data value and
// a procedure that counts what reaches it.
class FakeFrame
{
public:
    FakeFrame();
    ~FakeFrame();
    FakeFrame(const FakeFrame &) = delete;
    FakeFrame &operator=(const FakeFrame &) = delete;

    HWND Get() const { return m_hwnd; }
    static constexpr LONG_PTR kUserData = 0x5A5A1234;   // no pointer: the hook must never read it
    static WNDPROC Procedure() { return FrameProc; }
    static int s_cHelpSeen;   // WM_HELP that reached the frame's own procedure

private:
    static LRESULT CALLBACK FrameProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd = nullptr;
};

class AboutPageTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new About page (its IPropertyPage), or null.
    static ComPtr<IPropertyPage> NewPage();
    // Connects to the object and activates the page in the frame; the page window.
    HWND ActivateOn(IPropertyPage *pPage, IUnknown *pObject, HWND hwndParent);

    LONG m_cObjectsBefore = 0;
};

// The page window a page made inside hwndParent (the first child dialog).
HWND PageWindowIn(HWND hwndParent);
std::string ControlText(HWND hwndPage, int id);
