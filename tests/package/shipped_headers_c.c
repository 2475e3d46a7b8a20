/* The shipped headers as a C client includes them: the C interface of the generated header with its
   macros, and the fixed identifiers, each read in this source only. */
#define COBJMACROS
#include "zntguids.h"

const CLSID *ShippedAboutPageClsidFromC(void)
{
    return &CLSID_ZNTAboutPage;
}

const GUID *ShippedCategoryFromC(void)
{
    return &CLSID_ZANXVideoProcessorsCategory;
}

const CLSID *ShippedFilterClsidFromC(void)
{
    return &CLSID_ZNTCallback;
}

/* The C form of a call through the vtable, as a C client writes it. */
HRESULT ShippedCurrentFramePositionFromC(IZNTCallback *pControl, LONG *pFrame)
{
    return IZNTCallback_get_CurrentFramePosition(pControl, pFrame);
}
