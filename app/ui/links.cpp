// Links on the window side: the dial box and the page for an arriving link, and the two
// check boxes of the Settings page.
#include "app/ui/links.h"

#include <windows.h>
#include <wchar.h>

#include "app/core/account_rules.h"
#include "app/core/app_names.h"
#include "app/core/autostart.h"
#include "app/core/links.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/ui/controls.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/timers.h"

enum {
    DIAL_BOX_END = 64  // past the longest number a link gives: the caret goes to the end
};

void link_open(const wchar_t* link)
{
    int32_t state = call_state_current();
    // On the stack: bringing the window forward can deliver another second start's link.
    link_open_result result;
    link_open_decide(link, state, state == CALL_IDLE && have_credentials(), &result);
    if (result.action != LINK_OPEN_IGNORE)
        main_window_to_front();
    if (result.action == LINK_OPEN_DIAL) {
        // Leaving the Settings page stops its audio tests; the dial box takes the focus.
        page_dial_show();
        HWND dial_box = control_get(ID_DIAL_BOX);
        // The box's EN_CHANGE updates the dial suggestion as typing would.
        SetWindowTextW(dial_box, result.number);
        SendMessageW(dial_box, EM_SETSEL, DIAL_BOX_END, DIAL_BOX_END);
    } else if (result.action == LINK_OPEN_SIGN_IN) {
        page_switch(PAGE_SIGN_IN);
    }
    status_show(result.status, result.status_ms);
}

static int32_t checkbox_checked(int32_t id)
{
    return SendMessageW(control_get(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void links_checkbox_on_click(void)
{
    int32_t checked = checkbox_checked(ID_LINKS_CHECKBOX);
    int32_t left_alone = url_protocols_register(checked ? 1 : 0);
    status_show(links_checkbox_text(checked, left_alone), STATUS_MS);
}

void autostart_checkbox_on_click(void)
{
    autostart_set(checkbox_checked(ID_AUTOSTART_CHECKBOX));
}

// Checked only when the value exists and equals this copy's text, ignoring case.
static void registry_checkbox_load(int32_t id, const wchar_t* subkey, const wchar_t* value_name,
                                   const wchar_t* expected, int32_t units)
{
    wchar_t stored[LINK_OPEN_COMMAND_UNITS];
    int32_t checked = expected[0] && reg_read_string(subkey, value_name, stored, units)
                      && _wcsicmp(stored, expected) == 0;
    SendMessageW(control_get(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void links_checkboxes_load(void)
{
    link_commands commands;
    link_commands_of_program(&commands);
    registry_checkbox_load(ID_LINKS_CHECKBOX, link_prog_id_command_key, NULL, commands.open,
                           LINK_OPEN_COMMAND_UNITS);
    registry_checkbox_load(ID_AUTOSTART_CHECKBOX, run_key, run_value_name, commands.run,
                           LINK_RUN_COMMAND_UNITS);
}
