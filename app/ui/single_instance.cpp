// The single-instance mutex and the WM_COPYDATA hand-over between two starts.
#include "app/ui/single_instance.h"

#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/handover.h"
#include "app/ui/links.h"

enum { HANDOVER_SEND_TIMEOUT_MS = 3000 };

inline constexpr wchar_t text_still_running[] =
    L"Nuv Phone is still starting or closing from before and did not start again. "
    L"Please try again in a moment.";

static struct {
    HANDLE mutex;   // never released or closed: it goes with the process
} instance = {NULL};

int32_t single_instance_claim(void)
{
    instance.mutex = CreateMutexW(NULL, TRUE, single_instance_mutex_name);
    return !(instance.mutex && GetLastError() == ERROR_ALREADY_EXISTS);
}

// Waits up to ms for the mutex; 1 when it became ours: given up, or left behind by a process
// that ended (abandoned).
static int32_t mutex_wait(DWORD ms)
{
    DWORD waited = WaitForSingleObject(instance.mutex, ms);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        return 1;
    if (waited == WAIT_FAILED)
        Sleep(ms);
    return 0;
}

static int32_t window_closing(HWND window)
{
    return GetPropW(window, main_window_closing_mark) != NULL;
}

// 1 when the first window took the link.
static int32_t link_send(HWND first, const wchar_t* link)
{
    COPYDATASTRUCT record = {};
    record.dwData = (ULONG_PTR)HANDOVER_TAG;
    record.cbData = (DWORD)((wcslen(link) + 1) * sizeof(wchar_t));
    record.lpData = (void*)link;
    AllowSetForegroundWindow(ASFW_ANY);
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(first, WM_COPYDATA, 0, (LPARAM)&record, SMTO_ABORTIFHUNG,
                               HANDOVER_SEND_TIMEOUT_MS, &result)
           && result == TRUE;
}

// 1 when the window is still there and not marked afterwards: a window whose shut-down began
// meanwhile is not shown for long. The asynchronous show never waits for a hung window. The
// owner marks its window before it stops reading messages to end, so an unmarked window is
// one whose owner has not begun to end, and asking it a question would tell no more: it
// answers a sent message before it reads an Exit already in its queue.
static int32_t first_show(HWND first)
{
    AllowSetForegroundWindow(ASFW_ANY);
    ShowWindowAsync(first, SW_SHOW);
    ShowWindowAsync(first, SW_RESTORE);
    SetForegroundWindow(first);
    return IsWindow(first) && !window_closing(first);
}

int32_t single_instance_hand_over(const wchar_t* link, int32_t tray)
{
    second_start_look look = {};
    look.has_link = link && link[0];
    look.tray = tray != 0;
    const ULONGLONG deadline = GetTickCount64() + SECOND_START_WAIT_MS;
    for (;;) {
        HWND first = FindWindowW(main_window_class, NULL);
        look.window_found = first != NULL;
        look.window_closing = first && window_closing(first);
        look.deadline_passed = GetTickCount64() >= deadline;
        switch (second_start_decide(&look)) {
        case SECOND_START_FIRST:
            return 1;
        case SECOND_START_SEND_LINK:
            if (link_send(first, link))
                return 0;
            look.hand_over_failed = 1;
            break;
        case SECOND_START_SHOW:
            if (first_show(first))
                return 0;
            look.hand_over_failed = 1;
            break;
        case SECOND_START_GIVE_UP:
            MessageBoxW(NULL, text_still_running, main_window_title, MB_ICONWARNING);
            return 0;
        case SECOND_START_WAIT:
            look.mutex_ours = mutex_wait(SECOND_START_LOOK_MS);
            // A hand-over that timed out may still be delivered when the first instance
            // wakes, so a retry can bring the link twice: it only fills the dial box again.
            look.hand_over_failed = 0;
            break;
        default:
            return 0;
        }
    }
}

void single_instance_closing_mark(HWND window)
{
    if (window)
        SetPropW(window, main_window_closing_mark, (HANDLE)1);
}

LRESULT handover_receive(HWND window, const COPYDATASTRUCT* record)
{
    // A link taken now would be lost with the window; refused, the second start waits for
    // this process to end and starts on its own with it.
    if (window_closing(window))
        return FALSE;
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
