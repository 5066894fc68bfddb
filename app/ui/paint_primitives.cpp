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

// The discs at the four corners and the two crossing rectangles, filled as one shape: a
// path of all six, filled where any of them lies (winding), costs one fill instead of six.
static void gdiplus_round_shape(GpGraphics* graphics, COLORREF colour, int32_t left,
                                int32_t top, int32_t width, int32_t height, int32_t radius)
{
    GpPath* path = NULL;
    GdipCreatePath(FillModeWinding, &path);
    int32_t d = 2 * radius;
    if (d != 0) {
        // Discs that fall on one another (an odd side clamps d to one less) are added once;
        // a side as long as the disc (a round dot) never puts the far disc before the near one.
        int32_t right = left + width - d - 1, bottom = top + height - d - 1;
        if (right < left)
            right = left;
        if (bottom < top)
            bottom = top;
        GdipAddPathEllipseI(path, left, top, d, d);
        if (right != left)
            GdipAddPathEllipseI(path, right, top, d, d);
        if (bottom != top)
            GdipAddPathEllipseI(path, left, bottom, d, d);
        if (right != left && bottom != top)
            GdipAddPathEllipseI(path, right, bottom, d, d);
    }
    GdipAddPathRectangleI(path, left + radius, top, width - d, height);
    GdipAddPathRectangleI(path, left, top + radius, width, height - d);
    GpSolidFill* brush = NULL;
    GdipCreateSolidFill(argb_of(colour), &brush);
    GdipFillPath(graphics, brush, path);
    GdipDeleteBrush(brush);
    GdipDeletePath(path);
}

// The one-pixel outline of the shape, stroked along its outermost pixels. A border made as
// the shape minus the shape one pixel smaller loses stretches of its arcs wherever the two
// discs round alike (Wine's GDI+ draws them without antialiasing); a stroke stays whole.
static void gdiplus_outline(GpGraphics* graphics, COLORREF colour, int32_t left, int32_t top,
                            int32_t width, int32_t height, int32_t radius)
{
    GpPen* pen = NULL;
    GdipCreatePen1(argb_of(colour), 1.0f, UnitPixel, &pen);
    GpPath* path = NULL;
    GdipCreatePath(FillModeAlternate, &path);
    REAL x = (REAL)left, y = (REAL)top, w = (REAL)(width - 1), h = (REAL)(height - 1);
    REAL d = (REAL)(2 * radius - 1);
    if (radius <= 0 || d <= 0) {
        GdipAddPathRectangle(path, x, y, w, h);
    } else {
        GdipAddPathArc(path, x, y, d, d, 180, 90);
        GdipAddPathArc(path, x + w - d, y, d, d, 270, 90);
        GdipAddPathArc(path, x + w - d, y + h - d, d, d, 0, 90);
        GdipAddPathArc(path, x, y + h - d, d, d, 90, 90);
        GdipClosePathFigure(path);
    }
    GdipDrawPath(graphics, pen, path);
    GdipDeletePath(path);
    GdipDeletePen(pen);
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
        gdiplus_round_shape(graphics, fill, left, top, width, height, radius);
        if (border != fill)
            gdiplus_outline(graphics, border, left, top, width, height, radius);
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

void paint_double_buffered(HWND window, paint_draw_fn draw, const void* context)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    draw(memory, &client, context);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(window, &paint);
}
