// The CRM rules: the bridge's port and origins, the incoming call's reference, the commands
// of the CRM page and the pairing pop-up's click rule.
#include "app/core/crm_rules.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/text_utf.h"
#include "app/core/ui_metrics.h"
#include "numbers/phone_number.h"

inline constexpr wchar_t extra_origins_key[] = L"Software\\Halvoro\\Nuv Phone";
inline constexpr char https_prefix[] = "https://";

enum { HTTPS_PREFIX_BYTES = 8, ORIGINS_USED_MAX = CRM_ORIGINS_BYTES - 1 };

void crm_start_failed_text(int32_t result, int32_t port, wchar_t* out, int32_t out_units)
{
    // Only -2 gets the in-use wording; every other result code reads as a general failure on that
    // port.
    if (result == -2)
        text_format(out, out_units, L"The CRM connection could not start: port %d is in use.", (int)port);
    else
        text_format(out, out_units, L"The CRM connection could not start on port %d.", (int)port);
}

int32_t crm_port_of(const wchar_t* text)
{
    // Null text, text that is not a number (which _wtoi reads as 0) and values outside 1 to 65535
    // such as 70000 all fall back to the default port.
    const int32_t port = text ? _wtoi(text) : 0;
    return port >= 1 && port <= 65535 ? port : CRM_BRIDGE_DEFAULT_PORT;
}

static int32_t origin_char_ok(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':'
           || c == '-' || c == '.';
}

static int32_t is_list_break(char c)
{
    return c == ',' || c == '\r' || c == '\n';
}

// Whether the list already holds the origin as one of its entries, read as the bridge reads
// them: split at commas and line breaks, spaces around each entry left out.
static int32_t origins_list_has(const char* list, const char* origin, size_t length)
{
    const char* p = list;
    while (*p) {
        while (*p == ' ')
            p++;
        const char* start = p;
        while (*p && !is_list_break(*p))
            p++;
        const char* end = p;
        while (end > start && end[-1] == ' ')
            end--;
        if ((size_t)(end - start) == length && memcmp(start, origin, length) == 0)
            return 1;
        // Steps over the comma or line break so the next entry starts after it; at the NUL the
        // loop ends.
        if (*p)
            p++;
    }
    return 0;
}

static int32_t extra_origin_ok(const char* token, size_t length)
{
    // The length check comes first, so the prefix is compared only for tokens within the allowed
    // lengths. After the 8 prefix bytes, only letters, digits, ':', '-' and '.' pass, so a path,
    // query or second scheme rejects the token.
    if (length < CRM_EXTRA_TOKEN_MIN || length > CRM_EXTRA_TOKEN_MAX
        || memcmp(token, https_prefix, HTTPS_PREFIX_BYTES) != 0)
        return 0;
    for (size_t i = HTTPS_PREFIX_BYTES; i < length; i++)
        if (!origin_char_ok(token[i]))
            return 0;
    return 1;
}

int32_t crm_origins_merge(char* list, int32_t list_size, const char* extra)
{
    if (!list || list_size < 1 || !extra)
        return 0;
    // limit is the number of bytes the text may use without its NUL: the smaller of the buffer's
    // room and the origins cap.
    const size_t limit = (size_t)(list_size - 1 < (int32_t)ORIGINS_USED_MAX ? list_size - 1
                                                                         : (int32_t)ORIGINS_USED_MAX);
    int32_t added = 0;
    const char* p = extra;
    for (;;) {
        // Extra entries are split at commas and spaces, unlike the list, which is split at commas
        // and line breaks.
        while (*p == ',' || *p == ' ')
            p++;
        if (!*p)
            break;
        const char* token = p;
        while (*p && *p != ',' && *p != ' ')
            p++;
        const size_t length = (size_t)(p - token);
        // p already stands past the token, so continue moves on to the next one. Because the list
        // grows as tokens are added, a token repeated in extra is added once.
        if (!extra_origin_ok(token, length) || origins_list_has(list, token, length))
            continue;
        size_t used = strlen(list);
        // The 2 leaves room for a comma and the NUL. For example, with limit 31, used 10 and
        // length 19, 10 + 19 + 2 = 31 fits: the comma goes at 10, the token at 11 to 29 and the
        // NUL at 30. The first token that does not fit ends the merge, even if later ones are
        // shorter.
        if (used + length + 2 > limit)
            break;
        if (used)
            list[used++] = ',';
        memcpy(list + used, token, length);
        list[used + length] = 0;
        added++;
    }
    return added;
}

