// The main window's commands.
#include "app/ui/commands.h"

#include <commctrl.h>
#include <shellapi.h>

#include "app/core/app_names.h"
#include "app/core/dial_rules.h"
#include "app/core/phone_options.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "app/ui/account_screen.h"
#include "app/ui/audio_devices.h"
#include "app/ui/audio_tests.h"
#include "app/ui/contacts_page.h"
#include "app/ui/controls.h"
#include "app/ui/history_page.h"
#include "app/ui/links.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/timers.h"
#include "numbers/phone_number.h"

inline constexpr wchar_t text_support_ready[] = L"Press Call to ring Halvoro support.";

enum {
    CODE_UNITS = 64,          // voicemail and pickup codes: at most 63 characters
    SUPPORT_UTF8_BYTES = 64
};

// Selects and replaces as decided, as a step that can be undone; the box takes the focus.
static void dial_box_apply(const dial_box_edit& edit)
{
    HWND dial_box = control_get(ID_DIAL_BOX);
    SetFocus(dial_box);
    if (!edit.apply)
        return;
    wchar_t insert[2] = {edit.insert, 0};
    SendMessageW(dial_box, EM_SETSEL, (WPARAM)edit.from, (LPARAM)edit.to);
    SendMessageW(dial_box, EM_REPLACESEL, TRUE, (LPARAM)insert);
}

void dial_box_append(wchar_t character)
{
    dial_box_apply(dial_key_edit(0, GetWindowTextLengthW(control_get(ID_DIAL_BOX)), character));
}

static void dial_key_on_click(int32_t index)
{
    // The click that ends a long press which dialled is swallowed, box and focus untouched.
    if (speed_key_fired_take())
        return;
    dial_box_append(dial_key_char(index));
}

static void backspace_on_click(void)
{
    dial_box_apply(dial_backspace_edit(GetWindowTextLengthW(control_get(ID_DIAL_BOX))));
}

static void dial_shortcut_on_click(int32_t id)
{
    wchar_t code[CODE_UNITS] = L"";
    if (id == ID_VOICEMAIL_BUTTON)
        ini_read_text(L"Account", L"VoicemailCode", L"", code, CODE_UNITS);
    else if (id == ID_PICKUP_BUTTON)
        ini_read_text(L"Account", L"PickupCode", account_pickup_code_default, code, CODE_UNITS);
    dial_shortcut d = dial_shortcut_decide(id, id == ID_REDIAL_BUTTON ? last_number() : code);
    if (d.action == DIAL_SHORTCUT_DIAL)
        call_dial(d.text);
    else if (d.action == DIAL_SHORTCUT_STATUS)
        status_show(d.text, d.status_ms);
}

static void repaint(HWND window, int32_t button_id)
{
    InvalidateRect(control_get(button_id), NULL, FALSE);
    InvalidateRect(window, NULL, FALSE);
}

static void dnd_on_toggle(HWND window)
{
    dnd_toggle t = dnd_toggle_decide(dnd_enabled(), account_online(), dnd_mode());
    dnd_enabled_set(t.on);
    if (t.account_text)
        account_text_set(t.account_text);
    ini_write_int(L"Settings", L"DND", t.on);
    repaint(window, ID_DND_BUTTON);
    status_show(t.status_text, STATUS_MS);
}

