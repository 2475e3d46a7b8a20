#include "demo/output_folder.h"

#include "baseclasses/unique_handle.h"
#include "demo/utf8.h"

#include <shlobj.h>

namespace
{
struct FindTraits
{
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { FindClose(h); }
};

void DeleteMatching(const std::wstring &folder, const wchar_t *pPattern)
{
    WIN32_FIND_DATAW found{};
    UniqueHandle<FindTraits> find(FindFirstFileW((folder + L"\\" + pPattern).c_str(), &found));
    if (!find)
        return;
    do
    {
        // Best effort: a picture that stays (open elsewhere) is overwritten or left beside the new run.
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(find.Get(), &found));
}
}   // namespace

std::string PrepareOutputFolder(const std::string &folder)
{
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(WideFromUtf8(folder).c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return {};
    // With every missing parent, as mkdir -p.
    const int made = SHCreateDirectoryExW(nullptr, full, nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS)
        return {};
    // "Already exists" is the answer for a file of that name as well.
    const DWORD attributes = GetFileAttributesW(full);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {};
    DeleteMatching(full, L"frame_*.bmp");
    DeleteMatching(full, L"contact-sheet.bmp");
    return Utf8FromWide(full);
}
