// A factory table of the test program's own: two tiny classes whose creation can be told to fail,
// and an init routine that records its calls.
#pragma once

#include <windows.h>

#include <vector>

#include "baseclasses/unknown.h"

// {5B0C2A7E-3F51-4C1B-9E0A-7A1D2C3B4E01}, {5B0C2A7E-3F51-4C1B-9E0A-7A1D2C3B4E02}
inline constexpr CLSID CLSID_TestFilter = {
    0x5B0C2A7E, 0x3F51, 0x4C1B, {0x9E, 0x0A, 0x7A, 0x1D, 0x2C, 0x3B, 0x4E, 0x01}};
inline constexpr CLSID CLSID_TestPage = {
    0x5B0C2A7E, 0x3F51, 0x4C1B, {0x9E, 0x0A, 0x7A, 0x1D, 0x2C, 0x3B, 0x4E, 0x02}};

enum class Creation
{
    Succeeds,
    NoMemory,            // null, result untouched
    NullWithFailure,     // null, result E_ACCESSDENIED
    ConstructorFails,    // object, result E_ACCESSDENIED
};

class CTestObject : public CUnknown
{
public:
    static CUnknown *WINAPI CreateInstance(LPUNKNOWN pUnkOuter, HRESULT *phr);
    ~CTestObject() override;

    static Creation s_creation;
    static int s_cDestroyed;
    static IUnknown *s_pLastOuter;

private:
    explicit CTestObject(LPUNKNOWN pUnkOuter) : CUnknown("Test object", pUnkOuter) {}
};

struct InitCall
{
    BOOL bLoading;
    CLSID clsid;
};
extern std::vector<InitCall> g_initCalls;
