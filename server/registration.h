// Self-registration beyond the base classes' part: the filter's own category "ZANX Video
// Processors" and the type library stored in the module. Runs on the registering host's thread.
#pragma once

#include <windows.h>

// Lists entry 0 of the factory table in the category; needs COM initialised by the caller.
HRESULT RegisterProcessorCategory();
// Takes it out again; always S_OK.
HRESULT UnregisterProcessorCategory();
// Loads the type library of the module file at path and registers it there.
HRESULT RegisterTypeLibrary(LPCWSTR path, BOOL bShowErrors);

// IZNTUserCallback, IZNXCommon and IZNXCommon1 for the type library marshaller: the library's own
// registration makes no proxy for them (they are neither dual nor OLE Automation). Register writes
// Interface\{IID} (the name, ProxyStubClsid32, TypeLib with its Version); unregister removes what
// still holds exactly that and leaves anything another registration wrote.
HRESULT RegisterMarshalledInterfaces();
HRESULT UnregisterMarshalledInterfaces();

STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();
