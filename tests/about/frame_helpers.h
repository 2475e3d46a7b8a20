// What the frame test and the screenshot program share: the About page class served in process
// (a factory registered with COM while the object lives) and finding the property frame and its
// pages from another thread.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// Points the base classes' module handle at the program, whose resources hold the page's.
void UseProgramResources();

class CClassFactory;
class AboutPageClass
{
public:
    AboutPageClass();
    ~AboutPageClass();
    AboutPageClass(const AboutPageClass &) = delete;
    AboutPageClass &operator=(const AboutPageClass &) = delete;
    HRESULT Registered() const { return m_hr; }

private:
    CClassFactory *m_pFactory;
    DWORD m_dwRegister = 0;
    HRESULT m_hr = E_FAIL;
};

// The visible dialog of the thread (the property frame), or null.
HWND FindFrame(DWORD threadId);
// The visible About pages of the frame.
std::vector<HWND> VisiblePages(HWND frame);
// Polls find every 20 ms for up to 20 s: the frame appears on another thread, with nothing to wait on.
HWND WaitFor(const std::function<HWND()> &find);
