// The marshaller's hidden windows as a test finds them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The marshaller windows (by class name) that belong to a thread.
std::vector<HWND> ApcWindowsOf(DWORD dwThreadId);
std::string WindowClassOf(HWND hwnd);
std::string WindowTitleOf(HWND hwnd);
