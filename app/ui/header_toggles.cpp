// The header's toggles: the decision is phone_options', this file stores it and repaints.
#include "app/ui/header_toggles.h"

#include "app/core/app_names.h"
#include "app/core/phone_options.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/ui/account_screen.h"
#include "app/ui/controls.h"
#include "app/ui/timers.h"

// Invalidates the toggle's button and the whole window without erasing; only the DND toggle uses
// it, while the auto-answer toggle repaints its button alone.
static void repaint(HWND window, int32_t button_id)
{
    InvalidateRect(control_get(button_id), NULL, FALSE);
    InvalidateRect(window, NULL, FALSE);
}

void dnd_on_toggle(HWND window)
{
    // The decision takes the current DND state, whether the account is online and the DND mode;
    // the new state is then stored under Settings DND and announced.
    dnd_toggle t = dnd_toggle_decide(dnd_enabled(), account_online(), dnd_mode());
    dnd_enabled_set(t.on);
    if (t.account_text)
        account_text_set(t.account_text);
    ini_write_int(L"Settings", L"DND", t.on);
    repaint(window, ID_DND_BUTTON);
    status_show(t.status_text, STATUS_MS);
}

void auto_answer_on_toggle(HWND window)
{
    auto_answer_toggle t = auto_answer_toggle_decide(
        auto_answer(), ini_read_int(L"Settings", L"AutoAnswerWarned", 0),
        ini_read_int(L"Account", L"ServerOnly", ACCOUNT_SERVER_ONLY_DEFAULT));
    if (t.warning) {
        // Declining returns before anything is written, so AutoAnswerWarned stays as it was and
        // the same warning is asked again at the next click.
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
