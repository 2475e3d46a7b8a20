// Shows the filter's property frame with its About page, grabs the frame from the screen into a
// PNG file and closes the frame again: a picture of the page for people (tools/screenshot runs it
// under Xvfb with Wine's X11 driver).   about_shot.exe <output.png>
#include <windows.h>

#include <olectl.h>
#include <wincodec.h>

#include <cstdio>
#include <string>
#include <thread>

#include "baseclasses/comptr.h"
#include "baseclasses/hresult.h"
#include "harness/callback_filter.h"
#include "include/zntguids.h"
#include "tests/about/frame_helpers.h"

namespace
{
// Copies a GDI bitmap into a PNG file through WIC: the bitmap feeds a frame, the frame an encoder,
// the encoder a file stream. The first step that fails ends the chain with its HRESULT. COM must
// already be initialized on the calling thread.
HRESULT SavePng(HBITMAP hBitmap, const wchar_t *pPath)
{
    ComPtr<IWICImagingFactory> factory;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, factory.PutVoid()));
    ComPtr<IWICBitmap> bitmap;
    // GDI drawing leaves no meaningful alpha in the bitmap, so alpha is ignored; read as real, it
    // could make the picture transparent.
    RETURN_IF_FAILED(factory->CreateBitmapFromHBITMAP(hBitmap, nullptr, WICBitmapIgnoreAlpha, bitmap.Put()));
    ComPtr<IWICStream> stream;
    RETURN_IF_FAILED(factory->CreateStream(stream.Put()));
    RETURN_IF_FAILED(stream->InitializeFromFilename(pPath, GENERIC_WRITE));
    ComPtr<IWICBitmapEncoder> encoder;
    RETURN_IF_FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put()));
    RETURN_IF_FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
    ComPtr<IWICBitmapFrameEncode> frame;
    RETURN_IF_FAILED(encoder->CreateNewFrame(frame.Put(), nullptr));
    RETURN_IF_FAILED(frame->Initialize(nullptr));
    RETURN_IF_FAILED(frame->WriteSource(bitmap.Get(), nullptr));
    // The frame has to be committed before the encoder; the PNG is complete only after both.
    RETURN_IF_FAILED(frame->Commit());
    return encoder->Commit();
}

// The frame as it is on the screen.
HRESULT Grab(HWND hwnd, const wchar_t *pPath)
{
    // Screen coordinates: the differences give the size, and left and top are the source origin
    // for BitBlt.
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with the memory DC, whose initial bitmap is monochrome
    // and would give a black and white picture.
    const HBITMAP hBitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = SelectObject(memory, hBitmap);
    BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    // The bitmap must be out of the DC before WIC reads it and before DeleteObject can free it.
    SelectObject(memory, old);
    const HRESULT hr = SavePng(hBitmap, pPath);
    DeleteObject(hBitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return hr;
}

// Runs on a thread of its own because the property frame is modal and blocks the thread that shows
// it. Both ways out set *pResult.
void Watch(DWORD frameThread, const wchar_t *pPath, HRESULT *pResult)
{
    const HWND frame = WaitFor([&] { return FindFrame(frameThread); });
    // The page gets a second wait of up to 20 s, started only once the frame is there.
    const HWND page = frame != nullptr ? WaitFor([&]() -> HWND {
        const auto pages = VisiblePages(frame);
        return pages.empty() ? nullptr : pages[0];
    })
                                       : nullptr;
    if (page == nullptr)
    {
        *pResult = E_FAIL;
        // Without this the modal call in wmain would go on and the program would not end.
        if (frame != nullptr)
            PostMessageA(frame, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // In front, painted, then taken from the screen.
    SetForegroundWindow(frame);
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(1000);
    // The encoder is a COM object of this thread's own.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    *pResult = Grab(frame, pPath);
    CoUninitialize();
    // Posted to the frame's own message loop, where Cancel ends the modal call in wmain.
    PostMessageA(frame, WM_COMMAND, IDCANCEL, 0);
}
} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: about_shot <output.png>\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    UseProgramResources();
    // Stays a failure when the block below is skipped, so that case also reports no picture.
    HRESULT hr = E_FAIL;
    {
        // The inner scope releases the filter and revokes the page class before CoUninitialize.
        AboutPageClass pageClass;
        ComPtr<IBaseFilter> filter = CreateCallbackFilter();
        if (SUCCEEDED(pageClass.Registered()) && filter)
        {
            IUnknown *object = filter.Get();
            const CLSID page = CLSID_ZNTAboutPage;
            // Started before the blocking call below; argv[1] and hr outlive the thread because it
            // is joined here.
            std::thread watcher(Watch, GetCurrentThreadId(), argv[1], &hr);
            OleCreatePropertyFrame(nullptr, 40, 40, L"ZANT Video Callback Filter (2.0)", 1, &object, 1,
                                   const_cast<CLSID *>(&page), 0, 0, nullptr);
            watcher.join();
        }
    }
    CoUninitialize();
    if (FAILED(hr))
        std::fprintf(stderr, "about_shot: no picture (0x%08lX)\n", static_cast<unsigned long>(hr));
    return FAILED(hr) ? 1 : 0;
}
