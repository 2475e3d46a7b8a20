#include "demo/utf8.h"

#include <windows.h>

// Without MB_ERR_INVALID_CHARS: a sequence that does not convert becomes U+FFFD instead of emptying
// the whole name, and the system then reports that name as not found.
std::wstring WideFromUtf8(const std::string &text)
{
    if (text.empty())
        return {};
    const int inLength = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int inLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), inLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), inLength, narrow.data(), length, nullptr, nullptr);
    return narrow;
}
