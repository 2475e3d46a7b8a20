/*
 * Puts a video file at the head of a graph and connects it to the given input pin. The path is
 * first probed through the file system, then the platform's reader is created, added, loaded and
 * connected. The first failure ends the work and leaves a plain reason in *pWhy. COM must already
 * be initialised on the calling thread.
 */
#include "demo/file_source.h"

#include "baseclasses/comptr.h"
#include "baseclasses/hresult.h"
#include "baseclasses/unique_handle.h"
#include "demo/error_text.h"
#include "demo/utf8.h"
#include "harness/test_graph.h"

namespace
{
// The file system's answer first: DirectShow's codes for a missing or locked file are less plain.
HRESULT CheckReadable(const std::wstring &path, std::string *pWhy)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        // Fetched at once, before another system call can overwrite it.
        const DWORD error = GetLastError();
        *pWhy = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "no such file"
                                                                               : SystemMessage(error);
        return HRESULT_FROM_WIN32(error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        *pWhy = "a folder, not a video file";
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    }
    // Sharing only reads makes this fail while another program has the file open for writing,
    // which is then reported as unreadable.
    const HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        *pWhy = "cannot be read: " + SystemMessage(error);
        return HRESULT_FROM_WIN32(error);
    }
    UniqueKernelHandle file(hFile);   // only a probe: the file source opens it again
    return S_OK;
}
}   // namespace

HRESULT ConnectFileSource(IGraphBuilder *pGraph, const std::string &path, IPin *pInput, std::string *pWhy)
{
    const std::wstring widePath = WideFromUtf8(path);
    RETURN_IF_FAILED(CheckReadable(widePath, pWhy));

    ComPtr<IBaseFilter> source;
    HRESULT hr =
        CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.PutVoid());
    ComPtr<IFileSourceFilter> loader;
    // Each step runs only if the one before succeeded, so hr keeps the first failure for the
    // single message below.
    if (SUCCEEDED(hr))
        hr = pGraph->AddFilter(source.Get(), L"File Source (Async)");
    if (SUCCEEDED(hr))
        hr = source->QueryInterface(IID_IFileSourceFilter, loader.PutVoid());
    if (FAILED(hr))
    {
        *pWhy = "the platform's File Source (Async) is not available (" + Hex(hr) + ")";
        return hr;
    }

    hr = loader->Load(widePath.c_str(), nullptr);
    if (FAILED(hr))
    {
        *pWhy = "the file source cannot open it (" + Hex(hr) + ")";
        return hr;
    }

    ComPtr<IPin> output = FindPinOf(source.Get(), PINDIR_OUTPUT);
    // Connect may insert further filters, such as a splitter and a decoder, between the two pins.
    // Without an output pin, E_UNEXPECTED takes the same error path.
    hr = output ? pGraph->Connect(output.Get(), pInput) : E_UNEXPECTED;
    if (FAILED(hr))
        *pWhy = "no video stream the platform can decode to RGB (" + Hex(hr) + ")";
    return hr;
}
