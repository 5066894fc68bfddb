// The current page and view: view_update shows the control groups that the view rule picks,
// page_switch makes a page current and fills its controls from the settings file, the
// registry and the engine's device list.
#include "app/ui/pages.h"

#include <windows.h>
#include <time.h>
#include <wchar.h>

#include "app/core/account_rules.h"
#include "app/core/app_names.h"
#include "app/core/call_flow.h"
#include "app/core/device_lists.h"
#include "app/core/device_match.h"
#include "app/core/phone_options.h"
#include "app/core/secrets.h"
#include "app/core/settings.h"
#include "app/core/text_utf.h"
#include "app/core/view_rules.h"
#include "app/ui/advanced_page.h"
#include "app/ui/audio_devices.h"
#include "app/ui/audio_tests.h"
#include "app/ui/contacts_page.h"
#include "app/ui/controls.h"
#include "app/ui/history_page.h"
#include "app/ui/links.h"
#include "app/ui/main_window.h"
#include "app/ui/tray.h"
#include "engine/engine.h"

enum {
    DEVICE_NAME_UNITS = AUDIO_DEVICE_NAME_UNITS,  // a device name as the lists show it
    SIGNIN_USERNAME_UNITS = 128,
    CRM_PORT_UNITS = 16,
    CRM_ORIGINS_UNITS = 900
};

inline constexpr wchar_t device_list_default[] = L"Windows default";

static struct {
    int32_t page;
    int32_t password_in_view;  // 1 while the Advanced page is in sight with its password
} view = {PAGE_DIAL, 0};

int32_t page_current(void)
{
    return view.page;
}

// The in-call panels belong to the call flow, which closes them when a call begins.
int32_t keypad_open(void)
{
    return call_flow()->keypad_open;
}

int32_t transfer_panel_open(void)
{
    return call_flow()->transfer_panel_open;
}

// The Advanced page's password field holds a password only while the page is in sight: a
// call or the tray that hides it empties it, keeping aside what the user typed there, and
// when the page comes back the password alone is filled again (or what was typed is put
// back), so the other fields keep what was typed.
static void advanced_password_sync(uint32_t shown, int32_t window_visible)
{
    int32_t in_view = window_visible && (shown >> (VIEW_GROUP_PAGE_FIRST + PAGE_ADVANCED)) & 1;
    advanced_password_on_view(in_view, view.password_in_view);
    view.password_in_view = in_view;
}

void page_window_on_show(int32_t visible)
{
    view_state state = {view.page, call_state_current(), keypad_open(), transfer_panel_open()};
    advanced_password_sync(view_groups_shown(&state), visible);
}

