// The filter's IZNTCallback object: installing, replacing and clearing the callback (each time a
// new marshaller on the calling thread), its references, and the IDispatch wiring.
#include "tests/filter/callback_graph.h"
#include "tests/support/apc_windows.h"

namespace
{
// A callback whose QueryInterface for the callback interface first installs another object, once,
// through the same property: the install it is asked for then nests another inside it.
class CInstallingCallback final : public CComObject<IZNTUserCallback>
{
public:
    CInstallingCallback(IZNTCallback *pProperties, IUnknown *pOther)
        : m_pProperties(pProperties), m_pOther(pOther)
    {
    }
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (IsEqualIID(riid, IID_IZNTUserCallback) && m_pProperties)
        {
            // Nothing kept: no reference on the filter or the other object outlives the install.
            const ComPtr<IZNTCallback> properties = std::move(m_pProperties);
            const ComPtr<IUnknown> other = std::move(m_pOther);
            m_hrNested = properties->put_ReceiveProcObj(other.Get());
        }
        return CComObject<IZNTUserCallback>::QueryInterface(riid, ppv);
    }
    STDMETHODIMP ReceiveProc(LONG_PTR, long, long, long, long, long) override { return VDCALBK_ERR_OK; }

    HRESULT m_hrNested = E_PENDING;

private:
    ComPtr<IZNTCallback> m_pProperties;
    ComPtr<IUnknown> m_pOther;
};

class CallbackProperties : public CallbackGraph
{
protected:
    void SetUp() override
    {
        m_filter = CreateCallbackFilter(&m_pFilter);
        ASSERT_TRUE(m_filter);
        ASSERT_EQ(m_filter->QueryInterface(IID_IZNTCallback, m_properties.PutVoid()), S_OK);
    }
};
}   // namespace

TEST_F(CallbackProperties, EachInstallMovesTheMarshallerToTheCallingThread) {
    auto callback = CTestCallback::Create();
    OwnerThread first;
    OwnerThread second;
    first.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(callback.Get()), S_OK); });
    EXPECT_EQ(ApcWindowsOf(first.Id()).size(), 1u);
    EXPECT_EQ(callback->References(), 3);   // ours, the filter's and the marshaller's

    second.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(callback.Get()), S_OK); });
    first.Barrier();   // the old window goes on its own thread
    EXPECT_EQ(ApcWindowsOf(first.Id()).size(), 0u);
    EXPECT_EQ(ApcWindowsOf(second.Id()).size(), 1u);
    EXPECT_EQ(callback->References(), 3);

    // Cleared from a third thread: marshaller and callback are given up at once.
    EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
    second.Barrier();
    EXPECT_EQ(ApcWindowsOf(second.Id()).size(), 0u);
    EXPECT_EQ(callback->References(), 1);
    EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);   // clearing nothing is fine
}

TEST_F(CallbackProperties, ObjectWithoutTheCallbackInterfaceLeavesNoCallbackInstalled) {
    auto callback = CTestCallback::Create();
    OwnerThread owner;
    owner.Invoke([&] {
        EXPECT_EQ(m_properties->put_ReceiveProcObj(callback.Get()), S_OK);
        // The filter is no callback; the previous one is gone all the same.
        EXPECT_EQ(m_properties->put_ReceiveProcObj(m_filter.Get()), E_NOINTERFACE);
    });
    owner.Barrier();
    EXPECT_EQ(ApcWindowsOf(owner.Id()).size(), 0u);
    EXPECT_EQ(callback->References(), 1);
}

TEST_F(CallbackProperties, InstallNestedInTheObjectsQueryIsReplacedWithoutALeak) {
    auto other = CTestCallback::Create();
    ComPtr<CInstallingCallback> installing;
    installing.Attach(new CInstallingCallback(m_properties.Get(), other.Get()));
    OwnerThread owner;
    owner.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(installing.Get()), S_OK); });
    owner.Barrier();
    EXPECT_EQ(installing->m_hrNested, S_OK);
    EXPECT_EQ(ApcWindowsOf(owner.Id()).size(), 1u);   // the nested install's marshaller is gone
    EXPECT_EQ(installing->References(), 3);           // ours, the filter's and the marshaller's
    EXPECT_EQ(other->References(), 1);
    EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
    owner.Barrier();
    EXPECT_EQ(installing->References(), 1);
}

TEST_F(CallbackProperties, PendingInstallNestedInTheObjectsQueryIsReplacedWithoutALeak) {
    ASSERT_EQ(Build(), S_OK);   // a filter of its own, in a graph
    auto other = CTestCallback::Create();
    ComPtr<CInstallingCallback> installing;
    installing.Attach(new CInstallingCallback(m_properties.Get(), other.Get()));
    // A ReceiveProc on the direct path asks for the install; the frame step completes it.
    auto first = CTestCallback::Create([&](int, BYTE *, const CallbackCall &) -> HRESULT {
        EXPECT_EQ(m_properties->put_ReceiveProcObj(installing.Get()), S_OK);
        return VDCALBK_ERR_OK;
    });
    ASSERT_EQ(Install(CallPath::Direct, first.Get()), S_OK);
    ASSERT_EQ(m_graph->Run(), S_OK);
    EXPECT_EQ(ReceiveHere(FrameOf(Picture(m_shape, 1))), S_OK);
    EXPECT_EQ(installing->m_hrNested, S_OK);
    EXPECT_EQ(other->References(), 1);
    EXPECT_EQ(installing->References(), 3);   // ours, the filter's and the marshaller's
    ASSERT_EQ(m_graph->Stop(), S_OK);
    EXPECT_EQ(m_properties->put_ReceiveProcObj(nullptr), S_OK);
    EXPECT_EQ(installing->References(), 1);
    EXPECT_EQ(first->References(), 1);
}

TEST_F(CallbackProperties, ReleasingTheFilterGivesUpCallbackAndMarshaller) {
    auto callback = CTestCallback::Create();
    OwnerThread owner;
    owner.Invoke([&] { EXPECT_EQ(m_properties->put_ReceiveProcObj(callback.Get()), S_OK); });
    m_properties = nullptr;
    m_filter = nullptr;
    m_pFilter = nullptr;
    owner.Barrier();
    EXPECT_EQ(callback->References(), 1);
    EXPECT_EQ(ApcWindowsOf(owner.Id()).size(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}

TEST_F(CallbackProperties, DispatchMembersAnswerForTheCallbackInterface) {
    UINT count = 0;
    EXPECT_EQ(m_properties->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(m_properties->GetTypeInfoCount(nullptr), E_POINTER);
    ITypeInfo *pInfo = reinterpret_cast<ITypeInfo *>(static_cast<ULONG_PTR>(0xBAADF00D));
    EXPECT_EQ(m_properties->GetTypeInfo(1, 0, &pInfo), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(pInfo, nullptr);
    DISPPARAMS none{};
    const HRESULT hr =
        m_properties->Invoke(4, IID_IUnknown, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr);
    EXPECT_EQ(hr, DISP_E_UNKNOWNINTERFACE);
}
