// The Dial page's commands: the keys and the backspace edit the dial box as dial_rules
// decides; the shortcuts dial a stored code or the last number.
#include "app/ui/dial_page.h"

#include <windows.h>

#include "app/core/app_names.h"
#include "app/core/dial_rules.h"
#include "app/core/phone_options.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/ui/call_commands.h"
#include "app/ui/controls.h"
#include "app/ui/timers.h"

enum {
    CODE_UNITS = 64           // voicemail and pickup codes: at most 63 characters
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

void dial_key_on_click(int32_t index)
{
    // The click that ends a long press which dialled is swallowed, box and focus untouched.
    if (speed_key_fired_take())
        return;
    dial_box_append(dial_key_char(index));
}

void backspace_on_click(void)
{
    dial_box_apply(dial_backspace_edit(GetWindowTextLengthW(control_get(ID_DIAL_BOX))));
}

void dial_shortcut_on_click(int32_t id)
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
