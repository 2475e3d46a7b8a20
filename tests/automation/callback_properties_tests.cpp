// The filter's IZNTCallback object: installing, replacing and clearing the callback (each time a
// new marshaller on the calling thread), its references, and the IDispatch wiring.
#include "tests/filter/callback_graph.h"
#include "tests/harness/apc_windows.h"

namespace
{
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
