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

// Makes `text` the message, cut to its first 199 characters (a surrogate pair is never
// split); null clears it.
void status_line_set(const wchar_t* text);
// The message; the empty text when there is none.
const wchar_t* status_line_text(void);
