// Drawing the main window's owner-drawn buttons.
#include "app/ui/button_paint.h"

#include "app/core/app_names.h"
#include "app/core/contacts_store.h"
#include "app/ui/button_style.h"

// The look's rects are relative to the button's top left: for example {4,2,60,20} at x 100, y 50
// becomes {104,52,160,70}.
static RECT rect_moved(const RECT* r, int32_t dx, int32_t dy)
{
    RECT moved = {r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
    return moved;
}

static void round_in(const paint_kit* kit, HDC dc, const RECT* r, int32_t radius, COLORREF fill,
                     COLORREF border)
{
    fill_round_rect(kit, dc, r->left, r->top, r->right - r->left, r->bottom - r->top, radius,
                    fill, border);
}

// A key pointing left with a cross in it, centred in the button.
static void backspace_glyph_paint(const paint_kit* kit, HDC dc, int32_t x, int32_t y, int32_t w,
                                  int32_t h)
{
    // The outline is 20 by 14 units and the point is 6 units deep; the cross runs from 1 unit left
    // of the centre to 5 units right of it, and 3 units up and down.
    int32_t cx = x + w / 2, cy = y + h / 2;
    int32_t gw = paint_scale(kit, 20), gh = paint_scale(kit, 14);
    int32_t s1 = paint_scale(kit, 1), s3 = paint_scale(kit, 3), s5 = paint_scale(kit, 5);
    int32_t tip = paint_scale(kit, 6);
    // The pen is kept at least 2 pixels wide even when the scaled width is smaller.
    int32_t pen_width = paint_scale(kit, 2) < 2 ? 2 : paint_scale(kit, 2);
    HPEN pen = CreatePen(PS_SOLID, pen_width, CLR_RED);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    POINT outline[5] = {{cx - gw / 2, cy},
                        {cx - gw / 2 + tip, cy - gh / 2},
                        {cx + gw / 2, cy - gh / 2},
                        {cx + gw / 2, cy + gh / 2},
                        {cx - gw / 2 + tip, cy + gh / 2}};
    Polygon(dc, outline, 5);
    MoveToEx(dc, cx - s1, cy - s3, NULL);
    LineTo(dc, cx + s5, cy + s3);
    MoveToEx(dc, cx + s5, cy - s3, NULL);
    LineTo(dc, cx - s1, cy + s3);
    // The old pen and brush go back in before the pen is deleted, since a pen still selected into
    // the DC should not be deleted.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
}

void button_paint(const paint_kit* kit, HDC dc, const RECT* rect, const button_record* look)
{
    // The width and height come from the look, not from rect; only rect's corner is used.
    int32_t x = rect->left, y = rect->top, w = look->width, h = look->height;
    RECT whole = {x, y, x + w, y + h};
    // The surface is filled across the whole box first, so the corners outside a round face show
    // the surface colour.
    fill_solid(dc, &whole, look->surface);
    if (look->face == BUTTON_FACE_ROUND)
        fill_round_rect(kit, dc, x, y, w, h, look->radius, look->fill, look->border);
    else if (look->face == BUTTON_FACE_TAB)
        fill_solid(dc, &whole, look->fill);
    if (look->underline) {
        RECT line = rect_moved(&look->underline_rect, x, y);
        round_in(kit, dc, &line, look->underline_radius, CLR_RED, CLR_RED);
    }
    if (look->tab_rule) {
        // The tab rule is the button's bottom row of pixels.
        RECT rule = {x, y + h - 1, x + w, y + h};
        fill_solid(dc, &rule, CLR_RULE);
    }
    if (look->caption[0]) {
        RECT caption = rect_moved(&look->caption_rect, x, y);
        paint_text(kit, dc, look->caption, look->font, look->text_colour, &caption,
                   DT_SINGLELINE | look->text_flags);
    }
    if (look->letters) {
        RECT letters = rect_moved(&look->letters_rect, x, y);
        paint_text(kit, dc, look->letters, FONT_KEY_LETTERS, CLR_GREY, &letters,
                   DT_SINGLELINE | DT_CENTER);
    }
    if (look->speed_dot) {
        RECT dot = rect_moved(&look->dot_rect, x, y);
        round_in(kit, dc, &dot, look->dot_radius, CLR_RED, CLR_RED);
    }
    if (look->badge[0]) {
        RECT disc = rect_moved(&look->badge_rect, x, y);
        // The radius is half the disc's width, so a square badge rect becomes a circle.
        round_in(kit, dc, &disc, (disc.right - disc.left) / 2, CLR_RED, CLR_RED);
        paint_text(kit, dc, look->badge, FONT_SMALL_BOLD, CLR_WHITE, &disc,
                   DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    if (look->backspace_glyph)
        backspace_glyph_paint(kit, dc, x, y, w, h);
}

BOOL button_draw_item(const paint_kit* kit, const DRAWITEMSTRUCT* item,
                      const button_app_state* app)
{
    wchar_t caption[BUTTON_CAPTION_UNITS] = L"";
    GetWindowTextW(item->hwndItem, caption, BUTTON_CAPTION_UNITS);
    POINT corner = {0, 0};
    // Maps the button's corner into its parent's coordinates; only the y value is passed on, as
    // in.top.
    MapWindowPoints(item->hwndItem, GetParent(item->hwndItem), &corner, 1);
    button_input in = {};
    in.id = (int32_t)item->CtlID;
    in.style = button_style_get(in.id);
    // Pressed only while Windows reports the item as selected.
    in.pressed = (item->itemState & ODS_SELECTED) != 0;
    in.width = item->rcItem.right - item->rcItem.left;
    in.height = item->rcItem.bottom - item->rcItem.top;
    in.top = corner.y;
    in.dpi = kit->dpi;
    in.caption = caption;
    in.app = app;
    button_record look;
    button_look(&in, &look);
    button_paint(kit, item->hDC, &item->rcItem, &look);
    return TRUE;
}

void button_app_state_init(button_app_state* app)
{
    *app = button_app_state{};
    app->page = PAGE_DIAL;
}

uint32_t button_speed_keys(void)
{
    uint32_t keys = 0;
    for (int32_t i = 0; i < contact_count(); i++) {
        int32_t key = contact_get(i)->speed_key;
        // Keys outside 1 to 9 are ignored and bit 0 is never set: contacts with keys 2 and 5 give
        // 4 + 32 = 36.
        if (key >= 1 && key <= 9)
            keys |= 1u << key;
    }
    return keys;
}
