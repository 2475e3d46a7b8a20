#include "demo/output_folder.h"

#include "baseclasses/unique_handle.h"

#include <shlobj.h>

namespace
{
struct FindTraits
{
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { FindClose(h); }
};

void DeleteMatching(const std::string &folder, const char *pPattern)
{
    WIN32_FIND_DATAA found{};
    UniqueHandle<FindTraits> find(FindFirstFileA((folder + "\\" + pPattern).c_str(), &found));
    if (!find)
        return;
    do
    {
        // Best effort: a picture that stays (open elsewhere) is overwritten or left beside the new run.
        DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(find.Get(), &found));
}
}   // namespace

std::string PrepareOutputFolder(const std::string &folder)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return {};
    // With every missing parent, as mkdir -p.
    const int made = SHCreateDirectoryExA(nullptr, full, nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS)
        return {};
    DeleteMatching(full, "frame_*.bmp");
    DeleteMatching(full, "contact-sheet.bmp");
    return full;
}
