// The look of each owner-drawn button, kept per control id: the controls write it when they
// are created, the button painting reads it.
#pragma once

#include <stdint.h>

enum {
    STYLE_PLAIN = 0,
    STYLE_DIAL_KEY = 1,
    STYLE_PRIMARY = 2,
    STYLE_DARK = 3,
    STYLE_TAB = 4,
    STYLE_TOGGLE = 5,
    STYLE_RED = 6,
    STYLE_SECONDARY = 7,
    STYLE_IN_CALL = 8,
    STYLE_FILTER = 9,
    STYLE_TRANSFER = 10,
    STYLE_IN_CALL_KEY = 11,
    STYLE_LINK = 12,
    STYLE_SIGN_IN = 13
};

enum { BUTTON_STYLE_IDS = 1700, BUTTON_STYLE_LAST = STYLE_SIGN_IN };

// Records the style of the button with this id; ids outside the table are ignored.
// User-interface thread.
void button_style_set(int32_t id, uint32_t style);

// The style to draw the button with this id: STYLE_PLAIN for ids outside the table and for
// values above BUTTON_STYLE_LAST. User-interface thread.
uint32_t button_style_get(int32_t id);
