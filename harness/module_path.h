// The module whose image holds an address: the file a fault happened in, or an object's code comes
// from. Any thread; no heap (a fault may have broken it).
#pragma once

#include <windows.h>

// The full path of the module holding pAddress; false, with an empty path, when none holds it.
bool ModulePathAt(const void *pAddress, wchar_t (&path)[MAX_PATH]);
