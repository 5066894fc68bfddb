// The drawing routines that every window shares: rounded shapes with GDI+ or plain GDI,
// bitmaps, section headers and text, all scaled from 96-DPI layout numbers. Each routine
// creates the GDI objects it needs and deletes them before it returns. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/core/paint_palette.h"
#include "app/core/ui_metrics.h"

// What the painting draws with: the DPI, whether GDI+ antialiases the rounded shapes, the
// fonts and the logos. The window code gathers it from the start-up's resources; tests make
// their own (another DPI, GDI+ off).
struct paint_kit {
    int32_t dpi;
    int32_t gdiplus_ok;
    HFONT fonts[FONT_COUNT];
    HBITMAP logo_small;
    HBITMAP logo_large;
};

// The start-up's DPI, GDI+ flag, fonts and logos (ui_scale.h) into kit.
void paint_kit_gather(paint_kit* kit);

// A 96-DPI layout number scaled to the kit's DPI.
int32_t paint_scale(const paint_kit* kit, int32_t v);
// The rectangle at left, top, width, height given at 96 DPI, each number scaled on its own.
RECT paint_rect(const paint_kit* kit, int32_t left, int32_t top, int32_t width, int32_t height);

// Fills r with colour, creating nothing.
void fill_solid(HDC dc, const RECT* r, COLORREF colour);

// A rounded rectangle filled with fill and outlined one pixel wide in border; the radius is
// clamped to half the shorter side. Antialiased through GDI+ when kit->gdiplus_ok, else (or
// when GDI+ cannot draw on dc) with RoundRect.
void fill_round_rect(const paint_kit* kit, HDC dc, int32_t left, int32_t top, int32_t width,
                     int32_t height, int32_t radius, COLORREF fill, COLORREF border);

// Copies bitmap at its own size with its top left corner at x, y. A null bitmap draws nothing.
void draw_bitmap(HDC dc, HBITMAP bitmap, int32_t x, int32_t y);

// The side of a square bitmap, 0 for none.
int32_t bitmap_side(HBITMAP bitmap);

// text in font (ui_font_id) and colour, transparently, with DT_NOPREFIX and flags, into r.
void paint_text(const paint_kit* kit, HDC dc, const wchar_t* text, int32_t font,
                COLORREF colour, const RECT* r, uint32_t flags);

// A settings section header at the 96-DPI row y: the red upper-case caption and a grey
// one-pixel rule under it.
void draw_section_header(const paint_kit* kit, HDC dc, const wchar_t* text, int32_t y);

// Draws a window's whole client area into dc, which starts at the client rectangle's origin.
typedef void (*paint_draw_fn)(HDC dc, const RECT* client, const void* context);
// WM_PAINT of a window that paints every pixel itself: `draw` into an off-screen bitmap of
// the client size, copied to the window in one BitBlt between BeginPaint and EndPaint.
void paint_double_buffered(HWND window, paint_draw_fn draw, const void* context);
