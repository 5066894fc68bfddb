// Painting the incoming-call pop-up: face, stripe, logo, texts and the two drawn buttons.
#include "app/ui/toast_paint.h"

#include "app/core/toast_rules.h"

// Rows and columns of the client area at 96 DPI.
enum {
    STRIPE_HEIGHT = 4,
    LOGO_LEFT = 10,
    LOGO_TOP = 14,
    TEXT_GAP = 10,           // between the logo and the text column
    TEXT_RIGHT_MARGIN = 8,
    CAPTION_TOP = 12,
    CAPTION_HEIGHT = 16,
    NAME_TOP = 28,
    NAME_HEIGHT = 26,
    NUMBER_TOP = 54,
    NUMBER_HEIGHT = 16
};

// The Answer face while it is held: CLR_YELLOW a little toward the text colour.
static const double pressed_blend = 0.15;

static void button_paint(const paint_kit* kit, HDC dc, int32_t n, const wchar_t* caption,
                         COLORREF face, COLORREF text)
{
    RECT r;
    toast_button_rect_at(n, kit->dpi, &r);
    int32_t height = r.bottom - r.top;
    fill_round_rect(kit, dc, r.left, r.top, r.right - r.left, height, height / 2, face, face);
    paint_text(kit, dc, caption, FONT_BOLD, text, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void toast_paint(const paint_kit* kit, HDC dc, const RECT* rect, const toast_paint_state* state)
{
    POINT origin;
    SetViewportOrgEx(dc, rect->left, rect->top, &origin);
    const int32_t cw = rect->right - rect->left, ch = rect->bottom - rect->top;
    RECT face = {0, 0, cw, ch};
    fill_solid(dc, &face, CLR_DARK_RED);
    RECT stripe = {0, 0, cw, paint_scale(kit, STRIPE_HEIGHT)};
    fill_solid(dc, &stripe, CLR_YELLOW);

    draw_bitmap(dc, kit->logo_small, paint_scale(kit, LOGO_LEFT), paint_scale(kit, LOGO_TOP));
    const int32_t left =
        paint_scale(kit, LOGO_LEFT) + bitmap_side(kit->logo_small) + paint_scale(kit, TEXT_GAP);
    const int32_t right = cw - paint_scale(kit, TEXT_RIGHT_MARGIN);
    RECT line = {left, paint_scale(kit, CAPTION_TOP), right,
                 paint_scale(kit, CAPTION_TOP) + paint_scale(kit, CAPTION_HEIGHT)};
    paint_text(kit, dc, L"Incoming call", FONT_SMALL_BOLD, CLR_WHITE, &line, DT_SINGLELINE);
    line.top = paint_scale(kit, NAME_TOP);
    line.bottom = line.top + paint_scale(kit, NAME_HEIGHT);
    paint_text(kit, dc, state->name, FONT_HEADING, CLR_WHITE, &line,
               DT_SINGLELINE | DT_END_ELLIPSIS);
    if (toast_number_line_shown(state->name, state->number)) {
        line.top = paint_scale(kit, NUMBER_TOP);
        line.bottom = line.top + paint_scale(kit, NUMBER_HEIGHT);
        paint_text(kit, dc, state->number, FONT_SMALL, CLR_WHITE, &line,
                   DT_SINGLELINE | DT_END_ELLIPSIS);
    }

    COLORREF answer = CLR_YELLOW;
    if (state->pressed == TOAST_TARGET_ANSWER)
        answer = colour_blend(CLR_YELLOW, CLR_TEXT, pressed_blend);
    button_paint(kit, dc, TOAST_TARGET_ANSWER, L"Answer", answer, CLR_TEXT);
    // Like the other dark buttons, Decline has no pressed look.
    button_paint(kit, dc, TOAST_TARGET_DECLINE, L"Decline", CLR_TEXT, CLR_WHITE);
    SetViewportOrgEx(dc, origin.x, origin.y, NULL);
}

