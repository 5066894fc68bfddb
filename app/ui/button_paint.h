// The owner-drawn buttons of the main window: each drawn from a look decided by button_look
// from its style, its pressed state and the application state it shows. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/core/paint_rules.h"
#include "app/ui/paint_primitives.h"

// Draws the button whose look is `look` into dc at rect (its top left corner is the button's).
void button_paint(const paint_kit* kit, HDC dc, const RECT* rect, const button_record* look);

// WM_DRAWITEM of the main window: reads the button's caption and place, decides its look from
// its stored style, its item state and app, and draws it. Returns TRUE.
BOOL button_draw_item(const paint_kit* kit, const DRAWITEMSTRUCT* item,
                      const button_app_state* app);

// The application state at its starting values: the Dial page, the All filter, every flag off,
// no speed keys, no missed calls.
void button_app_state_init(button_app_state* app);

// Bit k (1 to 9) set when a contact of the table has speed key k.
uint32_t button_speed_keys(void);
