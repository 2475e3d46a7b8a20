// The filter as the module ships it, never a copy of its code in this program: made through COM when
// the class is registered, else from ZNTCalBk2.dll in the program's own folder through its
// DllGetClassObject. So what the demo shows is what an installed module does.
#pragma once

#include "baseclasses/comptr.h"
#include "harness/loaded_module.h"

#include <dshow.h>

#include <optional>
#include <string>

class CFilterModule
{
public:
    CFilterModule() = default;
    // Lets the module file go, once nothing made from it is alive (after every filter is released).
    ~CFilterModule();
    CFilterModule(const CFilterModule &) = delete;
    CFilterModule &operator=(const CFilterModule &) = delete;

    // A new filter; on failure *pWhy says why in words.
    HRESULT CreateFilter(ComPtr<IBaseFilter> *pFilter, std::string *pWhy);

    // After a successful CreateFilter: the file the filter's code runs from (UTF-8), and how it was
    // found (registered when nothing had to be loaded beside the program).
    const std::string &File() const { return m_file; }
    bool Registered() const { return !m_besideProgram; }
    // Why the registered class was passed over for the file beside the program, or empty.
    const std::string &RegisteredFailure() const { return m_registeredFailure; }

private:
    HRESULT CreateFromFileBeside(ComPtr<IBaseFilter> *pFilter, std::string *pWhy);

    std::optional<LoadedModule> m_besideProgram;   // loaded by this object; empty when COM loaded it
    std::string m_file;
    std::string m_registeredFailure;
};
