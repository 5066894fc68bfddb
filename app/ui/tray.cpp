// The notification-area icon.
#include "app/ui/tray.h"

#include <shellapi.h>
#include <string.h>
#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/missed_calls.h"
#include "app/core/phone_options.h"
#include "app/ui/main_window.h"

// Keeps one notification-area icon record for the window: tray_icon_add fills and adds it, its tip
// follows the count of unseen missed calls, and it is added again when the shell restarts and
// broadcasts the registered TaskbarCreated message. Clicks on the icon arrive as WM_APP_TRAY: a
// left release or double click brings the main window to the front, and a right release opens a
// small menu. A nonzero cbSize marks the icon as added; tray_icon_remove, tray_tip_update and
// tray_on_shell_started leave the shell alone without it.
inline constexpr wchar_t text_tray_open[] = L"Open Nuv Phone";
inline constexpr wchar_t text_tray_dnd[] = L"Do not disturb";
inline constexpr wchar_t text_tray_exit[] = L"Exit";

static_assert(TRAY_TIP_UNITS == sizeof(((NOTIFYICONDATAW*)0)->szTip) / sizeof(wchar_t),
              "the tip fills the record's field");

static struct {
    NOTIFYICONDATAW icon;  // cbSize stays 0 until the icon has been added
    UINT shell_started;
} tray;

void tray_icon_add(HWND window, HINSTANCE instance)
{
    NOTIFYICONDATAW* icon = &tray.icon;
    memset(icon, 0, sizeof *icon);
    icon->cbSize = sizeof *icon;
    icon->hWnd = window;
    icon->uID = TRAY_ICON_ID;
    icon->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon->uCallbackMessage = WM_APP_TRAY;
    icon->hIcon = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), 0);
    wcscpy(icon->szTip, main_window_title);
    tray.shell_started = RegisterWindowMessageW(L"TaskbarCreated");
    Shell_NotifyIconW(NIM_ADD, icon);
    tray_tip_update();
}

int32_t tray_icon_exists(void)
{
    return tray.icon.cbSize != 0;
}

void tray_icon_remove(void)
{
    if (tray.icon.cbSize)
        Shell_NotifyIconW(NIM_DELETE, &tray.icon);
}

void tray_tip_update(void)
{
    int32_t missed = missed_unseen_count();
    if (!tray.icon.cbSize)
        return;
    // Only NIF_TIP, so that NIM_MODIFY changes the tip and leaves the icon and callback message as
    // they were added.
    tray.icon.uFlags = NIF_TIP;
    tray_tip_text(missed, tray.icon.szTip);
    Shell_NotifyIconW(NIM_MODIFY, &tray.icon);
}

UINT tray_shell_started_message(void)
{
    return tray.shell_started;
}

void tray_on_shell_started(void)
{
    if (!tray.icon.cbSize)
        return;
    // An earlier tip update left only NIF_TIP in the record; re-adding after a shell restart needs
    // the message and icon too.
    tray.icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    Shell_NotifyIconW(NIM_ADD, &tray.icon);
}

static void tray_menu_open(HWND window)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, ID_TRAY_OPEN, text_tray_open);
    // The Do not disturb item reuses the main window's ID_DND_BUTTON id, so choosing it reaches
    // the window as that button's command.
    AppendMenuW(menu, MF_STRING | (dnd_enabled() ? MF_CHECKED : MF_UNCHECKED), ID_DND_BUTTON,
                text_tray_dnd);
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING, ID_TRAY_EXIT, text_tray_exit);
    POINT cursor;
    GetCursorPos(&cursor);
    // The window must be in front for the menu to close when the user clicks elsewhere.
    SetForegroundWindow(window);
    // Without TPM_RETURNCMD the chosen item is sent to the window as WM_COMMAND, so the menu can
    // be destroyed once this returns.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, NULL);
    DestroyMenu(menu);
}

void tray_on_message(HWND window, LPARAM lparam)
{
    switch (LOWORD(lparam)) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        main_window_to_front();
        break;
    case WM_RBUTTONUP:
        tray_menu_open(window);
        break;
    }
}
