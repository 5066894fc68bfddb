// The keys' subclass in this process, on the program's own controls under a plain parent:
// an owner-drawn button reports a fast second click as BN_DOUBLECLICKED, which no command
// acts on, so the dial keys, the in-call keys and backspace take it as a second click.
#include <windows.h>

#include <gtest/gtest.h>
#include <vector>

#include "app/core/app_names.h"
#include "app/startup.h"
#include "app/ui/controls.h"
#include "app/ui/timers.h"
#include "app/ui/ui_scale.h"

// The sound flag lives in the program's entry file, which is not linked here; no main window
// is made in this process, so nothing asks for it.
int32_t null_audio(void) { return 0; }

namespace {

std::vector<int> notifications;  // the codes of the parent's WM_COMMAND, in order

LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND)
        notifications.push_back(HIWORD(wparam));
    return DefWindowProcW(window, message, wparam, lparam);
}

class Keys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HINSTANCE instance = GetModuleHandleW(NULL);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = parent_proc;
        wc.hInstance = instance;
        wc.lpszClassName = L"KeysTestParent";
        RegisterClassW(&wc);
        HWND parent = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                      700, NULL, NULL, instance, NULL);
        ASSERT_NE(nullptr, parent);
        fonts_create();
        ASSERT_EQ(0, controls_create(parent, instance));
        keys_subclass();
    }
};

TEST_F(Keys, AFastSecondClickIsASecondClick)
{
    std::vector<int> ids = {ID_BACKSPACE};
    for (int i = 0; i < 12; i++) {
        ids.push_back(ID_DIAL_KEYS + i);
        ids.push_back(ID_IN_CALL_KEYS + i);
    }
    for (int id : ids) {
        HWND key = control_get(id);
        ASSERT_NE(nullptr, key) << id;
        notifications.clear();
        SendMessageW(key, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(key, WM_LBUTTONUP, 0, 0);
        SendMessageW(key, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
        EXPECT_TRUE(SendMessageW(key, BM_GETSTATE, 0, 0) & BST_PUSHED) << id << " looks pressed";
        SendMessageW(key, WM_LBUTTONUP, 0, 0);
        EXPECT_EQ(std::vector<int>({BN_CLICKED, BN_CLICKED}), notifications) << id;
    }

    // What the platform does with the same clicks on a button without the subclass.
    notifications.clear();
    HWND call = control_get(ID_CALL_BUTTON);
    SendMessageW(call, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageW(call, WM_LBUTTONUP, 0, 0);
    SendMessageW(call, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    SendMessageW(call, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(std::vector<int>({BN_CLICKED, BN_DOUBLECLICKED}), notifications);
}

}  // namespace