void view_update(void)
{
    view_state state = {view.page, call_state_current(), keypad_open(), transfer_panel_open()};
    uint32_t shown = view_groups_shown(&state);
    advanced_password_sync(shown, IsWindowVisible(main_window()));
    for (int32_t group = 0; group < VIEW_GROUP_COUNT; group++) {
        int32_t count = 0;
        const HWND* members = control_group(group, &count);
        int command = (shown >> group) & 1 ? SW_SHOW : SW_HIDE;
        for (int32_t i = 0; i < count; i++)
            if (members[i])
                ShowWindow(members[i], command);
    }
    history_list_visibility_update();
    dial_suggestion_update();
    RedrawWindow(main_window(), NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

static void flag_checkbox_load(int32_t id, const wchar_t* section, const wchar_t* key,
                               int32_t fallback)
{
    int32_t checked = ini_read_int(section, key, fallback) != 0;
    SendMessageW(control_get(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The two device lists: "Windows default" and then each device with inputs (microphones) or
// outputs (speakers), at most 31 a list; the stored names are selected (the first of two
// devices with the same name, which is the one a call opens).
static void device_lists_load(void)
{
    HWND mic = control_get(ID_MIC_COMBO);
    HWND speaker = control_get(ID_SPEAKER_COMBO);
    wchar_t mic_name[DEVICE_NAME_UNITS];
    wchar_t speaker_name[DEVICE_NAME_UNITS];
    ini_read_text(L"Settings", L"MicName", L"", mic_name, DEVICE_NAME_UNITS);
    ini_read_text(L"Settings", L"SpeakerName", L"", speaker_name, DEVICE_NAME_UNITS);
    SendMessageW(mic, CB_RESETCONTENT, 0, 0);
    SendMessageW(speaker, CB_RESETCONTENT, 0, 0);
    SendMessageW(mic, CB_ADDSTRING, 0, (LPARAM)device_list_default);
    SendMessageW(speaker, CB_ADDSTRING, 0, (LPARAM)device_list_default);

    device_lists lists;
    device_lists_start(&lists);
    int32_t count = engine_audio_device_count();
    for (int32_t i = 0; i < count; i++) {
        wchar_t name[DEVICE_NAME_UNITS];
        int32_t inputs = 0, outputs = 0;
        if (audio_device_read(i, name, &inputs, &outputs) != 0)
            continue;
        int32_t added = device_lists_add(&lists, name, inputs, outputs, mic_name, speaker_name);
        if (added & DEVICE_TO_MIC)
            SendMessageW(mic, CB_ADDSTRING, 0, (LPARAM)name);
        if (added & DEVICE_TO_SPEAKER)
            SendMessageW(speaker, CB_ADDSTRING, 0, (LPARAM)name);
        if (added & DEVICE_LISTS_FULL)
            break;
    }
    SendMessageW(mic, CB_SETCURSEL, (WPARAM)lists.mic_selected, 0);
    SendMessageW(speaker, CB_SETCURSEL, (WPARAM)lists.speaker_selected, 0);
}

static void settings_page_load(void)
{
    device_lists_load();
    SendMessageW(control_get(ID_DND_MODE_COMBO), CB_SETCURSEL, (WPARAM)dnd_mode(), 0);

    // The check boxes show what the registry holds for this copy of the program now.
    links_checkboxes_load();
    flag_checkbox_load(ID_CLOSE_TO_TRAY_CHECKBOX, L"Settings", L"CloseToTray",
                       SETTINGS_CLOSE_TO_TRAY_DEFAULT);
    flag_checkbox_load(ID_LOG_CHECKBOX, L"Settings", L"Log", 0);
}

// The Advanced page's own controls, the CRM's port and pages below them.
static void advanced_page_load(void)
{
    advanced_password_forget();
    advanced_fields_load();
    wchar_t port[CRM_PORT_UNITS];
    ini_read_text(L"CRM", L"Port", crm_port_default_text, port, CRM_PORT_UNITS);
    SetWindowTextW(control_get(ID_CRM_PORT_EDIT), port);
    wchar_t origins[CRM_ORIGINS_UNITS];
    ini_read_text(L"CRM", L"Origins", L"", origins, CRM_ORIGINS_UNITS);
    if (!origins[0])
        text_copy(default_crm_origins, -1, origins, CRM_ORIGINS_UNITS);
    SetWindowTextW(control_get(ID_CRM_ORIGINS_EDIT), origins);
}

static void sign_in_page_load(void)
{
    HWND username = control_get(ID_SIGNIN_USERNAME_EDIT);
    HWND password = control_get(ID_SIGNIN_PASSWORD_EDIT);
    wchar_t text[SIGNIN_USERNAME_UNITS];
    ini_read_text(L"Account", L"Username", L"", text, SIGNIN_USERNAME_UNITS);
    SetWindowTextW(username, text);
    SetWindowTextW(password, L"");
    flag_checkbox_load(ID_REMEMBER_CHECKBOX, L"Account", L"Remember", ACCOUNT_REMEMBER_DEFAULT);
    view_update();
    SetFocus(GetWindowTextLengthW(username) ? password : username);
}

// What leaving the current page for `next` implies. A password typed on the Advanced page
// and not saved is dropped with the page (Back, or another page); view_update then empties
// the field.
static void page_leave(int32_t next)
{
    if (view.page == PAGE_SETTINGS && next != PAGE_SETTINGS)
        audio_test_stop();
    if (view.page == PAGE_ADVANCED && next != PAGE_ADVANCED)
        advanced_password_forget();
}

void page_switch(int32_t page)
{
    if (page < PAGE_DIAL || page > PAGE_SIGN_IN)
        return;
    page_leave(page);
    view.page = page;
    switch (page) {
    case PAGE_HISTORY:
        missed_seen_write((int64_t)time(NULL));
        history_list_fill();
        tray_tip_update();
        view_update();
        break;
    case PAGE_SETTINGS:
        settings_page_load();
        view_update();
        break;
    case PAGE_ADVANCED:
        advanced_page_load();
        view_update();
        break;
    case PAGE_SIGN_IN:
        sign_in_page_load();
        break;
    case PAGE_DIAL:
        view_update();
        SetFocus((HWND)control_table(SLOT_DIAL_BOX));
        break;
    default:
        view_update();
    }
}

void page_dial_show(void)
{
    page_leave(PAGE_DIAL);
    view.page = PAGE_DIAL;
    view_update();
    SetFocus((HWND)control_table(SLOT_DIAL_BOX));
}
