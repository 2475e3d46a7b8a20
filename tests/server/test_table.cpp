/*
 * Defines a factory table of two entries that share one creation function. Tests steer creation
 * through s_creation and read the effects from the other statics and g_initCalls. This state
 * outlasts a single test, so it has to be reset between uses.
 */
#include "tests/server/test_table.h"

#include <uuids.h>

#include <new>

#include "baseclasses/class_factory.h"
#include "baseclasses/dll_setup.h"

Creation CTestObject::s_creation = Creation::Succeeds;
int CTestObject::s_cDestroyed = 0;
IUnknown *CTestObject::s_pLastOuter = nullptr;
std::vector<InitCall> g_initCalls;

CUnknown *WINAPI CTestObject::CreateInstance(LPUNKNOWN pUnkOuter, HRESULT *phr)
{
    s_pLastOuter = pUnkOuter;
    switch (s_creation)
    {
    case Creation::NoMemory:
        return nullptr;
    case Creation::NullWithFailure:
        *phr = E_ACCESSDENIED;
        return nullptr;
    // Unlike the two cases above, this one still returns an object along with the failure, so the
    // caller has to dispose of it.
    case Creation::ConstructorFails:
        *phr = E_ACCESSDENIED;
        break;
    case Creation::Succeeds:
        break;
    }
    return new (std::nothrow) CTestObject(pUnkOuter);
}

CTestObject::~CTestObject()
{
    ++s_cDestroyed;
}

namespace
{
void WINAPI RecordInit(BOOL bLoading, const CLSID *rclsid)
{
    g_initCalls.push_back({bLoading, *rclsid});
}

const AMOVIESETUP_MEDIATYPE sudTypes = {&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, &sudTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, &sudTypes},
};
const AMOVIESETUP_FILTER sudTestFilter = {&CLSID_TestFilter, L"Test Filter", MERIT_DO_NOT_USE, 2, sudPins};
} // namespace

// Only the first entry has an init routine and filter data.
CFactoryTemplate g_Templates[] = {
    {L"Test Filter", &CLSID_TestFilter, CTestObject::CreateInstance, RecordInit, &sudTestFilter},
    {L"Test Page", &CLSID_TestPage, CTestObject::CreateInstance, nullptr, nullptr},
};
// Must match the number of entries above.
int g_cTemplates = 2;
