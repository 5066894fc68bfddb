// Temporary folders and whole-file reads for the tests.
#include <windows.h>
#include <stdio.h>

#include "support/test_paths.h"

std::wstring test_widen(const std::string &utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring w((size_t)(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
    w.resize(wcslen(w.c_str()));
    return w;
}

static std::string narrow(const std::wstring &w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s((size_t)(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    s.resize(strlen(s.c_str()));
    return s;
}

void test_remove_tree(const std::wstring &dir)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = dir + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                test_remove_tree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

std::string test_temp_dir(const char *tag)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring dir = std::wstring(base) + L"nuv-" + test_widen(tag) + L"-" +
                       std::to_wstring(GetCurrentProcessId());
    test_remove_tree(dir);
    CreateDirectoryW(dir.c_str(), nullptr);
    return narrow(dir);
}

std::string test_read_file(const std::string &path)
{
    FILE *f = _wfopen(test_widen(path).c_str(), L"rb");
    if (!f)
        return "";
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

int test_write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = _wfopen(test_widen(path).c_str(), L"wb");
    if (!f)
        return -1;
    size_t n = fwrite(bytes.data(), 1, bytes.size(), f);
    int rc = fclose(f);
    return n == bytes.size() && rc == 0 ? 0 : -1;
}
