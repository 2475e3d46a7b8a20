// The shipped headers as a C++ client before C++17 includes them (no inline variables there).
#include "zntguids.h"

const CLSID *ShippedAboutPageClsidFromCpp11()
{
    return &CLSID_ZNTAboutPage;
}
