// The account on the screen: the apply and its outcome, signing in and out, the Advanced
// page's buttons. The decisions and the writes are app/core/account_rules; this file reads
// the controls, calls the engine and shows the result.
#include "app/ui/account_screen.h"

#include <windows.h>
#include <wchar.h>

#include "app/core/account_rules.h"
#include "app/core/app_names.h"
#include "app/core/call_flow.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "app/ui/advanced_page.h"
#include "app/ui/audio_tests.h"
#include "app/ui/controls.h"
#include "app/ui/crm_glue.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/timers.h"
#include "engine/engine.h"

enum {
    ENGINE_ERROR_UNITS = 320,   // the engine's last error: at most 319 characters shown
    PARK_CODE_UNITS = 32,
    PARK_CAPTION_UNITS = 64
};

inline constexpr wchar_t text_defaults_question[] =
    L"Reset server, transport, codecs and the other advanced settings to the Halvoro "
    L"defaults?\n\nUsername and password are kept.";
inline constexpr wchar_t text_sign_out_question[] =
    L"Sign out of Nuv Phone on this computer? Your contacts and history stay.";

static void account_line_set(int32_t reg_state, const wchar_t* text)
{
    call_flow()->reg_state = reg_state;
    account_text_set(text);
}

int32_t account_online(void)
{
    return call_flow()->reg_state == REG_ONLINE;
}

void account_text_set(const wchar_t* text)
{
    text_copy(text, -1, call_flow()->account_status_text, CALL_STATUS_UNITS);
}

static void signin_error_set(const wchar_t* text)
{
    text_copy(text, -1, call_flow()->signin_error_text, CALL_SIGNIN_ERROR_UNITS);
}

// Builds the account, applies it only when account_config_build returns ACCOUNT_READY, then leaves
// every later decision to account_outcome_of, which turns the build result, the engine's result
// and its error text into the state, the texts and whether to remove the account.
void account_apply(void)
{
    account_config cfg;
    int32_t codec_profile = 0;
    int32_t built = account_config_build(&cfg, &codec_profile);
    // The codec profile reaches the engine before the ready check, so it is set even when the
    // account is not applied.
    engine_set_codec_profile((unsigned int)codec_profile);
    int32_t applied = 0;
    // Stays empty unless the engine's apply returned a negative value, so account_outcome_of gets
    // an empty text whenever the engine reported no failure.
    wchar_t engine_error[ENGINE_ERROR_UNITS] = L"";
    if (built == ACCOUNT_READY) {
        applied = engine_account_apply(&cfg);
        if (applied < 0)
            text_from_utf8(engine_last_error(), -1, engine_error, ENGINE_ERROR_UNITS);
    }
    // The password is wiped from the local config on every path, applied or not, before any result
    // is shown.
    SecureZeroMemory(cfg.password, sizeof cfg.password);

    account_outcome outcome = account_outcome_of(built, applied, engine_error);
    if (outcome.remove)
        engine_account_remove();
    // State and text are set together here, so the account line never shows a text from another
    // state.
    account_line_set(outcome.reg_state, outcome.account_text);
    if (outcome.signin_error)
        signin_error_set(outcome.signin_error);
    // SRTP turned off, or the engine's reason for "Account error": kept over the click's
    // progress message.
    if (outcome.status_text)
        status_show_kind(outcome.status_text, outcome.status_ms, STATUS_WARNING);
    if (call_flow()->crm_running)
        crm_report_registration();
    // Repaints the whole window without erasing, so the new account line and sign-in error are
    // drawn.
    InvalidateRect(main_window(), NULL, FALSE);
}

void sign_in_submit(void)
{
    wchar_t username[ACCOUNT_PASSWORD_UNITS] = L"";
    // Read longer than the longest password that fits, so that a longer one is refused
    // whole instead of being cut into another password.
    wchar_t password[ACCOUNT_FIELD_UNITS] = L"";
    GetWindowTextW(control_get(ID_SIGNIN_USERNAME_EDIT), username, ACCOUNT_PASSWORD_UNITS);
    GetWindowTextW(control_get(ID_SIGNIN_PASSWORD_EDIT), password, ACCOUNT_FIELD_UNITS);
    // Only BST_CHECKED counts as remembering; an unchecked or indeterminate box gives 0.
    int32_t remember =
        SendMessageW(control_get(ID_REMEMBER_CHECKBOX), BM_GETCHECK, 0, 0) == BST_CHECKED;
    sign_in_outcome outcome = sign_in_store(username, password, remember);
    // The typed password is wiped from the stack right after sign_in_store, before either branch
    // runs.
    SecureZeroMemory(password, sizeof password);

    // On refusal nothing is applied: the error and any status show, and the focus goes to the
    // control outcome.focus_id names.
    if (!outcome.signed_in) {
        signin_error_set(outcome.signin_error);
        if (outcome.status_text)
            status_show(outcome.status_text, outcome.status_ms);
        InvalidateRect(main_window(), NULL, FALSE);
        SetFocus(control_get(outcome.focus_id));
        return;
    }
    // Emptying the edit on success keeps the password out of the sign-in control.
    SetWindowTextW(control_get(ID_SIGNIN_PASSWORD_EDIT), L"");
    call_flow()->signin_pending = 1;
    // The old error is cleared before account_apply, because clearing it afterwards would erase an
    // error that the apply itself sets.
    signin_error_set(L"");
    account_apply();
    page_dial_show();
    // "Signing in…", or the warning that the password lives in memory only.
    status_show_kind(outcome.status_text, outcome.status_ms,
                     outcome.status_ms >= STATUS_MS_WARNING ? STATUS_WARNING : STATUS_PROGRESS);
}

