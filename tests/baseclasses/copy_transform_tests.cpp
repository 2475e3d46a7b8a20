// The copying form of the transform base: each sample goes through Transform into a buffer of the
// output allocator, which carries the input sample's times and flags.
#include "tests/baseclasses/graph_fixture.h"

namespace
{
// {6B2A7E13-3C0D-4E55-9F0A-1D2C3B4A5E61}: not registered, only reported by GetClassID.
const CLSID CLSID_TestCopyTransform = {
    0x6b2a7e13, 0x3c0d, 0x4e55, {0x9f, 0x0a, 0x1d, 0x2c, 0x3b, 0x4a, 0x5e, 0x61}};

// Proposes its input type for the output and writes the inverted input bytes.
class CInvertingTransform : public CTransformFilter
{
public:
    CInvertingTransform() : CTransformFilter("Test copy transform", nullptr, CLSID_TestCopyTransform) {}

    HRESULT CheckInputType(const CMediaType *mtIn) override
    {
        return IsEqualGUID(mtIn->majortype, MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Both sides must have the same type, because Transform writes as many bytes as it reads and
    // converts no format.
    HRESULT CheckTransform(const CMediaType *mtIn, const CMediaType *mtOut) override
    {
        return *mtIn == *mtOut ? S_OK : E_FAIL;
    }
    HRESULT GetMediaType(int iPosition, CMediaType *pMediaType) override
    {
        // Only position 0 exists. It repeats the type of the connected input pin, so the output's
        // proposal depends on the input being connected first.
        RETURN_HR_IF(VFW_S_NO_MORE_ITEMS, iPosition != 0);
        return pMediaType->Set(m_pInput->CurrentMediaType());
    }
    HRESULT Transform(IMediaSample *pIn, IMediaSample *pOut) override
    {
        BYTE *pFrom = nullptr;
        BYTE *pTo = nullptr;
        RETURN_IF_FAILED(pIn->GetPointer(&pFrom));
        RETURN_IF_FAILED(pOut->GetPointer(&pTo));
        const long cb = pIn->GetActualDataLength();
        // Checked before the loop, which would otherwise write past the end of an output buffer
        // that is smaller than the input data.
        RETURN_HR_IF(VFW_E_BUFFER_OVERFLOW, cb > pOut->GetSize());
        for (long i = 0; i < cb; ++i)
            pTo[i] = static_cast<BYTE>(~pFrom[i]);
        // The output buffer comes from another allocator, so its data length must be set here to
        // match the bytes written.
        return pOut->SetActualDataLength(cb);
    }
};

class CopyTransformGraph : public GraphFixture
{
protected:
    void TearDown() override
    {
        // The graph lets go of the filters first, then the test's own reference goes. The base
        // TearDown must come last: it expects no live objects and knows nothing of this member.
        graph.Release();
        transform = nullptr;
        GraphFixture::TearDown();
    }
    ComPtr<CInvertingTransform> transform{new CInvertingTransform};
};

TEST_F(CopyTransformGraph, DeliversTransformedCopiesWithTheInputsTimesAndFlags) {
    ASSERT_EQ(graph.Created(), S_OK);
    source = CreatePushSource(MakeVideoType());
    sink = CreateRecordingSink();
    ASSERT_EQ(graph.Chain({source.Get(), transform.Get(), sink.Get()}), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    PushFrame marked = VideoFrame(8);
    // Only the first frame gets times and a discontinuity. The second has neither, so the checks
    // on samples[1] catch values left over from the sample before.
    marked.Timed(500, 900);
    marked.bDiscontinuity = true;
    ASSERT_TRUE(PushAndWait({marked, VideoFrame(9)}));
    ASSERT_TRUE(sink->WaitForSamples(2));

    const auto samples = sink->Samples();
    // Different buffers and different allocators show that the data was copied and not changed in
    // place.
    EXPECT_NE(samples[0].pBuffer, source->FilledBuffers()[0]);
    EXPECT_NE(sink->Allocator().Get(), source->Allocator().Get());
    ASSERT_EQ(samples[0].bytes.size(), marked.bytes.size());
    // The complement is cast back to a byte: 8 becomes 247.
    EXPECT_EQ(samples[0].bytes[0], static_cast<BYTE>(~8));
    EXPECT_EQ(samples[0].bytes.back(), static_cast<BYTE>(~marked.bytes.back()));
    EXPECT_EQ(samples[0].rtStart, 500);
    EXPECT_EQ(samples[0].rtStop, 900);
    EXPECT_TRUE(samples[0].bDiscontinuity);
    EXPECT_EQ(samples[1].hrTime, VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_FALSE(samples[1].bDiscontinuity);
    ASSERT_EQ(graph.Stop(), S_OK);
}
}   // namespace