static void auto_answer_on_toggle(HWND window)
{
    auto_answer_toggle t = auto_answer_toggle_decide(
        auto_answer(), ini_read_int(L"Settings", L"AutoAnswerWarned", 0),
        ini_read_int(L"Account", L"ServerOnly", ACCOUNT_SERVER_ONLY_DEFAULT));
    if (t.warning) {
        if (MessageBoxW(window, t.warning, auto_answer_caption,
                        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
            != IDYES)
            return;
        ini_write_int(L"Settings", L"AutoAnswerWarned", 1);
    }
    int32_t on = !auto_answer();
    auto_answer_set(on);
    ini_write_int(L"Settings", L"AutoAnswer", on);
    InvalidateRect(control_get(ID_AUTO_ANSWER_BUTTON), NULL, FALSE);
    status_show(auto_answer_status_text(on), STATUS_MS);
}

static void dnd_mode_on_change(void)
{
    int32_t mode = SendMessageW(control_get(ID_DND_MODE_COMBO), CB_GETCURSEL, 0, 0) > 0;
    dnd_mode_set(mode);
    ini_write_int(L"Settings", L"DNDMode", mode);
}

// The two automatic check boxes have already changed their mark when the command comes.
static void option_on_click(int32_t id)
{
    int32_t on = SendMessageW(control_get(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    ini_write_int(L"Settings", id == ID_CLOSE_TO_TRAY_CHECKBOX ? L"CloseToTray" : L"Log", on);
}

// The support number into the dial box, ready for the user to press Call.
static void call_support_on_click(void)
{
    char utf8[SUPPORT_UTF8_BYTES];
    char canonical[PHONE_NUMBER_SIZE];
    text_to_utf8(support_number, utf8, SUPPORT_UTF8_BYTES);
    if (phone_number_normalize(utf8, canonical, PHONE_NUMBER_SIZE) <= 0)
        return;
    wchar_t number[PHONE_NUMBER_SIZE];
    text_from_utf8(canonical, -1, number, PHONE_NUMBER_SIZE);
    page_switch(PAGE_DIAL);
    HWND dial_box = control_get(ID_DIAL_BOX);
    SetWindowTextW(dial_box, number);
    int32_t length = GetWindowTextLengthW(dial_box);
    SendMessageW(dial_box, EM_SETSEL, (WPARAM)length, (LPARAM)length);
    status_show(text_support_ready, STATUS_MS);
}

static void shell_open(HWND window, const wchar_t* target)
{
    ShellExecuteW(window, L"open", target, NULL, NULL, SW_SHOWNORMAL);
}

// The commands of code 0 (BN_CLICKED, which a menu item sends as well) that are single ids.
static void command_on_click(HWND window, int32_t id)
{
    if (account_command(id) || call_commands_on_click(window, id)
        || audio_tests_on_command(window, id))
        return;
    switch (id) {
    case ID_BACKSPACE:
        backspace_on_click();
        break;
    case ID_VOICEMAIL_BUTTON:
    case ID_PICKUP_BUTTON:
    case ID_REDIAL_BUTTON:
        dial_shortcut_on_click(id);
        break;
    case ID_DND_BUTTON:
        dnd_on_toggle(window);
        break;
    case ID_AUTO_ANSWER_BUTTON:
        auto_answer_on_toggle(window);
        break;
    case ID_ADVANCED_SETTINGS_LINK:
    case ID_ADVANCED_BUTTON:
        page_switch(PAGE_ADVANCED);
        break;
    case ID_CLOSE_TO_TRAY_CHECKBOX:
    case ID_LOG_CHECKBOX:
        option_on_click(id);
        break;
    case ID_CALL_SUPPORT_BUTTON:
        call_support_on_click();
        break;
    case ID_WEBSITE_BUTTON:
        shell_open(window, website_url);
        break;
    case ID_DATA_FOLDER_BUTTON:
        shell_open(window, data_dir());
        break;
    case ID_SUGGESTION_LINK:
        suggestion_on_click();
        break;
    case ID_LINKS_CHECKBOX:
        links_checkbox_on_click();
        break;
    case ID_AUTOSTART_CHECKBOX:
        autostart_checkbox_on_click();
        break;
    case ID_CONTACT_ADD_BUTTON:
        contact_add_on_click();
        break;
    case ID_CONTACT_CALL_BUTTON:
        contact_call_on_click();
        break;
    case ID_CONTACT_EDIT_BUTTON:
        contact_edit_on_click();
        break;
    case ID_CONTACT_DELETE_BUTTON:
        contact_delete_on_click(window);
        break;
    case ID_IMPORT_CSV_BUTTON:
        contacts_import_on_click(window);
        break;
    case ID_CALL_BACK_BUTTON:
        history_call_back_on_click();
        break;
    case ID_CLEAR_HISTORY_BUTTON:
        history_clear_on_click(window);
        break;
    }
}

// The tray menu's own items act whatever the notification code.
static int32_t tray_item_on_command(HWND window, int32_t id)
{
    if (id == ID_TRAY_OPEN) {
        main_window_to_front();
        return 1;
    }
    if (id == ID_TRAY_EXIT) {
        DestroyWindow(window);
        return 1;
    }
    return 0;
}

void commands_on_command(HWND window, WPARAM wparam)
{
    int32_t id = LOWORD(wparam);
    int32_t code = HIWORD(wparam);
    if (id >= ID_DIAL_KEYS && id <= ID_DIAL_KEYS_LAST) {
        if (code == BN_CLICKED)
            dial_key_on_click(id - ID_DIAL_KEYS);
        return;
    }
    if (code == CBN_SELCHANGE && id == ID_DND_MODE_COMBO) {
        dnd_mode_on_change();
        return;
    }
    if (code == EN_CHANGE && id == ID_DIAL_BOX) {
        dial_suggestion_update();
        return;
    }
    if (code == EN_CHANGE && id == ID_CONTACT_SEARCH_EDIT) {
        contacts_list_fill();
        return;
    }
    if (code == CBN_SELCHANGE && (id == ID_MIC_COMBO || id == ID_SPEAKER_COMBO)) {
        audio_device_choose(id == ID_MIC_COMBO);
        return;
    }
    if (code != 0) {
        tray_item_on_command(window, id);
        return;
    }
    if (tray_item_on_command(window, id))
        return;
    if (id >= ID_TABS && id <= ID_TABS_LAST) {
        page_switch(id - ID_TABS);
        return;
    }
    if (id >= ID_HISTORY_FILTERS && id <= ID_HISTORY_FILTERS_LAST) {
        history_filter_on_click(window, id);
        return;
    }
    command_on_click(window, id);
}

LRESULT commands_on_notify(HWND window, WPARAM wparam, LPARAM lparam)
{
    const NMHDR* header = (const NMHDR*)lparam;
    if (header && header->idFrom == ID_HISTORY_LIST) {
        if (header->code == NM_DBLCLK) {
            SendMessageW(window, WM_COMMAND, ID_CALL_BACK_BUTTON, 0);
            return 0;
        }
        if (header->code == NM_CUSTOMDRAW)
            return history_list_on_custom_draw((NMLVCUSTOMDRAW*)lparam);
    }
    if (header && header->idFrom == ID_CONTACTS_LIST && header->code == NM_DBLCLK) {
        SendMessageW(window, WM_COMMAND, ID_CONTACT_CALL_BUTTON, 0);
        return 0;
    }
    return DefWindowProcW(window, WM_NOTIFY, wparam, lparam);
}
