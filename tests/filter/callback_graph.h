// CallbackGraph: the fixture of the filter-in-a-graph tests. Wine's filter graph with the harness
// source -> CVideoCallbackFilter -> recording sink, a callback installed on this thread (direct
// calls) or on a pump thread (posted calls), and frames sent by the source or received here.
#pragma once

#include "harness/callback_filter.h"
#include "tests/support/owner_thread.h"
#include "tests/support/test_callback.h"
#include "harness/push_source.h"
#include "harness/recording_sink.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Where the callback runs: on the thread that sends the frames (direct), or carried over to the
// owner thread's message loop while the source's streaming thread waits (posted).
enum class CallPath
{
    Direct,
    Posted
};
std::string PathName(const testing::TestParamInfo<CallPath> &info);

// A picture of m_shape's image size whose byte i is seed + i (mod 256).
std::vector<BYTE> Picture(const VideoShape &shape, BYTE seed);
// A frame of these bytes, untimed.
PushFrame FrameOf(std::vector<BYTE> bytes);
// The shape with its rows in the other order.
VideoShape Opposite(VideoShape shape);
// Row `row` (counted from the buffer's start) of a picture.
std::vector<BYTE> RowOf(const std::vector<BYTE> &picture, const VideoShape &shape, LONG row);

class CallbackGraph : public testing::Test
{
protected:
    void TearDown() override;
    // Lets go of the graph and every filter, as an application would; posted calls may remain.
    void ReleaseAll();

    // The three filters in a graph, connected, stopped; the source streams m_shape's type (or mt).
    HRESULT Build(const VideoShape &shape = {}, const PushSourceOptions &source = {},
                  const RecordingSinkOptions &sink = {});
    HRESULT Build(const CMediaType &mt, const PushSourceOptions &source = {},
                  const RecordingSinkOptions &sink = {});
    // The three filters in a graph, unconnected.
    HRESULT AddUnconnected(const CMediaType &mt, const PushSourceOptions &source = {},
                           const RecordingSinkOptions &sink = {});

    // Installs pCallback on this thread (Direct) or on the pump thread (Posted).
    HRESULT Install(CallPath path, IUnknown *pCallback);
    // Sends the frames in order through the filter: received on this thread (Direct) or pushed by
    // the source (Posted). Answers what the filter's input pin gave back for each.
    std::vector<HRESULT> Send(CallPath path, const std::vector<PushFrame> &frames);
    // One frame into the input pin on this thread, in a buffer of the source's allocator.
    HRESULT ReceiveHere(const PushFrame &frame);
    HRESULT ReceiveHere(IMediaSample *pSample);
    // The pictures the sink got, in order.
    std::vector<std::vector<BYTE>> DeliveredPictures() const;

    // The owner thread of posted calls, made on first use.
    OwnerThread &Pump();
    // The filter under test, with the object behind it: from the core library linked in.
    virtual ComPtr<IBaseFilter> MakeFilter(CVideoCallbackFilter **ppObject);

    VideoShape m_shape;
    CVideoCallbackFilter *m_pFilter = nullptr;   // the object behind m_filter
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IZNTCallback> m_properties;
    ComPtr<IPin> m_input;
    ComPtr<IPin> m_output;
    ComPtr<CPushSource> m_source;
    ComPtr<CRecordingSink> m_sink;
    std::unique_ptr<TestGraph> m_graph;

private:
    std::unique_ptr<OwnerThread> m_pump;
};
