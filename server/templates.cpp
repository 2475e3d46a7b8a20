// The factory table of ZNTCalBk2.dll and the filter's setup data for the filter mapper.
#include <dshow.h>

#include "about/about_page.h"
#include "baseclasses/class_factory.h"
#include "baseclasses/dll_setup.h"
#include "filter/video_callback_filter.h"
#include "include/zntguids.h"
#include "zntcallback.h"

namespace
{
const WCHAR kFilterName[] = L"ZANT Video Callback Filter (2.0)";

// Any type: what the input really accepts is decided at connection time.
const AMOVIESETUP_MEDIATYPE sudPinTypes = {&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, &sudPinTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, &sudPinTypes},
};

// MERIT_DO_NOT_USE: applications insert the filter by its CLSID; automatic graph building never does.
const AMOVIESETUP_FILTER sudFilter = {&CLSID_ZNTCallback, kFilterName, MERIT_DO_NOT_USE, 2, sudPins};
} // namespace

CFactoryTemplate g_Templates[] = {
    {kFilterName, &CLSID_ZNTCallback, CVideoCallbackFilter::CreateInstance, nullptr, &sudFilter},
    {L"About ZANT Video Callback Filter (2.0)", &CLSID_ZNTAboutPage, CAboutPage::CreateInstance, nullptr,
     nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
