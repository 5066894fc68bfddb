// The look of each owner-drawn button, kept per control id: the controls write it when they
// are created, the button painting reads it.
#pragma once

#include <stdint.h>

#include "app/core/button_styles.h"

enum { BUTTON_STYLE_IDS = 1700 };

// Records the style of the button with this id; ids outside the table are ignored.
// User-interface thread.
void button_style_set(int32_t id, uint32_t style);

// The style to draw the button with this id: STYLE_PLAIN for ids outside the table and for
// values above BUTTON_STYLE_LAST. User-interface thread.
uint32_t button_style_get(int32_t id);
