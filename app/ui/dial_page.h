// The Dial page's commands: the twelve keys and the backspace on the dial box, and the
// Voicemail, Pickup and Redial shortcuts. User-interface thread.
#pragma once

#include <stdint.h>

// Gives the dial box the focus and appends the character at the end of its text, wherever
// the caret is, as a step that can be undone.
void dial_box_append(wchar_t character);

// Key `index` (0-11: 1-9, *, 0, #) clicked: its character appended, unless the click ends a
// long press that dialled a speed key.
void dial_key_on_click(int32_t index);
// The backspace: the character before the caret, or the selection, removed.
void backspace_on_click(void);
// Voicemail, Pickup or Redial (its id): dials the code or the last number, or says on the
// status line why not.
void dial_shortcut_on_click(int32_t id);
