// A fresh data folder under the temporary folder for each test, set as the program's data
// folder and removed afterwards, with helpers to read and plant raw files in it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "app/core/settings.h"
#include "support/test_paths.h"

class DataFolderTest : public ::testing::Test {
protected:
    std::wstring folder;

    void SetUp() override
    {
        static int serial = 0;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"nuvtest-" + std::to_wstring(GetCurrentProcessId()) + L"-"
                 + std::to_wstring(++serial);
        test_remove_tree(folder);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
        ASSERT_EQ(0, data_dir_set(folder.c_str()));
    }

    void TearDown() override { test_remove_tree(folder); }

    std::wstring path(const wchar_t* name) const { return folder + L"\\" + name; }

    std::string read_file(const wchar_t* name) const
    {
        std::string bytes;
        HANDLE f = CreateFileW(path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                               OPEN_EXISTING, 0, NULL);
        if (f == INVALID_HANDLE_VALUE)
            return bytes;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(f, chunk, sizeof chunk, &got, NULL) && got > 0)
            bytes.append(chunk, got);
        CloseHandle(f);
        return bytes;
    }

    void write_file(const wchar_t* name, const std::string& bytes) const
    {
        HANDLE f = CreateFileW(path(name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, f);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(f, bytes.data(), (DWORD)bytes.size(), &written, NULL));
        CloseHandle(f);
    }

    bool exists(const wchar_t* name) const
    {
        return GetFileAttributesW(path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
};

// UTF-8 bytes of a UTF-16 text, for comparing file contents.
inline std::string utf8_of(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), NULL, 0, NULL, NULL);
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &out[0], n, NULL, NULL);
    return out;
}
