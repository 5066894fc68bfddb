// The owner-drawn buttons' styles: the controls give each button one (app/ui/button_style),
// paint_rules decides how each is drawn.
#pragma once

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
    STYLE_SIGN_IN = 13,
    BUTTON_STYLE_LAST = STYLE_SIGN_IN
};
