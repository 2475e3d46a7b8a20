/*
 * Takes samples from one input pin and turns them into numbered bitmap files. The pin lets the
 * base class judge each sample, then hands the accepted ones to WriteFrame, which writes the file
 * and offers the same frame to the contact sheet. The two counters together number the frames. The
 * end of the stream goes to the completion notice, which Run and Stop tell about the filter's
 * state.
 */
#include "demo/bitmap_sink.h"

#include "demo/bitmap_file.h"
#include "filter/video_format.h"

#include <cstdio>

CBitmapSinkPin::CBitmapSinkPin(CBitmapSink *pSink, CCritSec *pLock, HRESULT *phr)
    : CBaseInputPin("Bitmap sink input", pSink, pLock, phr, L"Input", L"In"), m_pSink(pSink)
{
}

HRESULT CBitmapSinkPin::CheckMediaType(const CMediaType *pmt)
{
    return IsEqualGUID(pmt->majortype, MEDIATYPE_Video) && VideoInfoOf(*pmt) != nullptr ? S_OK : S_FALSE;
}

STDMETHODIMP CBitmapSinkPin::Receive(IMediaSample *pSample)
{
    const HRESULT hr = CBaseInputPin::Receive(pSample);
    // S_FALSE ends here too, not just failures: a sample the base class turns away is not written.
    if (hr != S_OK)
        return hr;
    // A failed write is only counted. S_OK still goes upstream, so one bad file does not stop the
    // stream.
    m_pSink->WriteFrame(pSample);
    return S_OK;
}

STDMETHODIMP CBitmapSinkPin::EndOfStream()
{
    m_pSink->m_completion.EndOfStream();
    return S_OK;
}

STDMETHODIMP CBitmapSink::Stop()
{
    m_completion.Forget();
    return CBaseFilter::Stop();
}

STDMETHODIMP CBitmapSink::Run(REFERENCE_TIME tStart)
{
    RETURN_IF_FAILED(CBaseFilter::Run(tStart));
    m_completion.Running();
    return S_OK;
}

CBitmapSink::CBitmapSink(std::string folder, HRESULT *phr)
    : CBaseFilter("Bitmap sink", nullptr, &m_csFilter, GUID_NULL), m_folder(std::move(folder))
{
    m_pPin = std::make_unique<CBitmapSinkPin>(this, &m_csFilter, phr);
}

STDMETHODIMP CBitmapSink::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IAMFilterMiscFlags))
        return GetInterface(static_cast<IAMFilterMiscFlags *>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin *CBitmapSink::GetPin(int n)
{
    return n == 0 ? m_pPin.get() : nullptr;
}

void CBitmapSink::WriteFrame(IMediaSample *pSample)
{
    // The demo's source attaches no types: the connection's type describes every picture.
    const CMediaType &mt = m_pPin->CurrentMediaType();
    const VIDEOINFOHEADER *pvih = VideoInfoOf(mt);
    BYTE *pBits = nullptr;
    if (pvih == nullptr || FAILED(pSample->GetPointer(&pBits)))
    {
        ++m_cFailed;
        return;
    }
    // The palette or masks start right after the header: 48 bytes before bmiHeader plus a biSize
    // of 40 gives 88. With cbFormat 1112 that leaves 1024 bytes, a palette of 256 entries.
    const DWORD headerEnd = offsetof(VIDEOINFOHEADER, bmiHeader) + pvih->bmiHeader.biSize;
    const BYTE *pExtra = mt.pbFormat + headerEnd;
    const DWORD cbExtra = mt.cbFormat - headerEnd;

    char name[32];
    std::snprintf(name, sizeof(name), "\\frame_%04ld.bmp", m_cWritten + m_cFailed);
    const DWORD cbBits = static_cast<DWORD>(pSample->GetActualDataLength());
    if (!WriteBitmapFile((m_folder + name).c_str(), pvih->bmiHeader, pExtra, cbExtra, pBits, cbBits))
    {
        ++m_cFailed;
        return;
    }
    FrameView frame;
    frame.pHeader = &pvih->bmiHeader;
    frame.pPalette = reinterpret_cast<const RGBQUAD *>(pExtra);
    frame.cPalette = cbExtra / sizeof(RGBQUAD);
    frame.pBits = pBits;
    frame.cbBits = cbBits;
    // Offered before m_cWritten grows, so the sheet's number is the one in the file name. A failed
    // frame uses up its number as well.
    m_sheet.Offer(m_cWritten + m_cFailed, frame);
    ++m_cWritten;
}

bool CBitmapSink::WriteContactSheet() const
{
    return m_sheet.Write((m_folder + "\\" + kContactSheetName).c_str());
}
