// The scaling rule, the font table and the logo of each DPI step.
#include "app/core/ui_metrics.h"

#include "app/core/app_names.h"

// The table is indexed by ui_font_id, so its rows must stay in the enum's order.
static const ui_font_info ui_fonts[FONT_COUNT] = {
    {"font_text", 13, 400},        {"font_bold", 13, 700},
    {"font_small", 11, 400},       {"font_small_bold", 11, 700},
    {"font_title", 17, 700},       {"font_heading", 22, 700},
    {"font_large", 30, 700},       {"font_dial", 24, 400},
    {"font_key_digit", 23, 600},   {"font_key_letters", 9, 400},
    {"font_timer", 28, 300},       {"font_avatar", 30, 900},
};

// Any id outside 0 to FONT_COUNT - 1 gives null, not an out-of-range read.
const ui_font_info* ui_font_info_get(int32_t id)
{
    return id >= 0 && id < FONT_COUNT ? &ui_fonts[id] : 0;
}

int32_t ui_dpi_from_screen(int32_t dpi)
{
    return dpi < UI_DPI_BASE ? UI_DPI_BASE : dpi;
}

// The product is taken in 64 bits so that a large v times dpi cannot overflow. Halves round away
// from zero: 1 at 144 DPI gives (144 + 48) / 96 = 2, and -1 gives -2. 13 at 120 DPI gives 1608 /
// 96 = 16.
int32_t ui_scale_at(int32_t v, int32_t dpi)
{
    int64_t product = (int64_t)v * dpi;
    int64_t half = UI_DPI_BASE / 2;
    int64_t scaled = product >= 0 ? (product + half) / UI_DPI_BASE
                                  : -((-product + half) / UI_DPI_BASE);
    return (int32_t)scaled;
}

// A negative height asks CreateFont for the character height, not the cell height. FONT_TEXT at
// 120 DPI gives -16.
int32_t ui_font_height_at(int32_t id, int32_t dpi)
{
    const ui_font_info* font = ui_font_info_get(id);
    return font ? -ui_scale_at(font->height, dpi) : 0;
}

void ui_logo_resources(int32_t dpi, int32_t* small_id, int32_t* large_id)
{
    // The step boundaries are 120 and 168 DPI, and each one belongs to the upper step.
    if (dpi < 120) {
        *small_id = IDB_LOGO_SMALL_100;
        *large_id = IDB_LOGO_LARGE_100;
    } else if (dpi < 168) {
        *small_id = IDB_LOGO_SMALL_125;
        *large_id = IDB_LOGO_LARGE_125;
    } else {
        *small_id = IDB_LOGO_SMALL_200;
        *large_id = IDB_LOGO_LARGE_200;
    }
}
