// The status line's text: one short message at the bottom of the main window, cleared when
// its duration is over (the timer and the repaint: app/ui/timers). User-interface thread.
#pragma once

#include <stdint.h>

enum {
    STATUS_TEXT_UNITS = 200,         // at most 199 characters and the NUL
    // How long a message stays, in milliseconds: 4 s is the rule, longer for what needs reading.
    STATUS_MS = 4000,
    STATUS_MS_CHECK_NUMBER = 8000,   // a link's number waits in the dial box
    STATUS_MS_AUDIO_FAILED = 10000,  // the microphone test or the test tone could not start
    STATUS_MS_FOREIGN_CALL = 10000,  // a call refused for not coming from the SIP server
    STATUS_MS_WARNING = 12000        // sound devices, the account, a server's certificate
};

// What a message is, for the rule of which one keeps the line.
enum status_kind {
    STATUS_NOTE = 0,      // any other message: it replaces what is shown
    STATUS_PROGRESS = 1,  // what is under way ("Signing in…", "Saved. Connecting…")
    STATUS_WARNING = 2    // what the user must read: kept over progress until its time is out
};

// The rule: 1 when a message of `kind` takes the line from the one shown, of shown_kind with
// shown_ms_left of its time left; 0 when it is a progress message and the one shown is a
// warning whose time has not run out. Any newer message other than progress replaces.
int32_t status_line_takes(int32_t shown_kind, int64_t shown_ms_left, int32_t kind);

// Offers `text` (cut as status_line_set does) of `kind`, for duration_ms from now_ms (any
// steady millisecond clock). Returns 1 when it became the message, 0 when the one shown
// keeps the line.
int32_t status_line_offer(const wchar_t* text, int32_t kind, int32_t duration_ms, uint64_t now_ms);

// Makes `text` the message, cut to its first 199 characters (a surrogate pair is never
// split), as a note; null clears it.
void status_line_set(const wchar_t* text);
// The message; the empty text when there is none.
const wchar_t* status_line_text(void);
