#include "tests/server/module_copy.h"

#include <unknwn.h>

#include "baseclasses/comptr.h"
#include "baseclasses/hresult.h"
#include "harness/loaded_module.h"

ModuleCopy::ModuleCopy(const std::vector<std::wstring> &levels)
{
    wchar_t temp[MAX_PATH];
    std::wstring folder(temp, GetTempPathW(MAX_PATH, temp));
    for (const std::wstring &level : levels)
    {
        folder += (folder.back() == L'\\' ? L"" : L"\\") + level;
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        {
            m_folderError = GetLastError();
            return;
        }
        m_folders.push_back(folder);
    }
    m_path = folder + L"\\ZNTCalBk2.dll";
    if (CopyFileW((ProgramDirectory() + L"ZNTCalBk2.dll").c_str(), m_path.c_str(), FALSE))
        m_module.Reset(LoadLibraryW(m_path.c_str()));
}

ModuleCopy::~ModuleCopy()
{
    m_module.Reset();
    DeleteFileW(m_path.c_str());
    for (auto file = m_files.rbegin(); file != m_files.rend(); ++file)
        DeleteFileW(file->c_str());
    for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
        RemoveDirectoryW(folder->c_str());
}

std::wstring ModuleCopy::Folder() const
{
    return m_path.substr(0, m_path.rfind(L'\\'));
}

std::wstring ModuleCopy::Add(const std::wstring &relative)
{
    std::wstring path = Folder();
    size_t start = 0;
    for (size_t slash; (slash = relative.find(L'\\', start)) != std::wstring::npos; start = slash + 1)
    {
        path += L"\\" + relative.substr(start, slash - start);
        if (CreateDirectoryW(path.c_str(), nullptr))
            m_folders.push_back(path);
    }
    path += L"\\" + relative.substr(start);
    const HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return L"";
    CloseHandle(hFile);
    m_files.push_back(path);
    return path;
}

HRESULT ModuleCopy::Call(const char *pExport) const
{
    using ExportFn = HRESULT(STDAPICALLTYPE *)();
    FARPROC pfn = m_module ? GetProcAddress(m_module.Get(), pExport) : nullptr;
    return pfn != nullptr ? reinterpret_cast<ExportFn>(reinterpret_cast<void (*)()>(pfn))() : E_NOTIMPL;
}

HRESULT ModuleCopy::CreateInstance(REFCLSID rclsid, REFIID riid, void **ppv) const
{
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE *)(REFCLSID, REFIID, void **);
    FARPROC pfn = m_module ? GetProcAddress(m_module.Get(), "DllGetClassObject") : nullptr;
    if (pfn == nullptr)
        return E_NOTIMPL;
    ComPtr<IClassFactory> factory;
    RETURN_IF_FAILED(reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void (*)()>(pfn))(
        rclsid, IID_IClassFactory, factory.PutVoid()));
    return factory->CreateInstance(nullptr, riid, ppv);
}

bool AnsiCodePageSpells(const std::wstring &text)
{
    BOOL bDefaultUsed = FALSE;
    char buffer[MAX_PATH * 2];
    const int cb = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, buffer, sizeof(buffer),
                                       nullptr, GetACP() == CP_UTF8 ? nullptr : &bDefaultUsed);
    return cb > 0 && !bDefaultUsed;
}

std::string WhyNotUnspellable(const ModuleCopy &copy)
{
    if (copy.FolderError() != 0)
        return "the host cannot hold the folder's name (error " + std::to_string(copy.FolderError()) +
               "): Wine runs without a UTF-8 locale";
    if (AnsiCodePageSpells(copy.Path()))
        return "the ANSI code page " + std::to_string(GetACP()) + " spells the folder";
    return "";
}
