// The module whose image holds an address: the file a fault happened in, or an object's code comes
// from.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <string>

// The full path of the module holding pAddress; false, with an empty path, when none holds it.
// Any thread; no heap (a fault may have broken it).
bool ModulePathAt(const void *pAddress, wchar_t (&path)[MAX_PATH]);

// The full path of the module whose code implements pObject (its table of methods lies there), or
// empty when none holds it.
std::wstring ModulePathOfObject(IUnknown *pObject);