void crm_extra_origins_read(char* out, int32_t out_size)
{
    if (!out || out_size < 1)
        return;
    // Cleared first, so every early return leaves an empty list.
    out[0] = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, extra_origins_key, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // One unit more than the value may fill, so that a value of exactly the buffer's size
    // still ends in a terminator.
    wchar_t value[CRM_EXTRA_VALUE_BYTES / sizeof(wchar_t) + 1] = L"";
    DWORD type = 0;
    // The byte size passed in excludes the extra unit. RegQueryValueExW replaces it with the bytes
    // actually stored, and that count may lack a terminator.
    DWORD bytes = CRM_EXTRA_VALUE_BYTES;
    const LONG read = RegQueryValueExW(key, L"ExtraOrigins", NULL, &type, (BYTE*)value, &bytes);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ)
        return;
    // Terminates at the stored length, capped at the buffer's last unit, so a value without its
    // own NUL still ends there.
    value[bytes / sizeof(wchar_t) < CRM_EXTRA_VALUE_BYTES / sizeof(wchar_t)
              ? bytes / sizeof(wchar_t)
              : CRM_EXTRA_VALUE_BYTES / sizeof(wchar_t)] = 0;
    text_to_utf8(value, out, out_size < CRM_EXTRA_BYTES ? out_size : CRM_EXTRA_BYTES);
}

void format_incoming_crm_ref(int64_t now, int32_t call_id, char* out, int32_t out_size)
{
    if (!out || out_size < 1)
        return;
    // Capped at CRM_REF_BYTES even when out is larger; snprintf truncates and terminates. Example:
    // now 42 and call 3 give "in-42-3".
    const int32_t size = out_size < CRM_REF_BYTES ? out_size : CRM_REF_BYTES;
    snprintf(out, (size_t)size, "in-%lld-%d", (long long)now, call_id);
}

const char* crm_registration_word(int32_t reg_state)
{
    if (reg_state == REG_ONLINE)
        return "online";
    if (reg_state == REG_CONNECTING)
        return "connecting";
    return "offline";
}

static void push(const call_flow_state* state, const crm_command_ops* ops, const char* event,
                 const char* ref, const char* number, const char* name, const char* direction,
                 int32_t sip_code, const char* status)
{
    // Nothing is sent while the bridge is not running. Callers can push without checking, and the
    // command then has no answer.
    if (!state->crm_running)
        return;
    crm_push_event e;
    memset(&e, 0, sizeof e);
    e.event = event;
    // The texts are copied into fixed fields with truncation and a terminator. event, direction
    // and status are kept as pointers; every caller here passes string literals for them.
    snprintf(e.crm_ref, sizeof e.crm_ref, "%s", ref);
    snprintf(e.number, sizeof e.number, "%s", number);
    snprintf(e.name, sizeof e.name, "%s", name);
    e.direction = direction;
    e.sip_code = sip_code;
    e.status = status;
    ops->push(&e);
}

// Pushes with the CRM call context's name and direction.
static void push_in_context(const call_flow_state* state, const crm_command_ops* ops,
                            const char* event, const char* ref, const char* number,
                            int32_t sip_code, const char* status)
{
    push(state, ops, event, ref, number, state->crm_call_name, state->crm_call_direction,
         sip_code, status);
}

static void dial(call_flow_state* state, const crm_command* command, const crm_command_ops* ops)
{
    // Brought to the front before any check, so a refused dial still shows the window.
    ops->window_to_front();
    char number[CRM_NUMBER_BYTES];
    // An invalid number is reported with the text as the CRM sent it; the busy answer below
    // reports the normalized number instead.
    if (phone_number_normalize(command->number, number, CRM_NUMBER_BYTES) < 0) {
        push_in_context(state, ops, "ended", command->crm_ref, command->number, 400, "bad-number");
        return;
    }
    if (state->call_state != CALL_IDLE) {
        push_in_context(state, ops, "ended", command->crm_ref, number, 486, "busy");
        return;
    }
    wchar_t wide[CRM_DIAL_UNITS];
    text_from_utf8(number, -1, wide, CRM_DIAL_UNITS);
    const int32_t page = ops->page_current();
    // The advanced and sign-in pages are left before dialing: the dial page when credentials
    // exist, else the sign-in page again.
    if (page == PAGE_ADVANCED || page == PAGE_SIGN_IN)
        ops->page_switch(ops->have_credentials() ? PAGE_DIAL : PAGE_SIGN_IN);
    // What the dial gives back decides, not the call state read afterwards, and the call
    // context is only set for a call this command placed: whatever else runs meanwhile
    // keeps its own call and reference.
    const int32_t placed = ops->call_dial(wide);
    if (placed < 0) {
        // Pushed with an empty name and "out" rather than the context: the context may still
        // belong to another call.
        push(state, ops, "ended", command->crm_ref, number, "", "out", 0, "failed");
        return;
    }
    // Reset before the reference is stored so that no name or direction from an earlier call stays
    // with this one.
    crm_call_context_reset(state);
    snprintf(state->crm_call_ref, CRM_REF_BYTES, "%s", command->crm_ref);
    push_in_context(state, ops, "started", state->crm_call_ref, number, 0, "calling");
}

