// The call screens' texts.
#include "app/core/call_screen_text.h"

#include <stdio.h>

#include "app/core/app_names.h"
#include "app/core/text_utf.h"

void call_timer_text(int32_t connected, int64_t connect_time, int64_t now, wchar_t* out)
{
    int32_t elapsed = 0;
    // The difference is taken on the low 32 bits and read as signed: with connect_time 100 and now
    // 3725 it gives 3625 seconds, which prints "60:25". A now below connect_time gives a negative
    // value, which the next check turns into 0.
    if (connected)
        elapsed = (int32_t)((uint32_t)now - (uint32_t)connect_time);
    if (elapsed < 0)
        elapsed = 0;
    // Minutes are not capped, so 6000 seconds prints "100:00". The last unit is set to NUL because
    // _snwprintf leaves no terminator when the text fills the buffer.
    _snwprintf(out, CALL_TIMER_UNITS, L"%02d:%02d", elapsed / 60, elapsed % 60);
    out[CALL_TIMER_UNITS - 1] = 0;
}

call_caller_lines call_caller_lines_of(int32_t ringing, const wchar_t* name,
                                       const wchar_t* number)
{
    if (!name)
        name = L"";
    if (!number)
        number = L"";
    call_caller_lines lines;
    lines.main_line = name[0] ? name : number;
    // The number line is null only on the in-call screen for a call with no name, because the
    // number is then already the main line.
    lines.number_line = (ringing || name[0]) ? number : nullptr;
    return lines;
}

call_keypad_line call_keypad_line_of(int32_t keypad_open, int32_t muted,
                                     const wchar_t* dtmf_display)
{
    if (keypad_open) {
        if (dtmf_display && dtmf_display[0])
            return {CALL_LINE_BOLD, dtmf_display, 20};
        return {CALL_LINE_SMALL, L"Type or tap digits", 20};
    }
    if (muted)
        return {CALL_LINE_SMALL_BOLD, L"Microphone muted", 18};
    return {CALL_LINE_NONE, nullptr, 0};
}

void call_screen_state_of(const call_flow_state* flow, int32_t null_audio, int64_t now,
                          call_screen_state* out)
{
    *out = call_screen_state{};
    // The struct is zeroed first, so an early return leaves has_record 0 with empty name and
    // number.
    out->call_state = flow->call_state;
    out->keypad_open = flow->keypad_open;
    out->muted = flow->muted;
    out->null_audio = null_audio;
    out->now = now;
    text_copy(flow->call_status_text, -1, out->call_status_text, CALL_STATUS_UNITS);
    text_copy(flow->dtmf_display, -1, out->dtmf_display, DTMF_DISPLAY_UNITS);
    int32_t id = -1;
    if (flow->call_state == CALL_RINGING)
        id = flow->ringing_call;
    else if (flow->call_state == CALL_ACTIVE)
        id = flow->active_call;
    // Any other call state, or an id of -1 or past the eight slots, returns here without a record.
    if (id < 0 || id >= CALL_SLOTS)
        return;
    const call_record* record = &flow->records[id];
    out->has_record = 1;
    out->connected = record->connected;
    out->connect_time = record->connect_time;
    text_copy(record->name, -1, out->name, CALL_TEXT_UNITS);
    text_copy(record->number, -1, out->number, CALL_TEXT_UNITS);
}
