// Shared fixture of the marshaller tests: every test ends with no marshaller and no callback left
// alive, and makes its calls with one fixed set of picture arguments.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "callback/callback_apc.h"
#include "tests/support/apc_windows.h"
#include "tests/support/fake_sample.h"
#include "harness/message_pump.h"
#include "tests/support/object_count.h"
#include "tests/support/owner_thread.h"
#include "tests/support/test_callback.h"

class ApcFixture : public testing::Test
{
protected:
    static constexpr LONG kWidth = 320;
    static constexpr LONG kHeight = 240;
    static constexpr LONG kBitCount = 24;
    static constexpr LONG kSize = 320 * 240 * 3;
    static constexpr LONG kTopDown = 1;
    // A sample's start, and an earlier one that the start time target holds before.
    static constexpr REFERENCE_TIME kSampleStart = 4'000'000;
    static constexpr REFERENCE_TIME kEarlierStart = 1'000'000;

    // A frame of the fixture's picture size (the callback reads all of it), timed from rtStart.
    class Sample : public CFakeSample
    {
    public:
        explicit Sample(REFERENCE_TIME rtStart = 0) : CFakeSample(std::vector<BYTE>(kSize))
        {
            SetTimes(rtStart, rtStart + 1);
        }
    };

    void SetUp() override
    {
        m_cObjectsBefore = CBaseObject::ObjectsActive();
        m_cCallbacksBefore = CTestCallback::Live();
    }
    void TearDown() override
    {
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_cObjectsBefore) << "marshaller left alive";
        EXPECT_EQ(CTestCallback::Live(), m_cCallbacksBefore) << "callback references not given back";
    }

    // Marshallers alive now beyond those before the test.
    LONG LiveMarshallers() const { return CBaseObject::ObjectsActive() - m_cObjectsBefore; }
    // After an owner thread has ended, the thread pool's wait on it may free the marshaller later.
    LONG LiveMarshallersOnceSettled() const
    {
        return ObjectsActiveOnceSettled(m_cObjectsBefore) - m_cObjectsBefore;
    }

    // On the calling thread, which becomes the owner thread.
    static CCallbackApc *NewApc(CTestCallback *pCallback, std::atomic<REFERENCE_TIME> *prtLast = nullptr)
    {
        auto *pApc = new CCallbackApc(nullptr);
        pApc->SetCallback(pCallback, prtLast);
        return pApc;
    }
    static CCallbackApc *NewApcOn(OwnerThread &owner, CTestCallback *pCallback,
                                  std::atomic<REFERENCE_TIME> *prtLast = nullptr)
    {
        CCallbackApc *pApc = nullptr;
        owner.Invoke([&] { pApc = NewApc(pCallback, prtLast); });
        // A posted call must not be the first message the owner's loop dispatches to the window.
        owner.ProbeWindows();
        return pApc;
    }
    static HRESULT CallWith(CCallbackApc *pApc, CFakeSample &sample)
    {
        return pApc->Call(&sample, kWidth, kHeight, kBitCount, kSize, kTopDown);
    }
    // From a thread of its own, which the caller waits for without pumping: when the caller owns
    // the marshaller, the call stays queued.
    static HRESULT CallFromAnotherThread(CCallbackApc *pApc, CFakeSample &sample)
    {
        HRESULT hr = S_OK;
        WorkerThread([&] { hr = CallWith(pApc, sample); }).Join();
        return hr;
    }
    static CTestCallback::Args ExpectedArgs(const CFakeSample &sample)
    {
        const auto pData = reinterpret_cast<LONG_PTR>(sample.Buffer());
        return {pData, kWidth, kHeight, kBitCount, kSize, kTopDown};
    }

private:
    LONG m_cObjectsBefore = 0;
    LONG m_cCallbacksBefore = 0;
};
