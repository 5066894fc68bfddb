// The per-id table of owner-drawn button styles.
#include "app/ui/button_style.h"

// Static storage starts zeroed, so an id never set reads back as 0.
static struct {
    uint32_t style[BUTTON_STYLE_IDS];
} button_styles;

void button_style_set(int32_t id, uint32_t style)
{
    if (id >= 0 && id < BUTTON_STYLE_IDS)
        button_styles.style[id] = style;
}

uint32_t button_style_get(int32_t id)
{
    if (id < 0 || id >= BUTTON_STYLE_IDS)
        return STYLE_PLAIN;
    uint32_t style = button_styles.style[id];
    // Checked again on reading, because button_style_set stores any value it is given.
    if (style > BUTTON_STYLE_LAST)
        return STYLE_PLAIN;
    return style;
}
