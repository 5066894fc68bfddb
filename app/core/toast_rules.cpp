// The incoming-call pop-up's geometry and its mouse decisions.
#include "app/core/toast_rules.h"

#include <wchar.h>

#include "app/core/ui_metrics.h"

// The two buttons at 96 DPI: Answer on the left, Decline on the right, one row.
enum {
    TOAST_ANSWER_LEFT = 10,
    TOAST_DECLINE_LEFT = 154,
    TOAST_BUTTON_TOP = 76,
    TOAST_BUTTON_WIDTH = 134,
    TOAST_BUTTON_HEIGHT = 32
};

// The left, top, width and height are each scaled separately, and then the right and bottom edges
// are derived. At 144 DPI the Answer button is left 15, top 114, right 15 + 201 = 216, bottom 114
// + 48 = 162.
void toast_button_rect_at(int32_t n, int32_t dpi, RECT* out)
{
    out->left = ui_scale_at(n == TOAST_TARGET_ANSWER ? TOAST_ANSWER_LEFT : TOAST_DECLINE_LEFT, dpi);
    out->top = ui_scale_at(TOAST_BUTTON_TOP, dpi);
    out->right = out->left + ui_scale_at(TOAST_BUTTON_WIDTH, dpi);
    out->bottom = out->top + ui_scale_at(TOAST_BUTTON_HEIGHT, dpi);
}

// The rectangle is half-open: the right and bottom edges lie outside it.
static int32_t point_in(const RECT* r, int32_t x, int32_t y)
{
    return x >= r->left && x < r->right && y >= r->top && y < r->bottom;
}

// The buttons do not overlap (Answer ends at 144, Decline starts at 154), so testing Answer first
// decides nothing. The gap between them counts as the window.
int32_t toast_hit_test_at(int32_t x, int32_t y, int32_t dpi)
{
    RECT r;
    toast_button_rect_at(TOAST_TARGET_ANSWER, dpi, &r);
    if (point_in(&r, x, y))
        return TOAST_TARGET_ANSWER;
    toast_button_rect_at(TOAST_TARGET_DECLINE, dpi, &r);
    if (point_in(&r, x, y))
        return TOAST_TARGET_DECLINE;
    return TOAST_TARGET_WINDOW;
}

// A press and release on different targets does nothing. A pressed value of TOAST_TARGET_NONE, or
// any unknown value, matches no case and also does nothing.
int32_t toast_release_decide(int32_t pressed, int32_t released)
{
    if (pressed != released)
        return TOAST_DO_NOTHING;
    switch (pressed) {
    case TOAST_TARGET_ANSWER:
        return TOAST_DO_ANSWER;
    case TOAST_TARGET_DECLINE:
        return TOAST_DO_DECLINE;
    case TOAST_TARGET_WINDOW:
        return TOAST_DO_FRONT;
    }
    return TOAST_DO_NOTHING;
}

int32_t toast_number_line_shown(const wchar_t* name, const wchar_t* number)
{
    return wcscmp(name, number) != 0;
}

// At 96 DPI, a work area ending at 1920, 1040 gives right 1908, bottom 1028, left 1608, top 910.
RECT toast_place(const RECT* work_area, int32_t dpi)
{
    RECT r;
    r.right = work_area->right - ui_scale_at(TOAST_MARGIN, dpi);
    r.bottom = work_area->bottom - ui_scale_at(TOAST_MARGIN, dpi);
    r.left = r.right - ui_scale_at(TOAST_WIDTH, dpi);
    r.top = r.bottom - ui_scale_at(TOAST_HEIGHT, dpi);
    return r;
}
