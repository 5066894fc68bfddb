// A test of the real program: every process it starts is ended and every data folder it
// makes is removed when the test ends, whatever it asserted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_process.h"

class AppProcesses : public ::testing::Test {
protected:
    std::vector<app_process> started;
    std::vector<std::wstring> folders;

    void TearDown() override
    {
        for (app_process& app : started)
            app_kill(&app);
        for (const std::wstring& folder : folders)
            app_data_folder_remove(folder);
    }
};
