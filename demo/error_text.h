// Error codes in words for the demo's messages (UTF-8).
#pragma once

#include <windows.h>

#include <string>

// The system's sentence for a Win32 error, without its final full stop; "error N" when it has none.
std::string SystemMessage(DWORD error);
// "0x8007000E".
std::string Hex(HRESULT hr);
// The system's sentence and the code ("Out of memory (0x8007000E)"), or the code alone.
std::string ErrorText(HRESULT hr);
