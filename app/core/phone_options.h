// The settings the phone keeps in memory from the start (do not disturb, its mode, auto
// answer, the last dialled number) and the decisions of the header's two toggles.
// User-interface thread.
#pragma once

#include <stdint.h>

enum {
    LAST_NUMBER_UNITS = 64,
    DND_MODE_BUSY = 0,       // calls are rejected as busy
    DND_MODE_VOICEMAIL = 1   // callers go to voicemail
};

// Reads [Settings] DND, AutoAnswer, DNDMode and LastNumber.
void phone_options_load(void);
int32_t dnd_enabled(void);
int32_t auto_answer(void);
int32_t dnd_mode(void);
const wchar_t* last_number(void);
// Change the value in memory only; the caller writes the setting.
void dnd_enabled_set(int32_t on);
void auto_answer_set(int32_t on);
void dnd_mode_set(int32_t mode);
// The last number dialled successfully (cut to 63 characters).
void last_number_set(const wchar_t* number);

// Turning do not disturb over: its new value, the account text for the header (null: left
// as it is, which it is unless registered) and the status message (shown for STATUS_MS).
struct dnd_toggle {
    int32_t on;
    const wchar_t* account_text;
    const wchar_t* status_text;
};
dnd_toggle dnd_toggle_decide(int32_t on_now, int32_t registered, int32_t mode);

// Turning auto answer over. `warning` is the text of the box to ask first with, or null
// when no question is due: when it is being turned off, or the warning was accepted before
// ([Settings] AutoAnswerWarned). The text follows [Account] ServerOnly.
struct auto_answer_toggle {
    const wchar_t* warning;
};
auto_answer_toggle auto_answer_toggle_decide(int32_t on_now, int32_t warned,
                                             int32_t server_only);
// The status message once auto answer has been turned to `on` (shown for STATUS_MS).
const wchar_t* auto_answer_status_text(int32_t on);

inline constexpr wchar_t auto_answer_caption[] = L"Nuv Phone \x2013 Auto answer";
