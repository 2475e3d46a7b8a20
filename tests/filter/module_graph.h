// ModuleGraph: the filter-in-a-graph fixture with the filter made by the built module's class
// factory, as a host gets it. The program runs beside the module.
#pragma once

#include "harness/loaded_module.h"
#include "tests/filter/callback_graph.h"

class ModuleGraph : public CallbackGraph
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The object behind the interface is the module's own build of the same class; tests read
    // nothing of it but its filter lock.
    ComPtr<IBaseFilter> MakeFilter(CVideoCallbackFilter **ppObject) override;
    // The module's answer once its objects settle: a marshaller whose owner thread has ended is
    // freed by the thread pool's wait on that thread, at a moment nothing signals.
    HRESULT CanUnloadOnceSettled();

    LoadedModule m_module;
};
