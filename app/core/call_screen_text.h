// The texts of the two call screens: the call timer, the caller's name and number lines,
// and the line under the timer that shows the keypad's digits or the muted microphone; and
// the record of what the screens show, taken from the call flow. Pure; any thread.
#pragma once

#include <stdint.h>

#include "app/core/call_flow.h"

enum { CALL_TIMER_UNITS = 16 };

// "mm:ss" of a connected call, from connect_time to now (seconds since 1970), the
// difference taken on the low 32 bits as a signed 32-bit number. Minutes run past 99
// ("100:00"). Not connected, or a clock that went back: "00:00".
void call_timer_text(int32_t connected, int64_t connect_time, int64_t now, wchar_t* out);

// The caller's lines. main_line: the name, or the number when the name is empty.
// number_line: on the ringing screen always the number; on the in-call screen the number
// only when there is a name (so a nameless call shows it once). Both point into the given
// texts; null texts read as empty.
struct call_caller_lines {
    const wchar_t* main_line;
    const wchar_t* number_line;  // null: no number line
};
call_caller_lines call_caller_lines_of(int32_t ringing, const wchar_t* name,
                                       const wchar_t* number);

enum call_line_font {
    CALL_LINE_NONE = 0,        // nothing is drawn
    CALL_LINE_BOLD = 1,        // the digits sent so far
    CALL_LINE_SMALL = 2,       // the keypad's hint
    CALL_LINE_SMALL_BOLD = 3   // the muted microphone
};
struct call_keypad_line {
    int32_t font;          // call_line_font
    const wchar_t* text;   // null with CALL_LINE_NONE
    int32_t height;        // at 96 DPI
};
// The line under the timer: the open keypad wins over the muted microphone.
call_keypad_line call_keypad_line_of(int32_t keypad_open, int32_t muted,
                                     const wchar_t* dtmf_display);

// What the two call screens show: the call state, the record of the call on the screen
// (copied), the in-call flags and the current time for the timer.
struct call_screen_state {
    int32_t call_state;   // CALL_*: RINGING the incoming screen, ACTIVE the in-call screen
    int32_t has_record;   // 0: no call on the screen (an ended call, before the window idles)
    int32_t connected;
    int64_t connect_time;
    wchar_t name[CALL_TEXT_UNITS];
    wchar_t number[CALL_TEXT_UNITS];
    wchar_t call_status_text[CALL_STATUS_UNITS];
    int32_t keypad_open;
    int32_t muted;
    wchar_t dtmf_display[DTMF_DISPLAY_UNITS];
    int32_t null_audio;   // the engine runs without a sound device
    int64_t now;          // seconds since 1970
};

// The screens' state from the call flow: the record at ringing_call while it rings, at
// active_call while a call is up; an id outside the eight slots gives no record.
void call_screen_state_of(const call_flow_state* flow, int32_t null_audio, int64_t now,
                          call_screen_state* out);
