// The class of the marshallers' hidden windows, shared by every marshaller in the process: a window's
// creation registers it when no other window has, a window's destruction unregisters it, which fails
// harmlessly while another window of the class exists. Entered by each marshaller's owner thread.
#pragma once

#include <windows.h>

#include "baseclasses/unique_handle.h"

constexpr char APC_WINDOW_CLASS[] = "CTransformPS APC class";
constexpr char APC_WINDOW_TITLE[] = "CTransformPS APC";

// The module that holds the window procedure: the DLL, or the program when the core is linked in.
HINSTANCE ApcCodeModule();

// A hidden window of the class on the calling thread, its GWLP_USERDATA set to userData before any
// message can be posted to it. The error of the class registration or of the window's creation when
// it cannot be made (*phwnd stays null).
HRESULT CreateApcWindow(HINSTANCE hInstance, WNDPROC pfnWndProc, LONG_PTR userData, UniqueWindow *phwnd);

// Destroys the window (on its own thread; one already gone is left alone) and unregisters the class.
void DestroyApcWindow(UniqueWindow &hwnd, HINSTANCE hInstance);
