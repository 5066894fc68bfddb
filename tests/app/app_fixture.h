// The one fixture of the window drivers, tests of the real program: it owns the program a
// test starts, its main window, its data folder with the settings file, and the CRM port the
// program serves on (every start gives its --data folder the session's port: app_start).
// Every process it starts is ended and every data folder it makes is removed when the test
// ends, whatever it asserted.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app_process.h"
#include "support/test_paths.h"

// The drivers' time limits. Each only ends a wait that hangs: a loaded two-core machine takes
// several times what an idle one does, so none is a measure of speed.
// A start until its main window answers; a second start until it has ended.
const DWORD START_TIMEOUT_MS = 30000;
// One step: a click, a text or a key handled, a box or a page shown, a picture settled.
const DWORD STEP_TIMEOUT_MS = 20000;
// A shut-down until the process has ended.
const DWORD END_TIMEOUT_MS = 30000;

class AppProcesses : public ::testing::Test {
protected:
    std::vector<app_process> started;
    std::vector<std::wstring> folders;
    // The program the test drives: its data folder and settings file, its process and its
    // main window.
    std::wstring folder;
    std::wstring ini;
    app_process app;
    HWND window = NULL;

    void TearDown() override
    {
        for (app_process& process : started)
            app_kill(&process);
        for (const std::wstring& made : folders)
            app_data_folder_remove(made);
    }

    // A fresh, empty data folder, the program's from now on: `folder` and `ini` name it.
    std::wstring folder_new(const wchar_t* tag)
    {
        folders.push_back(app_data_folder_new(tag));
        folder = folders.back();
        ini = folder + L"\\nuvphone.ini";
        return folder;
    }

    // Starts nuvphone.exe with the arguments (app_start); the process ends with the test.
    app_process process_start(const std::wstring& arguments)
    {
        app_process process;
        const bool made = app_start(arguments, &process);
        const DWORD error = made ? 0 : GetLastError();
        EXPECT_TRUE(made) << "could not start the program (error " << error << ")";
        started.push_back(process);
        return process;
    }

    // The program on `folder` with the further arguments, as `app`; its main window, shown
    // unless `visible` is false, once it answers (app_window_wait), as `window`: null when
    // none came within the start limit.
    HWND program_start(const std::wstring& arguments = L"", bool visible = true)
    {
        app = process_start(L"--data \"" + folder + L"\" " + arguments);
        window = app.process ? app_window_wait(app, main_window_class, visible, START_TIMEOUT_MS)
                             : NULL;
        return window;
    }

    HWND control(int id) const { return GetDlgItem(window, id); }

    // Returns once the program's thread has handled everything sent to it before.
    void sync() { ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS)) << "the program did not answer"; }

    // A click as BM_CLICK makes it, on a control of the main window or of `on`; true once the
    // program has handled it, false and a fatal failure when it did not within the step
    // limit (a box it opened keeps it busy).
    bool click(int id) { return click(window, id); }
    static bool click(HWND on, int id)
    {
        const bool handled = app_click(on, id, STEP_TIMEOUT_MS);
        [&] { ASSERT_TRUE(handled) << "the click on control " << id << " was not handled"; }();
        return handled;
    }

    // Text put into an edit as a whole; its EN_CHANGE reaches the program as typing's does.
    void type(int id, const std::wstring& text)
    {
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutW(control(id), WM_SETTEXT, 0, (LPARAM)text.c_str(),
                                        SMTO_NORMAL, STEP_TIMEOUT_MS, &result))
            << "the text for control " << id << " was not taken";
    }

    // A control's text; a control that is not there, or a program that did not answer within
    // the step limit, fails the test (and gives "").
    std::wstring text_of(int id) const
    {
        SCOPED_TRACE("control " + std::to_string(id) + " of the main window");
        return text_of(control(id));
    }
    static std::wstring text_of(HWND of)
    {
        std::wstring text;
        std::string trouble;
        if (app_text_of(of, STEP_TIMEOUT_MS, &text, &trouble) < 0)
            ADD_FAILURE() << trouble;
        return text;
    }
    // The text of a message box the program shows, read as text_of reads a control's.
    static std::wstring box_text(HWND box, DWORD timeout_ms)
    {
        std::wstring text;
        std::string trouble;
        if (app_box_text(box, timeout_ms, &text, &trouble) < 0)
            ADD_FAILURE() << "the message box: " << trouble;
        return text;
    }

    // A value of the settings file, `absent` when it has none.
    std::wstring ini_read(const wchar_t* section, const wchar_t* key,
                          const wchar_t* absent = L"") const
    {
        wchar_t text[2048] = L"";
        GetPrivateProfileStringW(section, key, absent, text, 2048, ini.c_str());
        return text;
    }
    void ini_write(const wchar_t* section, const wchar_t* key, const std::wstring& value) const
    {
        WritePrivateProfileStringW(section, key, value.c_str(), ini.c_str());
    }

    // The UTF-8 path of a file of the data folder.
    std::string path_of(const wchar_t* name) const { return utf8_path(folder + L"\\" + name); }
    static std::string utf8_path(const std::wstring& path)
    {
        char utf8[MAX_PATH * 3] = "";
        WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, utf8, sizeof utf8, NULL, NULL);
        return utf8;
    }
    // A file of the data folder written whole, and read whole ("" when it cannot be read).
    void file_write(const wchar_t* name, const std::string& bytes) const
    {
        ASSERT_EQ(0, test_write_file(path_of(name), bytes)) << "could not write a data file";
    }
    // Read only once the program has done what it was asked (a click answered, a sync): Wine
    // refuses to replace a file that any handle holds open, whatever its sharing, so a read
    // at the moment the program writes would make its write fail.
    std::string file_read(const wchar_t* name) const { return test_read_file(path_of(name)); }

    // The settings file of a data folder, read whole ("" when there is none).
    static std::string settings_of(const std::wstring& data_folder)
    {
        return test_read_file(utf8_path(data_folder + L"\\nuvphone.ini"));
    }
    // Writes the session's CRM port into a data folder's settings now, as a start would
    // (app_start), and returns the settings file: a start that must leave the file alone is
    // compared with these bytes, since the port written makes the file exist before the start.
    static std::string settings_port_write(const std::wstring& data_folder)
    {
        app_crm_port_own(data_folder);
        return settings_of(data_folder);
    }
};
