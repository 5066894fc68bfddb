// The drawing foundation shared by every window: the screen DPI read once, the scaling of
// layout numbers, GDI+, the twelve fonts and the two logos. Built once at start-up and
// never freed. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/core/ui_metrics.h"

// Start-up, in this order: the screen DPI, GDI+, the fonts, the logos of the DPI step.
void ui_dpi_read(void);
void gdiplus_start(void);
void fonts_create(void);
void logos_load(HINSTANCE instance);

// The screen's DPI, at least 96 (96 before ui_dpi_read).
int32_t ui_dpi(void);
// A layout number given at 96 DPI, scaled to the screen: MulDiv(v, ui_dpi, 96).
int32_t ui_scale(int32_t v);
// 1 when GDI+ started: the rounded shapes are drawn antialiased.
int32_t gdiplus_ok(void);
// A font of the table (ui_font_id); null for an unknown id or one that could not be made.
HFONT ui_font(int32_t id);
// "Segoe UI" at the given height (96 DPI, scaled here) and weight.
HFONT create_ui_font(int32_t height, int32_t weight);
// The logos of the DPI step, drawn at their own size; null when they could not be loaded.
HBITMAP logo_small(void);
HBITMAP logo_large(void);
