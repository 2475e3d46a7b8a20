// The fixed identifiers' header as the package ships it, included by a C source, a C++11 one and this
// C++20 one: all see the same values, and they are the module's own (its class factory answers them).
#include "harness/loaded_module.h"

#include "baseclasses/comptr.h"
#include "zntguids.h"

#include <gtest/gtest.h>

extern "C"
{
    const CLSID *ShippedAboutPageClsidFromC(void);
    const GUID *ShippedCategoryFromC(void);
    const CLSID *ShippedFilterClsidFromC(void);
    HRESULT ShippedCurrentFramePositionFromC(IZNTCallback *pControl, LONG *pFrame);
}
const CLSID *ShippedAboutPageClsidFromCpp11();

namespace
{
std::wstring GuidText(REFGUID guid)
{
    wchar_t text[39] = L"";
    StringFromGUID2(guid, text, 39);
    return text;
}
}   // namespace

TEST(ShippedHeaders, EveryLanguageLevelSeesTheSameIdentifiers) {
    EXPECT_EQ(GuidText(*ShippedAboutPageClsidFromC()), GuidText(CLSID_ZNTAboutPage));
    EXPECT_EQ(GuidText(*ShippedAboutPageClsidFromCpp11()), GuidText(CLSID_ZNTAboutPage));
    EXPECT_EQ(GuidText(*ShippedCategoryFromC()), GuidText(CLSID_ZANXVideoProcessorsCategory));
    EXPECT_EQ(GuidText(*ShippedFilterClsidFromC()), GuidText(CLSID_ZNTCallback));
    // As the README and the help page write them.
    EXPECT_EQ(GuidText(CLSID_ZNTAboutPage), L"{40993943-549B-4551-A7DF-4E8AD93DE338}");
    EXPECT_EQ(GuidText(CLSID_ZNTCallback), L"{3381006D-4866-451C-BCCF-FF0A7E889A2E}");
}

TEST(ShippedHeaders, TheModuleServesTheClassesTheyName) {
    LoadedModule module;
    ASSERT_TRUE(module.Loaded());
    {
        ComPtr<IClassFactory> pages;
        ASSERT_EQ(module.GetClassObject(*ShippedAboutPageClsidFromC(), IID_IClassFactory, pages.PutVoid()),
                  S_OK);
        ComPtr<IPropertyPage> page;
        EXPECT_EQ(pages->CreateInstance(nullptr, IID_IPropertyPage, page.PutVoid()), S_OK);

        ComPtr<IClassFactory> filters;
        ASSERT_EQ(module.GetClassObject(*ShippedFilterClsidFromC(), IID_IClassFactory, filters.PutVoid()),
                  S_OK);
        ComPtr<IZNTCallback> control;
        ASSERT_EQ(filters->CreateInstance(nullptr, IID_IZNTCallback, control.PutVoid()), S_OK);
        LONG frame = -1;
        EXPECT_EQ(ShippedCurrentFramePositionFromC(control.Get(), &frame), S_OK);
        EXPECT_EQ(frame, 0);
    }
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}
