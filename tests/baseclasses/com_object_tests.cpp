// The plain COM object base: one identity for every listed interface, refusals that clear the out
// parameter, and the two lifetimes.
#include "baseclasses/com_object.h"
#include "baseclasses/comptr.h"

#include <gtest/gtest.h>
#include <ocidl.h>

namespace
{
// Two interfaces of unrelated layout, so that a wrong cast gives a wrong pointer.
template <ComLifetime kLifetime>
class CTwoFaced final : public CComObjectT<kLifetime, IPersist, IOleWindow>
{
public:
    // The counter belongs to the test, not to the object, so it can still be read after the object
    // has deleted itself.
    explicit CTwoFaced(int *pcDestroyed) : m_pcDestroyed(pcDestroyed) {}
    ~CTwoFaced() override { ++*m_pcDestroyed; }

    // IPersist
    STDMETHODIMP GetClassID(CLSID *pClassID) override
    {
        *pClassID = CLSID_NULL;
        return S_OK;
    }
    // IOleWindow
    STDMETHODIMP GetWindow(HWND *phwnd) override
    {
        *phwnd = nullptr;
        return E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

private:
    int *const m_pcDestroyed;
};

using CHeapTwoFaced = CTwoFaced<ComLifetime::LastRelease>;
using COwnedTwoFaced = CTwoFaced<ComLifetime::Owner>;
}   // namespace

TEST(ComObject, EveryListedInterfaceAndIUnknownAreOneObject) {
    int cDestroyed = 0;
    // Declared before the smart pointers, so it is destroyed after them and their releases still
    // reach a live object.
    COwnedTwoFaced object(&cDestroyed);
    ComPtr<IUnknown> unknown;
    ComPtr<IPersist> persist;
    ComPtr<IOleWindow> window;
    // Each query starts from the interface obtained last, so every base has to lead to the others,
    // not just the object itself.
    ASSERT_EQ(object.QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    ASSERT_EQ(unknown->QueryInterface(IID_IPersist, persist.PutVoid()), S_OK);
    ASSERT_EQ(persist->QueryInterface(IID_IOleWindow, window.PutVoid()), S_OK);
    EXPECT_EQ(persist.Get(), static_cast<IPersist *>(&object));
    EXPECT_EQ(window.Get(), static_cast<IOleWindow *>(&object));
    ComPtr<IUnknown> again;
    ASSERT_EQ(window->QueryInterface(IID_IUnknown, again.PutVoid()), S_OK);
    EXPECT_EQ(again.Get(), unknown.Get());
    // One reference from construction and one for each of the four smart pointers: unknown,
    // persist, window and again.
    EXPECT_EQ(object.References(), 5);
}

TEST(ComObject, RefusesOtherInterfacesAndNullOut) {
    int cDestroyed = 0;
    COwnedTwoFaced object(&cDestroyed);
    void *pv = reinterpret_cast<void *>(0x5A5A5A5A);
    EXPECT_EQ(object.QueryInterface(IID_IDispatch, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(object.QueryInterface(IID_IPersist, nullptr), E_POINTER);
    // Still the initial reference: a refused query must not add one, since the caller has no
    // pointer through which to release it.
    EXPECT_EQ(object.References(), 1);
}

TEST(ComObject, LastReleaseDeletesOnlyTheHeapKind) {
    int cDestroyed = 0;
    // Starts with one reference, so the counts run 2, 1, 0, and the destructor runs within the
    // call that returns 0.
    auto *pHeap = new CHeapTwoFaced(&cDestroyed);
    EXPECT_EQ(pHeap->AddRef(), 2u);
    EXPECT_EQ(pHeap->Release(), 1u);
    EXPECT_EQ(cDestroyed, 0);
    EXPECT_EQ(pHeap->Release(), 0u);
    EXPECT_EQ(cDestroyed, 1);

    {
        // The count falls from 1 to 0 without destruction and can rise to 1 again. Only the end of
        // the block destroys the object, which takes cDestroyed from 1 to 2.
        COwnedTwoFaced owned(&cDestroyed);
        EXPECT_EQ(owned.Release(), 0u);   // its owner ends it, not Release
        EXPECT_EQ(cDestroyed, 1);
        EXPECT_EQ(owned.AddRef(), 1u);
    }
    EXPECT_EQ(cDestroyed, 2);
}
