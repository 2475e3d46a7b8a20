// CCountingOuter: the outer unknown of aggregation tests. Refuses every interface, counting the
// questions, and counts the references an aggregated object's interfaces hand it. Owned by the test.
#pragma once

#include "baseclasses/com_object.h"

class CCountingOuter : public COwnedComObject<IUnknown>
{
public:
    CCountingOuter() = default;

    int Queries() const { return m_cQueries; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID, void **ppv) override
    {
        ++m_cQueries;
        if (ppv != nullptr)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }

private:
    int m_cQueries = 0;
};
