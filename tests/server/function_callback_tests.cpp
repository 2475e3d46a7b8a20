// The applications' lambda callback (include/znt_function_callback.h): its identity and reference
// count as COM sees them, what its callable receives, and the same object installed on the registered
// filter in a real graph.
#include <gtest/gtest.h>
#include <dshow.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "baseclasses/comptr.h"
#include "harness/message_pump.h"
#include "harness/push_source.h"
#include "harness/recording_sink.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"
#include "include/znt_function_callback.h"

namespace
{
// Put in result pointers before a call, so that both a refused query and a failed creation can be
// seen to write null.
void *const kPoison = reinterpret_cast<void *>(0x5A5A5A5A);

// For tests in which the callable's work does not matter. It captures nothing, so copying it
// cannot fail.
auto PassEveryFrame()
{
    return [](const ZNTFrame &) { return VDCALBK_ERR_OK; };
}

TEST(FunctionCallback, AnswersItsTwoInterfacesWithOnePointer) {
    ComPtr<IZNTUserCallback> callback;
    ASSERT_EQ(CreateFunctionCallback(PassEveryFrame(), callback.Put()), S_OK);
    for (const IID *piid : {&IID_IUnknown, &IID_IZNTUserCallback})
    {
        // Set again on each pass, so the pointer from the first query cannot satisfy the check on
        // the second.
        void *pv = kPoison;
        ASSERT_EQ(callback->QueryInterface(*piid, &pv), S_OK);
        EXPECT_EQ(pv, static_cast<void *>(callback.Get()));
        EXPECT_EQ(static_cast<IUnknown *>(pv)->Release(), 1u);   // the query added exactly one reference
    }
}

TEST(FunctionCallback, RefusesOtherInterfacesAndClearsTheResult) {
    ComPtr<IZNTUserCallback> callback;
    ASSERT_EQ(CreateFunctionCallback(PassEveryFrame(), callback.Put()), S_OK);
    // IDispatch and the filter's own interfaces are not this object's; no IMarshal either, so COM
    // marshals it by the standard means.
    for (const IID *piid :
         {&IID_IDispatch, &IID_IZNTCallback, &IID_IZNTCallback1, &IID_IMarshal, &IID_IClassFactory})
    {
        void *pv = kPoison;
        EXPECT_EQ(callback->QueryInterface(*piid, &pv), E_NOINTERFACE);
        EXPECT_EQ(pv, nullptr);
    }
    EXPECT_EQ(callback->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // A count of 2 here also shows that none of the refused queries above left a reference behind.
    EXPECT_EQ(callback->AddRef(), 2u);
    EXPECT_EQ(callback->Release(), 1u);
}

TEST(FunctionCallback, LastReleaseDestroysTheCallable) {
    // The lambda captures the shared pointer by copy, so the integer lives as long as some copy of
    // the callable does. The weak pointer watches that without prolonging it.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    // A raw pointer lets the test make each release itself and read the final count of 0.
    IZNTUserCallback *pCallback = nullptr;
    ASSERT_EQ(CreateFunctionCallback([token](const ZNTFrame &) { return VDCALBK_ERR_OK; }, &pCallback), S_OK);
    // The temporary lambda is gone by now, so after this the copy inside the callback object is
    // the only owner.
    token.reset();
    ASSERT_FALSE(watch.expired());   // the object's copy keeps it

    EXPECT_EQ(pCallback->AddRef(), 2u);
    EXPECT_EQ(pCallback->Release(), 1u);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(pCallback->Release(), 0u);
    EXPECT_TRUE(watch.expired());
}

TEST(FunctionCallback, ReferencesFromManyThreadsAddUp) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    ComPtr<IZNTUserCallback> callback;
    ASSERT_EQ(CreateFunctionCallback([token](const ZNTFrame &) { return VDCALBK_ERR_OK; }, callback.Put()),
              S_OK);
    token.reset();

    // Each thread holds a growing stack of references, then drops them: a lost update either frees
    // the object under the others or leaves it with a count that is off.
    constexpr int kThreads = 4;
    // Four threads with 100 references each, plus the one held here, give a count of up to 401. In
    // all there are 4 x 200 x 100 = 80,000 increments and as many decrements.
    constexpr int kRounds = 200;
    constexpr int kDepth = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The threads get a plain pointer and own nothing at the start. The reference in callback
        // keeps the object alive until they are joined.
        threads.emplace_back([p = callback.Get()] {
            for (int round = 0; round < kRounds; ++round)
            {
                for (int i = 0; i < kDepth; ++i)
                    p->AddRef();
                for (int i = 0; i < kDepth; ++i)
                    p->Release();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_FALSE(watch.expired());
    // One reference is left from callback, and this call makes 2. A lost increment or decrement
    // would show as another number.
    EXPECT_EQ(callback->AddRef(), 2u);
    EXPECT_EQ(callback->Release(), 1u);
    callback.Reset();
    EXPECT_TRUE(watch.expired());
}

TEST(FunctionCallback, CallableSeesTheFrameAsPointerAndFlag) {
    // 4 x 2 pixels at 16 bits take 4 x 2 x 2 = 16 bytes, so the buffer matches the frame described
    // in the calls below.
    BYTE pixels[16] = {};
    ZNTFrame seen{};
    int calls = 0;
    ComPtr<IZNTUserCallback> callback;
    ASSERT_EQ(CreateFunctionCallback(
                  [&](const ZNTFrame &frame) {
                      seen = frame;
                      ++calls;
                      // Writes through the frame's pointer. The check on pixels[3] then proves
                      // that the callable got the caller's own buffer and not a copy.
                      frame.pData[3] = 0xAB;
                      return VDCALBK_ERR_DELIVERLASTFRAME;
                  },
                  callback.Put()),
              S_OK);

    // ReceiveProc takes the pixel address as an integer, and the callable gets it back as a
    // pointer.
    const auto address = reinterpret_cast<LONG_PTR>(pixels);
    EXPECT_EQ(callback->ReceiveProc(address, 4, 2, 16, sizeof(pixels), 1), VDCALBK_ERR_DELIVERLASTFRAME);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.pData, pixels);
    EXPECT_EQ(seen.lWidth, 4);
    EXPECT_EQ(seen.lHeight, 2);
    EXPECT_EQ(seen.lBitCount, 16);
    EXPECT_EQ(seen.lSize, static_cast<LONG>(sizeof(pixels)));
    EXPECT_TRUE(seen.bTopDown);
    EXPECT_EQ(pixels[3], 0xAB);

    // The same call with the last argument 0 instead of 1: only the orientation flag should
    // change.
    EXPECT_EQ(callback->ReceiveProc(address, 4, 2, 16, sizeof(pixels), 0), VDCALBK_ERR_DELIVERLASTFRAME);
    EXPECT_FALSE(seen.bTopDown);
}

TEST(FunctionCallback, VerdictsAndOtherResultsPassThrough) {
    // Captured by reference, so one callback object can return a different result on each pass.
    // The lambda returns a plain HRESULT here, where other tests return the enumeration.
    HRESULT next = S_OK;
    ComPtr<IZNTUserCallback> callback;
    ASSERT_EQ(CreateFunctionCallback([&](const ZNTFrame &) { return next; }, callback.Put()), S_OK);
    BYTE pixel = 0;
    const auto address = reinterpret_cast<LONG_PTR>(&pixel);
    // E_FAIL is not one of the verdicts and must still come back unchanged. The casts give the
    // list a single element type.
    for (HRESULT hr :
         {HRESULT(VDCALBK_ERR_OK), HRESULT(VDCALBK_ERR_DROP), HRESULT(VDCALBK_ERR_DELIVERLASTFRAME), E_FAIL})
    {
        next = hr;
        EXPECT_EQ(callback->ReceiveProc(address, 1, 1, 8, 1, 0), hr);
    }
}

TEST(FunctionCallback, ThrowingCallableDropsTheFrame) {
    ComPtr<IZNTUserCallback> callback;
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception must end inside ReceiveProc, which answers with the drop verdict.
    ASSERT_EQ(CreateFunctionCallback(
                  [](const ZNTFrame &) -> VdCalBkErrConstants { throw std::runtime_error("client bug"); },
                  callback.Put()),
              S_OK);
    BYTE pixel = 0;
    EXPECT_EQ(callback->ReceiveProc(reinterpret_cast<LONG_PTR>(&pixel), 1, 1, 8, 1, 0), VDCALBK_ERR_DROP);
}

// A callable whose copy fails, as a captured container does when memory runs out.
struct CopyFails
{
    // Needed because declaring a copy constructor removes the implicit default one. It also
    // removes the implicit move, so moving this type copies it and throws as well.
    CopyFails() = default;
    CopyFails(const CopyFails &) { throw std::bad_alloc(); }
    VdCalBkErrConstants operator()(const ZNTFrame &) const { return VDCALBK_ERR_OK; }
};

TEST(FunctionCallback, CreationChecksItsOutParameterAndReportsAFailedCopy) {
    EXPECT_EQ(CreateFunctionCallback(PassEveryFrame(), nullptr), E_POINTER);
    // A const named object can only be copied into the callback, so the throwing constructor is
    // sure to run.
    const CopyFails callable;
    // Starts non-null to show that a failed creation clears the result as well as returning an
    // error code.
    IZNTUserCallback *pCallback = reinterpret_cast<IZNTUserCallback *>(kPoison);
    EXPECT_EQ(CreateFunctionCallback(callable, &pCallback), E_OUTOFMEMORY);
    EXPECT_EQ(pCallback, nullptr);
}

// The registered filter in Wine's graph with a lambda installed on this thread: it sees every frame
// here, its change to the pixels goes downstream, its drop verdict holds a frame back, and the
// filter lets the object go.
TEST(FunctionCallback, InstalledLambdaReceivesFramesInARealGraph) {
    const VideoShape shape{};
    const DWORD imageBytes = VideoImageBytes(shape);
    ComPtr<CPushSource> source = CreatePushSource(MakeVideoType(shape));
    ComPtr<CRecordingSink> sink = CreateRecordingSink();
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(
        CoCreateInstance(CLSID_ZNTCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()),
        S_OK);
    ASSERT_TRUE(source && sink);

    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    // Both lists are filled by the lambda without a lock. The thread check further down confirms
    // that it ran on this thread.
    std::vector<ZNTFrame> frames;
    std::vector<DWORD> threads;
    ComPtr<IZNTUserCallback> callback;
    ASSERT_EQ(CreateFunctionCallback(
                  [&, token](const ZNTFrame &frame) {
                      // Copies the description, not the pixels. Afterwards only the sizes and the
                      // flag are read, never pData.
                      frames.push_back(frame);
                      threads.push_back(GetCurrentThreadId());
                      frame.pData[0] = 0xEE;
                      // The frame has already been added, so the size is 2 during the second call
                      // and only that frame is dropped.
                      return frames.size() == 2 ? VDCALBK_ERR_DROP : VDCALBK_ERR_OK;
                  },
                  callback.Put()),
              S_OK);
    token.reset();
    {
        // The inner block ends the graph and the control pointer before the filter is released, so
        // neither still refers to the filter when the callable's lifetime is checked.
        TestGraph graph;
        ASSERT_EQ(graph.Created(), S_OK);
        ASSERT_EQ(graph.Chain({source.Get(), filter.Get(), sink.Get()}), S_OK);
        ComPtr<IZNTCallback> control;
        ASSERT_EQ(filter.As(&control), S_OK);
        ASSERT_EQ(control->put_ReceiveProcObj(callback.Get()), S_OK);

        ASSERT_EQ(graph.Run(), S_OK);
        bool bIdle = false;
        // Pushing and waiting are part of the work passed in, so this thread can go on handling
        // messages while the frames come back to its callback.
        EXPECT_EQ(RunWhilePumping([&] {
                      source->PushFrames(3, imageBytes);
                      bIdle = source->WaitUntilIdle(30000);
                  }),
                  S_OK);
        EXPECT_TRUE(bIdle);
        EXPECT_EQ(graph.Stop(), S_OK);
        // Uninstalls the callback once the graph has stopped.
        EXPECT_EQ(control->put_ReceiveProcObj(nullptr), S_OK);
    }
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(threads[i], GetCurrentThreadId());
        EXPECT_EQ(frames[i].lWidth, shape.width);
        EXPECT_EQ(frames[i].lHeight, shape.height);
        EXPECT_EQ(frames[i].lBitCount, shape.bitCount);
        EXPECT_EQ(frames[i].lSize, static_cast<LONG>(imageBytes));
        EXPECT_FALSE(frames[i].bTopDown);
    }
    const std::vector<ReceivedSample> samples = sink->Samples();
    // Three calls but two samples: the callback saw the dropped frame, the sink did not. Stopping
    // here on a mismatch also protects the index 1 used below.
    ASSERT_EQ(samples.size(), 2u);   // the second frame was dropped
    for (const ReceivedSample &sample : samples)
    {
        ASSERT_EQ(sample.bytes.size(), imageBytes);
        EXPECT_EQ(sample.bytes[0], 0xEE);
    }
    // Had the dropped frame arrived in this place, the byte would be 1 + 1 = 2.
    EXPECT_EQ(samples[1].bytes[1], 3);   // frame 2 (bytes 2 + i): its neighbours untouched

    // With the filter and the test's own reference gone, an integer that is still alive would mean
    // that a reference to the callback had leaked.
    filter.Reset();
    callback.Reset();
    EXPECT_TRUE(watch.expired());
}
} // namespace
