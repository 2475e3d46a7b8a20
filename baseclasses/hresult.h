// The two HRESULT flow macros: early returns, logging nothing.
#pragma once

#include <windows.h>

// Evaluates expr once, into a local, so a call with side effects runs a single time. A failure
// leaves the enclosing function unchanged; S_FALSE is a success code and passes, so code that
// cares about it must test for it separately.
#define RETURN_IF_FAILED(expr)                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        const HRESULT hrFailedCheck_ = (expr);                                                               \
        if (FAILED(hrFailedCheck_))                                                                          \
            return hrFailedCheck_;                                                                           \
    } while (0)

// Here hr is what the function returns, whatever went wrong inside condition:
// CPosPassThru::Upstream turns any ConnectedTo failure into VFW_E_NOT_CONNECTED this way.
#define RETURN_HR_IF(hr, condition)                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        if (condition)                                                                                       \
            return (hr);                                                                                     \
    } while (0)
