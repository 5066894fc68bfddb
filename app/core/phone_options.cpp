// The settings kept in memory and the header toggles' decisions.
#include "app/core/phone_options.h"

#include "app/core/settings.h"
#include "app/core/text_utf.h"

inline constexpr wchar_t text_online[] = L"Online";
inline constexpr wchar_t text_online_dnd[] = L"Online \x00B7 DND";
inline constexpr wchar_t text_dnd_off[] = L"Do not disturb is off.";
inline constexpr wchar_t text_dnd_busy[] = L"Do not disturb is on: calls are rejected as busy.";
inline constexpr wchar_t text_dnd_voicemail[] = L"Do not disturb is on: callers go to voicemail.";
inline constexpr wchar_t text_auto_answer_off[] = L"Auto answer is off.";
inline constexpr wchar_t text_auto_answer_on[] =
    L"Auto answer is on (calls from your SIP server only).";
inline constexpr wchar_t text_auto_answer_warning_server_only[] =
    L"Auto answer picks up every call from your SIP server without asking, so the caller can "
    L"hear this room straight away.\n\nCalls that do not come from your SIP server are never "
    L"auto-answered.\n\nTurn auto answer on?";
inline constexpr wchar_t text_auto_answer_warning_open[] =
    L"Auto answer picks up every call from your SIP server without asking, so the caller can "
    L"hear this room straight away.\n\nWarning: 'Accept calls only from my SIP server' is OFF "
    L"in Advanced, so other computers can ring this phone. Those calls ring normally and are "
    L"never auto-answered.\n\nTurn auto answer on?";

// There is one file-scope copy. Being static it starts zeroed, so before phone_options_load the
// getters return 0 and an empty last number.
static struct {
    int32_t dnd_enabled;
    int32_t auto_answer;
    int32_t dnd_mode;
    wchar_t last_number[LAST_NUMBER_UNITS];
} options;

void phone_options_load(void)
{
    // The != 0 turns any nonzero value in the file into 1. For example, DND=5 reads as 1.
    options.dnd_enabled = ini_read_int(L"Settings", L"DND", 0) != 0;
    options.auto_answer = ini_read_int(L"Settings", L"AutoAnswer", 0) != 0;
    // DNDMode is also reduced to 0 or 1, so the mode is always DND_MODE_BUSY or
    // DND_MODE_VOICEMAIL. A stored 2 becomes voicemail.
    options.dnd_mode = ini_read_int(L"Settings", L"DNDMode", 0) != 0;
    ini_read_text(L"Settings", L"LastNumber", L"", options.last_number, LAST_NUMBER_UNITS);
}

int32_t dnd_enabled(void)
{
    return options.dnd_enabled;
}

int32_t auto_answer(void)
{
    return options.auto_answer;
}

int32_t dnd_mode(void)
{
    return options.dnd_mode;
}

const wchar_t* last_number(void)
{
    return options.last_number;
}

void dnd_enabled_set(int32_t on)
{
    options.dnd_enabled = on != 0;
}

void auto_answer_set(int32_t on)
{
    options.auto_answer = on != 0;
}

void dnd_mode_set(int32_t mode)
{
    options.dnd_mode = mode != 0;
}

void last_number_set(const wchar_t* number)
{
    // Copied with text_copy into LAST_NUMBER_UNITS, so a longer number is cut there.
    text_copy(number, -1, options.last_number, LAST_NUMBER_UNITS);
}

dnd_toggle dnd_toggle_decide(int32_t on_now, int32_t registered, int32_t mode)
{
    dnd_toggle t;
    // The new value is always the opposite of on_now. For example, on_now 0, registered 1, mode 1
    // gives on 1, the text "Online · DND" and the voicemail message.
    t.on = !on_now;
    t.account_text = registered ? (t.on ? text_online_dnd : text_online) : nullptr;
    // Turning DND off always gives the off message. Turning it on picks the message by mode.
    t.status_text = !t.on ? text_dnd_off : mode ? text_dnd_voicemail : text_dnd_busy;
    return t;
}

auto_answer_toggle auto_answer_toggle_decide(int32_t on_now, int32_t warned,
                                             int32_t server_only)
{
    // No question is due when auto answer is being turned off, or when the warning was accepted
    // before.
    if (on_now || warned)
        return {nullptr};
    return {server_only ? text_auto_answer_warning_server_only : text_auto_answer_warning_open};
}

const wchar_t* auto_answer_status_text(int32_t on)
{
    return on ? text_auto_answer_on : text_auto_answer_off;
}
