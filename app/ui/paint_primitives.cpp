// Rounded shapes, bitmaps, section headers and text for every window.
#include "app/ui/paint_primitives.h"

// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include "app/ui/ui_scale.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

void paint_kit_gather(paint_kit* kit)
{
    kit->dpi = ui_dpi();
    kit->gdiplus_ok = gdiplus_ok();
    for (int32_t id = 0; id < FONT_COUNT; id++)
        kit->fonts[id] = ui_font(id);
    kit->logo_small = logo_small();
    kit->logo_large = logo_large();
}

int32_t paint_scale(const paint_kit* kit, int32_t v)
{
    return ui_scale_at(v, kit->dpi);
}

RECT paint_rect(const paint_kit* kit, int32_t left, int32_t top, int32_t width, int32_t height)
{
    RECT r;
    r.left = paint_scale(kit, left);
    r.top = paint_scale(kit, top);
    r.right = r.left + paint_scale(kit, width);
    r.bottom = r.top + paint_scale(kit, height);
    return r;
}

void fill_solid(HDC dc, const RECT* r, COLORREF colour)
{
    // An opaque empty text fills with the background colour without making a brush.
    COLORREF old = SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, r, NULL, 0, NULL);
    SetBkColor(dc, old);
}

static ARGB argb_of(COLORREF c)
{
    return 0xFF000000u | (ARGB)GetRValue(c) << 16 | (ARGB)GetGValue(c) << 8 | GetBValue(c);
}

// The discs at the four corners, then the two crossing rectangles.
static void gdiplus_round_shape(GpGraphics* graphics, COLORREF colour, int32_t left,
                                int32_t top, int32_t width, int32_t height, int32_t radius)
{
    GpSolidFill* brush = NULL;
    GdipCreateSolidFill(argb_of(colour), &brush);
    int32_t d = 2 * radius;
    if (d != 0) {
        GdipFillEllipseI(graphics, brush, left, top, d, d);
        GdipFillEllipseI(graphics, brush, left + width - d - 1, top, d, d);
        GdipFillEllipseI(graphics, brush, left, top + height - d - 1, d, d);
        GdipFillEllipseI(graphics, brush, left + width - d - 1, top + height - d - 1, d, d);
    }
    GdipFillRectangleI(graphics, brush, left + radius, top, width - d, height);
    GdipFillRectangleI(graphics, brush, left, top + radius, width, height - d);
    GdipDeleteBrush(brush);
}

void fill_round_rect(const paint_kit* kit, HDC dc, int32_t left, int32_t top, int32_t width,
                     int32_t height, int32_t radius, COLORREF fill, COLORREF border)
{
    if (2 * radius > height)
        radius = height / 2;
    if (width < 2 * radius)
        radius = width / 2;
    GpGraphics* graphics = NULL;
    if (kit->gdiplus_ok && GdipCreateFromHDC(dc, &graphics) == Ok) {
        GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
        if (border != fill) {
            gdiplus_round_shape(graphics, border, left, top, width, height, radius);
            left += 1;
            top += 1;
            width -= 2;
            height -= 2;
            radius = radius > 1 ? radius - 1 : 0;
        }
        gdiplus_round_shape(graphics, fill, left, top, width, height, radius);
        GdipDeleteGraphics(graphics);
        return;
    }
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, border);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    RoundRect(dc, left, top, left + width, top + height, 2 * radius, 2 * radius);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void draw_bitmap(HDC dc, HBITMAP bitmap, int32_t x, int32_t y)
{
    if (!bitmap)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

int32_t bitmap_side(HBITMAP bitmap)
{
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
        return 0;
    return info.bmWidth;
}

void paint_text(const paint_kit* kit, HDC dc, const wchar_t* text, int32_t font,
                COLORREF colour, const RECT* r, uint32_t flags)
{
    HFONT handle = font >= 0 && font < FONT_COUNT ? kit->fonts[font] : NULL;
    HGDIOBJ old = handle ? SelectObject(dc, handle) : NULL;
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    RECT box = *r;
    DrawTextW(dc, text, -1, &box, DT_NOPREFIX | flags);
    if (old)
        SelectObject(dc, old);
}

void draw_section_header(const paint_kit* kit, HDC dc, const wchar_t* text, int32_t y)
{
    RECT caption = paint_rect(kit, 12, y, 300, 14);
    paint_text(kit, dc, text, FONT_SMALL_BOLD, CLR_RED, &caption, DT_SINGLELINE);
    RECT rule = paint_rect(kit, 12, y + 15, 316, 0);
    rule.bottom = rule.top + 1;
    fill_solid(dc, &rule, CLR_RULE);
}
