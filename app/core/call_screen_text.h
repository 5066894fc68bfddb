// The texts of the two call screens: the call timer, the caller's name and number lines,
// and the line under the timer that shows the keypad's digits or the muted microphone.
// Pure; any thread.
#pragma once

#include <stdint.h>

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
