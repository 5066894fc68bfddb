// The single-instance mutex and the WM_COPYDATA hand-over between two starts.
#include "app/ui/single_instance.h"

#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/handover.h"
#include "app/ui/links.h"

enum {
    HANDOVER_LOOKS = 50,         // looks for the first window, HANDOVER_LOOK_MS apart
    HANDOVER_LOOK_MS = 100,
    HANDOVER_WAIT_MS = 5000,     // and no longer in all, however late the sleeps end
    HANDOVER_SEND_TIMEOUT_MS = 3000
};

int32_t single_instance_claim(void)
{
    // Never released or closed: it goes with the process.
    HANDLE mutex = CreateMutexW(NULL, TRUE, single_instance_mutex_name);
    return !(mutex && GetLastError() == ERROR_ALREADY_EXISTS);
}

static HWND first_window_find(void)
{
    ULONGLONG deadline = GetTickCount64() + HANDOVER_WAIT_MS;
    for (int32_t failed = 0;;) {
        HWND window = FindWindowW(main_window_class, NULL);
        if (window || ++failed == HANDOVER_LOOKS || GetTickCount64() >= deadline)
            return window;
        Sleep(HANDOVER_LOOK_MS);
    }
}

void single_instance_hand_over(const wchar_t* link, int32_t tray)
{
    HWND first = first_window_find();
    if (!first)
        return;
    if (link && link[0]) {
        COPYDATASTRUCT record = {};
        record.dwData = (ULONG_PTR)HANDOVER_TAG;
        record.cbData = (DWORD)((wcslen(link) + 1) * sizeof(wchar_t));
        record.lpData = (void*)link;
        AllowSetForegroundWindow(ASFW_ANY);
        DWORD_PTR result = 0;
        SendMessageTimeoutW(first, WM_COPYDATA, 0, (LPARAM)&record, SMTO_ABORTIFHUNG,
                            HANDOVER_SEND_TIMEOUT_MS, &result);
        return;
    }
    if (tray)
        return;
    AllowSetForegroundWindow(ASFW_ANY);
    ShowWindow(first, SW_SHOW);
    ShowWindow(first, SW_RESTORE);
    SetForegroundWindow(first);
}

LRESULT handover_receive(const COPYDATASTRUCT* record)
{
    handover_record fields = {};
    if (record) {
        fields.tag = record->dwData;
        fields.size = record->cbData;
        fields.data = record->lpData;
    }
    wchar_t link[HANDOVER_BYTES_MAX / sizeof(wchar_t)];
    if (handover_check(record ? &fields : NULL, (unsigned char*)link) != HANDOVER_OK)
        return FALSE;
    link_open(link);
    return TRUE;
}
