// The main window's commands, each sent to the file of the page or concern that owns it.
#include "app/ui/commands.h"

#include <commctrl.h>

#include "app/core/app_names.h"
#include "app/core/settings.h"
#include "app/ui/account_screen.h"
#include "app/ui/audio_devices.h"
#include "app/ui/audio_tests.h"
#include "app/ui/contacts_page.h"
#include "app/ui/header_toggles.h"
#include "app/ui/help_page.h"
#include "app/ui/history_page.h"
#include "app/ui/links.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/settings_page.h"
#include "app/startup.h"

// The commands of code 0 (BN_CLICKED, which a menu item sends as well) that are single ids.
static void command_on_click(HWND window, int32_t id)
{
    // The three owners are asked in order, and the first to claim the id ends the search. An id
    // one of them takes never reaches a later owner or the switch below.
    if (account_command(id) || call_commands_on_click(window, id)
        || audio_tests_on_command(window, id))
        return;
    // Ids that no case names fall through and do nothing.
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
    // The link and the button both open the Advanced page.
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
        // website_url and the data folder go through shell_open with the window as owner.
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
static int32_t tray_item_on_command(int32_t id)
{
    if (id == ID_TRAY_OPEN) {
        main_window_to_front();
        return 1;
    }
    if (id == ID_TRAY_EXIT) {
        app_end();
        return 1;
    }
    return 0;
}

void commands_on_command(HWND window, WPARAM wparam)
{
    // Both parts are taken as unsigned 16-bit values, so an id never comes out negative.
    int32_t id = LOWORD(wparam);
    int32_t code = HIWORD(wparam);
    // The dial keys act only on BN_CLICKED. Any other code for their ids is dropped here and never
    // reaches the checks below.
    if (id >= ID_DIAL_KEYS && id <= ID_DIAL_KEYS_LAST) {
        if (code == BN_CLICKED)
            dial_key_on_click(id - ID_DIAL_KEYS);
        return;
    }
    // Notifications with a code are matched first, each on its own control.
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
    // For any other nonzero code only the tray's own items act. Other controls' notifications end
    // here unhandled.
    if (code != 0) {
        tray_item_on_command(id);
        return;
    }
    // With code 0, the order is the tray items, then the tab range, then the history filters, and
    // last the single ids.
    if (tray_item_on_command(id))
        return;
    if (id >= ID_TABS && id <= ID_TABS_LAST) {
        // The page number is the tab's offset from ID_TABS.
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
    // A null lparam skips both lists and goes to the default processing.
    if (header && header->idFrom == ID_HISTORY_LIST) {
        if (header->code == NM_DBLCLK) {
            // The double click is sent as the call-back button's WM_COMMAND with code 0, so it
            // takes the same path as a click. SendMessageW runs it before returning.
            SendMessageW(window, WM_COMMAND, ID_CALL_BACK_BUTTON, 0);
            return 0;
        }
        if (header->code == NM_CUSTOMDRAW)
            return history_list_on_custom_draw((NMLVCUSTOMDRAW*)lparam);
    }
    if (header && header->idFrom == ID_CONTACTS_LIST && header->code == NM_DBLCLK) {
        // A double click on a contact is turned into the Call button's command in the same way.
        SendMessageW(window, WM_COMMAND, ID_CONTACT_CALL_BUTTON, 0);
        return 0;
    }
    return DefWindowProcW(window, WM_NOTIFY, wparam, lparam);
}
