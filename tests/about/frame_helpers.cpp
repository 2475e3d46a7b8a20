/*
 * Serves the About page's class to COM from inside the program and finds the property frame's
 * windows from another thread. AboutPageClass wraps the one table entry in a factory and keeps it
 * registered for its own lifetime. The window finders pass the address of their result through
 * LPARAM to enumeration callbacks, and WaitFor repeats a finder until it gives a window or time
 * runs out.
 */
#include "tests/about/frame_helpers.h"

#include <string>

#include "about/about_page.h"
#include "about/about_resource.h"
#include "baseclasses/class_factory.h"
#include "baseclasses/dll_entry.h"
#include "baseclasses/module.h"
#include "include/zntguids.h"

// The program's factory table: the About page only.
CFactoryTemplate g_Templates[] = {
    {L"About ZANT Video Callback Filter (2.0)", &CLSID_ZNTAboutPage, CAboutPage::CreateInstance, nullptr,
     nullptr},
};
int g_cTemplates = 1;

namespace
{
constexpr DWORD kWaitMs = 20000;

BOOL CALLBACK FindVisibleDialog(HWND hwnd, LPARAM lParam)
{
    char cls[16] = "";
    GetClassNameA(hwnd, cls, sizeof(cls));
    // "#32770" is the system's window class for dialogs. A longer class name is cut to 15
    // characters in cls and still cannot match.
    if (!IsWindowVisible(hwnd) || std::string(cls) != "#32770")
        return TRUE;
    *reinterpret_cast<HWND *>(lParam) = hwnd;
    // FALSE stops the enumeration, so the first match is kept.
    return FALSE;
}

BOOL CALLBACK CollectVisiblePage(HWND hwnd, LPARAM lParam)
{
    // The enumeration reaches nested children too, so a page is recognized by its name control and
    // recorded as that control's parent.
    if (GetDlgCtrlID(hwnd) == IDC_ABOUT_NAME && IsWindowVisible(GetParent(hwnd)))
        reinterpret_cast<std::vector<HWND> *>(lParam)->push_back(GetParent(hwnd));
    return TRUE;
}
} // namespace

void UseProgramResources()
{
    g_hInst = GetModuleHandleA(nullptr);
    g_hModule = g_hInst;
    g_amPlatform = VER_PLATFORM_WIN32_NT;
}

AboutPageClass::AboutPageClass() : m_pFactory(new CClassFactory(&g_Templates[0]))
{
    // This object's own reference, given back in the destructor after the class is revoked.
    m_pFactory->AddRef();
    m_hr = CoRegisterClassObject(CLSID_ZNTAboutPage, m_pFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                 &m_dwRegister);
}

AboutPageClass::~AboutPageClass()
{
    if (SUCCEEDED(m_hr))
        CoRevokeClassObject(m_dwRegister);
    m_pFactory->Release();
}

HWND FindFrame(DWORD threadId)
{
    HWND found = nullptr;
    EnumThreadWindows(threadId, FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<HWND> VisiblePages(HWND frame)
{
    std::vector<HWND> pages;
    EnumChildWindows(frame, CollectVisiblePage, reinterpret_cast<LPARAM>(&pages));
    return pages;
}

HWND WaitFor(const std::function<HWND()> &find)
{
    for (DWORD waited = 0; waited < kWaitMs; waited += 20)
    {
        if (HWND hwnd = find())
            return hwnd;
        Sleep(20);
    }
    return nullptr;
}
