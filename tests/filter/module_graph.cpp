/*
 * Runs the graph fixture's tests against a filter made by the loaded module's class factory: a
 * module that did not load ends the test in setup, and after the base teardown has let the graph
 * go, the module is polled until it agrees to be unloaded.
 */
#include "tests/filter/module_graph.h"

#include "include/zntguids.h"

void ModuleGraph::SetUp()
{
    ASSERT_TRUE(m_module.Loaded()) << "LoadLibrary error " << m_module.LoadError();
}

void ModuleGraph::TearDown()
{
    CallbackGraph::TearDown();
    // Everything the module made has gone with the graph; a late posted call had its moment above.
    EXPECT_EQ(CanUnloadOnceSettled(), S_OK);
}

HRESULT ModuleGraph::CanUnloadOnceSettled()
{
    const DWORD start = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps, so the poll gives up after about
    // 30 seconds.
    while (m_module.CanUnloadNow() != S_OK && GetTickCount() - start < 30000)
        Sleep(10);
    return m_module.CanUnloadNow();
}

ComPtr<IBaseFilter> ModuleGraph::MakeFilter(CVideoCallbackFilter **ppObject)
{
    ComPtr<IClassFactory> factory;
    ComPtr<IBaseFilter> filter;
    // A failure of either step returns null and leaves *ppObject untouched.
    if (FAILED(m_module.GetClassObject(CLSID_ZNTCallback, IID_IClassFactory, factory.PutVoid())) ||
        FAILED(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid())))
        return nullptr;
    // Borrowed pointer: the cast adds no reference, so it lives only as long as the returned
    // interface is held.
    if (ppObject != nullptr)
        *ppObject = static_cast<CVideoCallbackFilter *>(filter.Get());
    return filter;
}