// "answer" and "decline" act only on the ringing call the CRM names.
static int32_t ringing_call_named(const call_flow_state* state, const char* ref)
{
    // An empty stored reference never matches, so the CRM can act only on a ringing call that was
    // given a reference.
    return state->call_state == CALL_RINGING && state->ringing_call >= 0
           && state->crm_ringing_ref[0] && strcmp(state->crm_ringing_ref, ref) == 0;
}

void crm_command_run(call_flow_state* state, const crm_command* command,
                     const crm_command_ops* ops)
{
    const char* cmd = command->cmd;
    if (strcmp(cmd, "dial") == 0) {
        dial(state, command, ops);
    } else if (strcmp(cmd, "hangup") == 0) {
        ops->window_to_front();
        ops->call_decline_or_hangup();
    } else if (strcmp(cmd, "mute") == 0) {
        // muted follows only a mute call that returned 0, but the window repaints either way.
        if (state->active_call >= 0 && ops->call_mute(state->active_call, command->on) == 0)
            state->muted = command->on;
        ops->repaint();
    } else if (strcmp(cmd, "hold") == 0) {
        if (state->active_call >= 0)
            ops->call_hold(state->active_call, command->on);
    } else if (strcmp(cmd, "dtmf") == 0) {
        wchar_t digits[CRM_DIGITS_UNITS];
        text_from_utf8(command->digits, -1, digits, CRM_DIGITS_UNITS);
        // Each unit of the converted text is sent as a separate tone, in order; no check is made
        // here for an active call.
        for (const wchar_t* d = digits; *d; d++)
            ops->dtmf_send(*d);
    } else if (strcmp(cmd, "status") == 0) {
        // A status command while the bridge is not running gets no reply.
        if (state->crm_running)
            ops->report_registration();
    } else if (strcmp(cmd, "answer") == 0 || strcmp(cmd, "decline") == 0) {
        // A command for another reference, or when nothing is ringing, is answered with an error
        // and changes no call.
        if (!ringing_call_named(state, command->crm_ref)) {
            push(state, ops, "error", command->crm_ref, "", "", "in", 0, "no-ringing-call");
        } else if (cmd[0] == 'a') {
            ops->call_answer();
            ops->window_to_front();
        } else {
            ops->call_decline_or_hangup();
        }
    }
}

int32_t pair_button_at(int32_t dpi, int32_t x, int32_t y)
{
    // The two buttons share one scaled row and width and differ only in their left edge; each span
    // includes its top and left edge but not its bottom and right edge.
    const int32_t top = ui_scale_at(PAIR_BUTTON_TOP, dpi);
    const int32_t bottom = top + ui_scale_at(PAIR_BUTTON_HEIGHT, dpi);
    if (y < top || y >= bottom)
        return PAIR_BUTTON_NONE;
    const int32_t lefts[2] = {PAIR_BUTTON_CONNECT_LEFT, PAIR_BUTTON_NOT_NOW_LEFT};
    for (int32_t i = 0; i < 2; i++) {
        const int32_t left = ui_scale_at(lefts[i], dpi);
        if (x >= left && x < left + ui_scale_at(PAIR_BUTTON_WIDTH, dpi))
            return i == 0 ? PAIR_BUTTON_CONNECT : PAIR_BUTTON_NOT_NOW;
    }
    return PAIR_BUTTON_NONE;
}

int32_t pair_click_answer(int32_t pressed, int32_t released)
{
    // A click counts only when press and release fall on the same button. Pressing Connect and
    // releasing elsewhere leaves the pop-up pending, as does a press and release outside both
    // buttons.
    if (pressed != released)
        return PAIR_ANSWER_PENDING;
    if (released == PAIR_BUTTON_CONNECT)
        return PAIR_ANSWER_ACCEPTED;
    if (released == PAIR_BUTTON_NOT_NOW)
        return PAIR_ANSWER_DECLINED;
    return PAIR_ANSWER_PENDING;
}
