// CBitmapSink: the demo's renderer. It writes every frame it receives as frame_NNNN.bmp into a
// folder, on the upstream streaming thread, keeps small copies of some for the contact sheet it
// writes once the graph stopped, and reports the end of the stream to the graph.
#pragma once

#include "baseclasses/streams.h"
#include "demo/contact_sheet.h"
#include "harness/completion_notice.h"

#include <memory>
#include <string>

class CBitmapSink;

class CBitmapSinkPin : public CBaseInputPin
{
public:
    CBitmapSinkPin(CBitmapSink *pSink, CCritSec *pLock, HRESULT *phr);

    HRESULT CheckMediaType(const CMediaType *pmt) override;

    // IMemInputPin
    STDMETHODIMP Receive(IMediaSample *pSample) override;

    // IPin
    STDMETHODIMP EndOfStream() override;

private:
    CBitmapSink *const m_pSink;
};

class CBitmapSink : public CBaseFilter, public IAMFilterMiscFlags
{
    friend class CBitmapSinkPin;

public:
    CBitmapSink(std::string folder, HRESULT *phr);   // the folder's path in UTF-8

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IAMFilterMiscFlags: a renderer, so the graph waits for its EC_COMPLETE.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override;

    // IMediaFilter: a held end of stream is reported once running, forgotten when stopped.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    LONG FramesWritten() const { return m_cWritten; }
    LONG WriteFailures() const { return m_cFailed; }
    // After the graph stopped: contact-sheet.bmp in the folder, of the frames written. False when
    // none was written or the file could not be.
    bool WriteContactSheet() const;
    static constexpr const char *kContactSheetName = "contact-sheet.bmp";

private:
    // On the streaming thread: the connection type changes only while stopped.
    void WriteFrame(IMediaSample *pSample) LOCK_FREE_READ;

    CCritSec m_csFilter;   // the filter and pin lock
    const std::string m_folder;
    std::unique_ptr<CBitmapSinkPin> m_pPin;
    // Streaming thread only, read after the graph stopped.
    LONG m_cWritten = 0;
    LONG m_cFailed = 0;
    CContactSheet m_sheet;
    CCompletionNotice m_completion{this};
};