void park_caption_set(void)
{
    wchar_t code[PARK_CODE_UNITS];
    // An empty stored code falls back to the default in the caption below, as does a missing key.
    ini_read_text(L"Account", L"ParkCode", account_park_code_default, code, PARK_CODE_UNITS);
    wchar_t caption[PARK_CAPTION_UNITS];
    _snwprintf(caption, PARK_CAPTION_UNITS, L"Park call (%ls)",
               code[0] ? code : account_park_code_default);
    // _snwprintf leaves no terminator when the caption fills all 64 units, so the last unit is set
    // to 0 here.
    caption[PARK_CAPTION_UNITS - 1] = 0;
    HWND park_button = control_get(ID_PARK_BUTTON);
    // The Park button may not exist yet; its caption is then left for a later call.
    if (park_button)
        SetWindowTextW(park_button, caption);
}

static void save_and_connect(void)
{
    static account_page_fields fields;
    advanced_fields_read(&fields);
    // A too-long password stops everything below: no CRM save, no apply, no page change.
    int32_t saved = account_page_store(&fields);
    // The static fields, password included, are wiped as soon as they are stored.
    SecureZeroMemory(&fields, sizeof fields);
    if (saved == PASSWORD_TOO_LONG) {
        status_show(password_too_long_text, STATUS_MS);
        return;
    }
    crm_settings_save();
    call_flow()->signin_pending = 1;
    signin_error_set(L"");
    account_apply();
    // ParkCode may have changed in the saved fields, so the Park caption is rebuilt after the
    // save.
    park_caption_set();
    if (have_credentials()) {
        page_switch(PAGE_DIAL);
        status_show_kind(L"Saved. Connecting\u2026", STATUS_MS, STATUS_PROGRESS);
    } else {
        page_switch(PAGE_SIGN_IN);
        status_show_kind(L"Saved.", STATUS_MS, STATUS_PROGRESS);
    }
    // The memory-only warning comes after the "Saved" message, with the longer warning duration.
    if (saved == PASSWORD_MEMORY_ONLY)
        status_show_kind(password_not_saved_text, STATUS_MS_WARNING, STATUS_WARNING);
}

static int32_t question_ask(const wchar_t* text)
{
    // Returns 1 only when Yes is pressed.
    return MessageBoxW(main_window(), text, main_window_title, MB_YESNO | MB_ICONQUESTION)
           == IDYES;
}

static void defaults_fill(void)
{
    if (!question_ask(text_defaults_question))
        return;
    static account_page_fields fields;
    advanced_fields_read(&fields);
    // Defaults go over the fields read from the controls; nothing is stored until Save & connect.
    account_page_defaults(&fields);
    // Only fields from ACCOUNT_DOMAIN_FIELD onward are put back in their controls; the ones before
    // it keep what they show.
    advanced_fields_show(&fields, ACCOUNT_DOMAIN_FIELD);
    SecureZeroMemory(&fields, sizeof fields);
    status_show(L"Defaults filled in. Press Save & connect.", STATUS_MS);
}

static void sign_out(void)
{
    if (!question_ask(text_sign_out_question))
        return;
    // The tests stop before the account goes, and both passwords are forgotten before the line
    // reads Offline.
    audio_test_stop();
    engine_account_remove();
    password_forget();
    advanced_password_forget();
    account_line_set(REG_OFFLINE, L"Offline");
    signin_error_set(L"");
    page_switch(PAGE_SIGN_IN);
}

int32_t account_command(int32_t id)
{
    // Returns 1 for the five account buttons and 0 for any other id, so the caller can pass that
    // id to other handlers.
    switch (id) {
    case ID_SAVE_CONNECT_BUTTON:
        save_and_connect();
        return 1;
    case ID_BACK_BUTTON:
        // Back goes to Settings when credentials exist, otherwise to the sign-in page.
        page_switch(have_credentials() ? PAGE_SETTINGS : PAGE_SIGN_IN);
        return 1;
    case ID_DEFAULTS_BUTTON:
        defaults_fill();
        return 1;
    case ID_SIGN_IN_BUTTON:
        sign_in_submit();
        return 1;
    case ID_SIGN_OUT_BUTTON:
        sign_out();
        return 1;
    }
    return 0;
}
