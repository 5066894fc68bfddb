// The numbers behind the drawing: the screen DPI, the one rule that scales every layout
// number given at 96 DPI, the twelve fonts and the logo resources of each DPI step.
// Pure; any thread.
#pragma once

#include <stdint.h>

enum {
    UI_DPI_BASE = 96,
    UI_CLIENT_WIDTH = 340,   // the main window's client area at 96 DPI
    UI_CLIENT_HEIGHT = 588
};

// The fonts, in the order they are created.
enum ui_font_id {
    FONT_TEXT = 0,
    FONT_BOLD,
    FONT_SMALL,
    FONT_SMALL_BOLD,
    FONT_TITLE,
    FONT_HEADING,
    FONT_LARGE,
    FONT_DIAL,
    FONT_KEY_DIGIT,
    FONT_KEY_LETTERS,
    FONT_TIMER,
    FONT_AVATAR,
    FONT_COUNT
};

struct ui_font_info {
    const char* name;
    int32_t height;  // character height in pixels at 96 DPI
    int32_t weight;
};

inline constexpr wchar_t ui_font_face[] = L"Segoe UI";

// The size and weight of font id (FONT_TEXT .. FONT_AVATAR), or null.
const ui_font_info* ui_font_info_get(int32_t id);

// The DPI as read from the screen, raised to 96 when below.
int32_t ui_dpi_from_screen(int32_t dpi);

// v x dpi / 96, rounded to the nearest integer with halves away from zero (as MulDiv).
int32_t ui_scale_at(int32_t v, int32_t dpi);

// The height to create font id with at dpi: minus the scaled character height. 0 for an
// unknown id.
int32_t ui_font_height_at(int32_t id, int32_t dpi);

// The logo resources of the DPI step: 211 and 221 below 120 DPI, 212 and 222 from 120 to
// 167, 213 and 223 from 168 on.
void ui_logo_resources(int32_t dpi, int32_t* small_id, int32_t* large_id);
