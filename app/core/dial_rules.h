// The dial page's decisions: what a dial key and backspace do to the dial box, which
// contact a long press speed-dials, and what Voicemail, Pickup and Redial do with their
// stored texts. Pure apart from reading the contact table; user-interface thread.
#pragma once

#include <stdint.h>

// The character of dial key 1010 + i and of in-call key 1410 + i.
inline constexpr wchar_t dial_key_chars[] = L"123456789*0#";
enum {
    DIAL_KEY_COUNT = 12,
    SPEED_KEY_COUNT = 9  // keys "1" to "9" speed-dial
};

// The character of key index 0 to 11, or 0 outside that range.
wchar_t dial_key_char(int32_t index);

// A change of the dial box: select from..to, then replace the selection with `insert`
// (the empty text when it is 0) as a step that can be undone.
struct dial_box_edit {
    int32_t apply;  // 0: the box's text is left alone
    int32_t from;
    int32_t to;
    wchar_t insert;
};

// A dial key's click on a box holding `length` characters. The click that ends a long press
// which dialled (`speed_key_fired`) changes nothing; any other appends the character at the
// end, wherever the caret is.
dial_box_edit dial_key_edit(int32_t speed_key_fired, int32_t length, wchar_t character);
// Backspace: removes the last character, wherever the caret is; nothing on an empty box.
dial_box_edit dial_backspace_edit(int32_t length);

// The contact that a long press on key "1" to "9" (pressed 0 to 8) dials: the first in the
// contact table whose speed key is pressed + 1. Returns its index, or -1 when pressed is out
// of range, the dial box holds text, or no contact has that key.
int32_t speed_dial_pick(int32_t pressed, int32_t dial_text_length);

enum dial_shortcut_action {
    DIAL_SHORTCUT_NOTHING = 0,
    DIAL_SHORTCUT_DIAL = 1,    // call_dial with `text`
    DIAL_SHORTCUT_STATUS = 2   // status_show with `text` for `status_ms`
};
struct dial_shortcut {
    int32_t action;
    const wchar_t* text;  // points into `stored` or at a built-in message
    int32_t status_ms;
};
// Voicemail (1030), Pickup (1031) or Redial (1032) with its stored text: [Account]
// VoicemailCode, [Account] PickupCode as read with its default, or the last dialled number.
// An empty voicemail code or last number is told on the status line; an empty pickup code,
// and any other id, does nothing.
dial_shortcut dial_shortcut_decide(int32_t id, const wchar_t* stored);
