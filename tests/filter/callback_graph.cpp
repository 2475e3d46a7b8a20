/*
 * Builds and drives a small graph for the filter tests: a push source, the filter under test and a
 * recording sink. AddUnconnected makes the three and Build also connects them; Install and Send
 * come after, as they use the pointers set there. On the direct path frames enter the input pin on
 * the calling thread, on the posted path the source pushes them and the callback is installed from
 * the owner thread. DeliveredPictures reads the outcome from the sink, and TearDown fails the test
 * if counted objects are left.
 */
#include "tests/filter/callback_graph.h"
#include "tests/support/object_count.h"

#include <algorithm>

std::string PathName(const testing::TestParamInfo<CallPath> &info)
{
    return info.param == CallPath::Direct ? "Direct" : "Posted";
}

std::vector<BYTE> Picture(const VideoShape &shape, BYTE seed)
{
    return PushFrame::Filled(VideoImageBytes(shape), seed).bytes;
}

PushFrame FrameOf(std::vector<BYTE> bytes)
{
    PushFrame frame;
    frame.bytes = std::move(bytes);
    return frame;
}

VideoShape Opposite(VideoShape shape)
{
    // The sign of the height carries the row order: 16 is bottom-up, -16 the same picture
    // top-down.
    shape.height = -shape.height;
    return shape;
}

std::vector<BYTE> RowOf(const std::vector<BYTE> &picture, const VideoShape &shape, LONG row)
{
    const DWORD stride = VideoRowBytes(shape.width, shape.bitCount);
    // In a bottom-up picture row 0 is the lowest line of the image. The row must lie inside the
    // picture, as the range is taken unchecked.
    const auto first = picture.begin() + static_cast<std::ptrdiff_t>(stride) * row;
    return std::vector<BYTE>(first, first + stride);
}

void CallbackGraph::ReleaseAll()
{
    m_graph.reset();
    m_properties = nullptr;
    m_input = nullptr;
    m_output = nullptr;
    m_filter = nullptr;
    // A plain pointer that keeps nothing alive, so it must not outlast m_filter.
    m_pFilter = nullptr;
    m_source = nullptr;
    m_sink = nullptr;
}

// May run more than once in a test: each step accepts members that are already empty, and Pump
// makes a new thread when one is needed again.
void CallbackGraph::TearDown()
{
    ReleaseAll();
    // The owner thread takes what is still posted to it: late calls and window teardown.
    if (m_pump)
        m_pump->Barrier();
    // Counted after the barrier, because a message still queued can hold an object that would look
    // like a leak.
    EXPECT_EQ(ObjectsActiveOnceSettled(), 0);
    EXPECT_EQ(CTestCallback::Live(), 0);
    m_pump.reset();
}

HRESULT CallbackGraph::AddUnconnected(const CMediaType &mt, const PushSourceOptions &source,
                                      const RecordingSinkOptions &sink)
{
    m_graph = std::make_unique<TestGraph>();
    RETURN_IF_FAILED(m_graph->Created());
    m_filter = MakeFilter(&m_pFilter);
    m_source = CreatePushSource(mt, source);
    m_sink = CreateRecordingSink(sink);
    // All three are checked before the first of them is used below.
    RETURN_HR_IF(E_OUTOFMEMORY, !m_filter || !m_source || !m_sink);
    RETURN_IF_FAILED(m_filter->QueryInterface(IID_IZNTCallback, m_properties.PutVoid()));
    RETURN_IF_FAILED(m_filter->FindPin(L"In", m_input.Put()));
    RETURN_IF_FAILED(m_filter->FindPin(L"Out", m_output.Put()));
    RETURN_IF_FAILED(m_graph->Add(m_source.Get(), L"Source"));
    RETURN_IF_FAILED(m_graph->Add(m_filter.Get(), L"Callback"));
    return m_graph->Add(m_sink.Get(), L"Sink");
}

HRESULT CallbackGraph::Build(const VideoShape &shape, const PushSourceOptions &source,
                             const RecordingSinkOptions &sink)
{
    // Only this overload records the shape. After a Build from a media type, m_shape keeps its
    // former value, and pictures made from it need not fit the connection.
    m_shape = shape;
    return Build(MakeVideoType(shape), source, sink);
}

HRESULT CallbackGraph::Build(const CMediaType &mt, const PushSourceOptions &source,
                             const RecordingSinkOptions &sink)
{
    RETURN_IF_FAILED(AddUnconnected(mt, source, sink));
    // The input side comes first, since the filter's output accepts no type while its input is
    // unconnected.
    RETURN_IF_FAILED(m_graph->Connect(m_source.Get(), m_filter.Get()));
    return m_graph->Connect(m_filter.Get(), m_sink.Get());
}

ComPtr<IBaseFilter> CallbackGraph::MakeFilter(CVideoCallbackFilter **ppObject)
{
    return CreateCallbackFilter(ppObject);
}

OwnerThread &CallbackGraph::Pump()
{
    if (!m_pump)
        m_pump = std::make_unique<OwnerThread>();
    return *m_pump;
}

HRESULT CallbackGraph::Install(CallPath path, IUnknown *pCallback)
{
    if (path == CallPath::Direct)
        return m_properties->put_ReceiveProcObj(pCallback);
    // The lambda writes this variable by reference; the starting value is the answer if it never
    // gets to run.
    HRESULT hr = E_UNEXPECTED;
    Pump().Invoke([&] { hr = m_properties->put_ReceiveProcObj(pCallback); });
    // The first frame's call must not be the first message the pump dispatches to the new window.
    Pump().ProbeWindows();
    return hr;
}

std::vector<HRESULT> CallbackGraph::Send(CallPath path, const std::vector<PushFrame> &frames)
{
    std::vector<HRESULT> results;
    if (path == CallPath::Direct)
    {
        for (const PushFrame &frame : frames)
            results.push_back(ReceiveHere(frame));
        return results;
    }
    // The source's results pile up over its life, so only those past this count belong to this
    // call: with 3 before and 2 frames pushed, elements 3 and 4 are returned.
    const size_t before = m_source->DeliverResults().size();
    for (const PushFrame &frame : frames)
        m_source->Push(frame);
    // A timeout fails the test but does not stop it, and the list returned may then be shorter
    // than the frames sent.
    EXPECT_TRUE(m_source->WaitUntilIdle(30000));
    const std::vector<HRESULT> all = m_source->DeliverResults();
    results.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
    return results;
}

HRESULT CallbackGraph::ReceiveHere(const PushFrame &frame)
{
    ComPtr<IMemAllocator> allocator = m_source->Allocator();
    RETURN_HR_IF(VFW_E_NO_ALLOCATOR, !allocator);
    ComPtr<IMediaSample> sample;
    // An allocator that is not committed refuses to give a buffer, so run the graph first.
    RETURN_IF_FAILED(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0));
    RETURN_IF_FAILED(FillSample(sample.Get(), frame));
    const ComPtr<IMediaSample> handed = HandedSample(sample.Get(), frame.hostile);
    RETURN_HR_IF(E_OUTOFMEMORY, !handed);
    return ReceiveHere(handed.Get());
}

HRESULT CallbackGraph::ReceiveHere(IMediaSample *pSample)
{
    ComPtr<IMemInputPin> input;
    RETURN_IF_FAILED(m_input.As(&input));
    return input->Receive(pSample);
}

std::vector<std::vector<BYTE>> CallbackGraph::DeliveredPictures() const
{
    std::vector<std::vector<BYTE>> pictures;
    for (const ReceivedSample &sample : m_sink->Samples())
        pictures.push_back(sample.bytes);
    return pictures;
}
