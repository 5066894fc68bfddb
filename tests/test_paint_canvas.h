// Painting into memory for the paint tests and the paint benchmark: a 32-bit top-down DIB
// with exact pixel reads and BMP output, drawing kits at any DPI with GDI+ on or off, and
// the main window's owner-drawn buttons at their places, drawn as WM_DRAWITEM would.
#pragma once

#include <windows.h>

#include <string>

#include "app/core/paint_rules.h"
#include "app/ui/paint_primitives.h"

struct paint_canvas {
    HDC dc = NULL;
    HBITMAP bitmap = NULL;
    HGDIOBJ old = NULL;
    const uint32_t* bits = nullptr;
    int width = 0, height = 0;
};

// A canvas of width x height filled with background. False when GDI could not make it.
bool canvas_open(paint_canvas* canvas, int width, int height, COLORREF background);
void canvas_close(paint_canvas* canvas);
// The pixel at x, y as a COLORREF.
COLORREF canvas_pixel(const paint_canvas* canvas, int x, int y);
// Writes the canvas as a 24-bit BMP. True when written.
bool canvas_save_bmp(const paint_canvas* canvas, const std::wstring& path);

// Fonts made at dpi, logos of its step from the built program, GDI+ as asked (started once
// here when asked for).
void test_kit_make(paint_kit* kit, int dpi, int gdiplus);
void test_kit_free(paint_kit* kit);

// Draws every button of `page` and the header's toggles and tabs (not on the sign-in page),
// each at its place in the client area, as the window's WM_DRAWITEM would.
void layout_buttons_paint(const paint_kit* kit, HDC dc, int page, const button_app_state* app);
// Draws the buttons a call screen shows: Answer and Decline while ringing; while a call is up
// Mute, Hold, Keypad, Transfer and Hang up, with the in-call keypad or the transfer panel's
// buttons when app has them open.
void call_buttons_paint(const paint_kit* kit, HDC dc, int call_state, const button_app_state* app);

// artifacts/paint of the build tree, or the folder `sub` in it, made when missing.
std::wstring paint_artifacts_folder(const std::wstring& sub = L"");
