// The screen DPI, GDI+, the twelve fonts and the logo bitmaps, made once at start-up.
#include "app/ui/ui_scale.h"

// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

static struct {
    int32_t dpi;
    int32_t gdiplus_ok;
    HFONT fonts[FONT_COUNT];
    HBITMAP logo_small;
    HBITMAP logo_large;
} ui = {UI_DPI_BASE, 0, {}, 0, 0};

void ui_dpi_read(void)
{
    HDC screen = GetDC(NULL);
    int32_t dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    ui.dpi = ui_dpi_from_screen(dpi);
}

void gdiplus_start(void)
{
    // The token is not kept: GDI+ ends with the process.
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ui.gdiplus_ok = Gdiplus::GdiplusStartup(&token, &input, NULL) == Gdiplus::Ok;
}

HFONT create_ui_font(int32_t height, int32_t weight)
{
    return CreateFontW(-ui_scale(height), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, ui_font_face);
}

void fonts_create(void)
{
    for (int32_t id = 0; id < FONT_COUNT; id++) {
        const ui_font_info* font = ui_font_info_get(id);
        ui.fonts[id] = create_ui_font(font->height, font->weight);
    }
}

void logos_load(HINSTANCE instance)
{
    int32_t small_id = 0;
    int32_t large_id = 0;
    ui_logo_resources(ui.dpi, &small_id, &large_id);
    ui.logo_small = (HBITMAP)LoadImageW(instance, MAKEINTRESOURCEW(small_id), IMAGE_BITMAP, 0,
                                        0, LR_CREATEDIBSECTION);
    ui.logo_large = (HBITMAP)LoadImageW(instance, MAKEINTRESOURCEW(large_id), IMAGE_BITMAP, 0,
                                        0, LR_CREATEDIBSECTION);
}

int32_t ui_dpi(void)
{
    return ui.dpi;
}

int32_t ui_scale(int32_t v)
{
    return ui_scale_at(v, ui.dpi);
}

int32_t gdiplus_ok(void)
{
    return ui.gdiplus_ok;
}

HFONT ui_font(int32_t id)
{
    return id >= 0 && id < FONT_COUNT ? ui.fonts[id] : NULL;
}

HBITMAP logo_small(void)
{
    return ui.logo_small;
}

HBITMAP logo_large(void)
{
    return ui.logo_large;
}
