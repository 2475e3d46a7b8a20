/*
 * Supplies what an About page test runs against: a filter whose answer for its name is picked at
 * construction, a plain window that plays the frame, and helpers that create, activate and read a
 * page. SetUp has to run before a page is made, because it arranges the resources and takes the
 * count of live base-class objects that TearDown compares with. The WM_HELP counter is a static
 * shared by every FakeFrame, so SetUp also returns it to zero for each test.
 */
#include "tests/about/page_fixture.h"

#include "about/about_page.h"
#include "tests/about/frame_helpers.h"
#include "baseclasses/unknown.h"

int FakeFrame::s_cHelpSeen = 0;

STDMETHODIMP CNamedFakeFilter::QueryInterface(REFIID riid, void **ppv)
{
    if (m_how == FakeName::NoInterface && IsEqualIID(riid, IID_IZNXFilterName))
    {
        if (ppv != nullptr)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // With Fails and Null the interface is still handed out; those two cases only differ once
    // GetFilterName is called.
    return CComObject<IBaseFilter, IZNXFilterName>::QueryInterface(riid, ppv);
}

STDMETHODIMP CNamedFakeFilter::GetFilterName(BSTR *pName)
{
    *pName = nullptr;
    if (m_how == FakeName::Fails)
        return E_FAIL;
    if (m_how == FakeName::Given)
        *pName = SysAllocString(m_name.c_str());
    return S_OK;
}

FakeFrame::FakeFrame()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZNT About Test Frame";
    RegisterClassA(&wc);   // a second registration fails harmlessly
    m_hwnd = CreateWindowExA(0, wc.lpszClassName, "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                             nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, kUserData);
}

FakeFrame::~FakeFrame()
{
    DestroyWindow(m_hwnd);
}

LRESULT CALLBACK FakeFrame::FrameProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_HELP)
        ++s_cHelpSeen;
    return DefWindowProcA(hwnd, uMsg, wParam, lParam);
}

void AboutPageTest::SetUp()
{
    UseProgramResources();
    FakeFrame::s_cHelpSeen = 0;
    m_cObjectsBefore = CBaseObject::ObjectsActive();
}

void AboutPageTest::TearDown()
{
    EXPECT_EQ(CBaseObject::ObjectsActive(), m_cObjectsBefore) << "every page and filter released";
}

ComPtr<IPropertyPage> AboutPageTest::NewPage()
{
    HRESULT hr = S_OK;
    CUnknown *pUnknown = CAboutPage::CreateInstance(nullptr, &hr);
    ComPtr<IPropertyPage> page;
    if (pUnknown != nullptr)
    {
        // The temporary reference spans the query, so the release below destroys the object if the
        // query failed. If it succeeded, the reference in page keeps the object alive.
        pUnknown->NonDelegatingAddRef();
        pUnknown->NonDelegatingQueryInterface(IID_IPropertyPage, page.PutVoid());
        pUnknown->NonDelegatingRelease();
    }
    return page;
}

HWND AboutPageTest::ActivateOn(IPropertyPage *pPage, IUnknown *pObject, HWND hwndParent)
{
    EXPECT_EQ(pPage->SetObjects(1, &pObject), S_OK);
    const RECT rc{0, 0, 300, 200};
    EXPECT_EQ(pPage->Activate(hwndParent, &rc, TRUE), S_OK);
    // A new child window goes on top of its siblings.
    return GetWindow(hwndParent, GW_CHILD);
}

HWND PageWindowIn(HWND hwndParent)
{
    return FindWindowExA(hwndParent, nullptr, "#32770", nullptr);
}

std::string ControlText(HWND hwndPage, int id)
{
    char text[MAX_PATH] = "";
    GetDlgItemTextA(hwndPage, id, text, MAX_PATH);
    return text;
}
