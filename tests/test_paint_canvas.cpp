// Memory canvases, drawing kits and the buttons of each page for the paint tests and benchmark.
#include "test_paint_canvas.h"

#include <objidl.h>
#include <gdiplus.h>

#include <vector>

#include "app/app_process.h"
#include "app/core/app_names.h"
#include "app/ui/button_paint.h"
#include "app/ui/button_style.h"

bool canvas_open(paint_canvas* canvas, int width, int height, COLORREF background)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so pixel (x, y) is bits[y * width + x] with row
    // 0 at the top, the indexing canvas_pixel relies on.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits with BI_RGB each pixel is one uint32_t holding 0x00RRGGBB, and rows need no
    // padding, so the row stride is exactly width.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    canvas->dc = CreateCompatibleDC(NULL);
    canvas->bitmap = CreateDIBSection(canvas->dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!canvas->dc || !canvas->bitmap)
        return false;
    // The DC's previous bitmap is kept so canvas_close can select it back before deleting the DIB
    // section; the section cannot be deleted while it is still selected into the DC.
    canvas->old = SelectObject(canvas->dc, canvas->bitmap);
    canvas->bits = (const uint32_t*)bits;
    canvas->width = width;
    canvas->height = height;
    RECT all = {0, 0, width, height};
    // Every pixel starts at the background colour, so a test can tell pixels nothing painted, such
    // as those right of the window, from painted ones.
    fill_solid(canvas->dc, &all, background);
    return true;
}

// Restores the DC's bitmap, then deletes the bitmap and the DC, releasing only the handles that
// were set, and resets every field to its default so a later open or close starts from nothing.
void canvas_close(paint_canvas* canvas)
{
    if (canvas->old)
        SelectObject(canvas->dc, canvas->old);
    if (canvas->bitmap)
        DeleteObject(canvas->bitmap);
    if (canvas->dc)
        DeleteDC(canvas->dc);
    *canvas = paint_canvas();
}

COLORREF canvas_pixel(const paint_canvas* canvas, int x, int y)
{
    // GDI may batch drawing calls, so it is flushed before the bits are read; otherwise the last
    // calls may not have reached memory yet.
    GdiFlush();
    uint32_t p = canvas->bits[y * canvas->width + x];
    // The DIB holds red in bits 16 to 23 while a COLORREF holds it in the low byte, so the bytes
    // are swapped: 0x00BC1F1F becomes RGB(188, 31, 31); x and y must lie inside the canvas, as
    // nothing checks them.
    return RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
}

bool canvas_save_bmp(const paint_canvas* canvas, const std::wstring& path)
{
    GdiFlush();
    // BMP rows are padded to a multiple of 4 bytes: a width of 561 gives 1683 bytes, rounded up to
    // 1684, while 340 gives 1020, already aligned.
    int row = (canvas->width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = canvas->width;
    // A positive height means bottom-up rows in the file, so file row y is taken from canvas row
    // height - 1 - y below.
    info.biHeight = canvas->height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // The standard BMP file type signature.
    file.bfType = 0x4D42;
    // The pixels follow both headers directly, with no colour table, since 24-bit BMPs need none.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + row * canvas->height;
    std::vector<unsigned char> pixels(row * canvas->height);
    for (int y = 0; y < canvas->height; y++) {
        const uint32_t* src = canvas->bits + (canvas->height - 1 - y) * canvas->width;
        for (int x = 0; x < canvas->width; x++)
            memcpy(&pixels[y * row + 3 * x], &src[x], 3);
    }
    // CREATE_ALWAYS overwrites a file already at the path.
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The && stops at the first failed write, and the handle is closed either way.
    bool ok = WriteFile(out, &file, sizeof file, &written, NULL) &&
              WriteFile(out, &info, sizeof info, &written, NULL) &&
              WriteFile(out, pixels.data(), (DWORD)pixels.size(), &written, NULL);
    CloseHandle(out);
    return ok;
}

// Builds a kit at the given DPI: one font per FONT id at its height for that DPI, and the two logo
// bitmaps for that DPI read from the program's resources. gdiplus_ok is set only when GDI+ was
// asked for and its startup succeeded, so otherwise the kit paints with plain GDI. Pair each call
// with test_kit_free.
void test_kit_make(paint_kit* kit, int dpi, int gdiplus)
{
    // GDI+ is started at most once per process, on the first call asking for it; the token is
    // discarded, so GDI+ stays up until the process ends, and a failed start is tried again on the
    // next call that asks.
    static int gdiplus_started = 0;
    if (gdiplus && !gdiplus_started) {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        gdiplus_started = Gdiplus::GdiplusStartup(&token, &input, NULL) == Gdiplus::Ok;
    }
    *kit = paint_kit();
    kit->dpi = dpi;
    kit->gdiplus_ok = gdiplus && gdiplus_started;
    for (int id = 0; id < FONT_COUNT; id++)
        kit->fonts[id] = CreateFontW(ui_font_height_at(id, dpi), 0, 0, 0,
                                     ui_font_info_get(id)->weight, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                     CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, ui_font_face);
    // The program is loaded as a data file, once per process and never freed, so its bitmap
    // resources can be read without running its code.
    static HMODULE program = NULL;
    if (!program)
        program = LoadLibraryExW(app_exe_path().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    int32_t small_id = 0, large_id = 0;
    // ui_logo_resources chooses the resource ids of the small and large logos for this DPI.
    ui_logo_resources(dpi, &small_id, &large_id);
    kit->logo_small = (HBITMAP)LoadImageW(program, MAKEINTRESOURCEW(small_id), IMAGE_BITMAP, 0,
                                          0, LR_CREATEDIBSECTION);
    kit->logo_large = (HBITMAP)LoadImageW(program, MAKEINTRESOURCEW(large_id), IMAGE_BITMAP, 0,
                                          0, LR_CREATEDIBSECTION);
}

// Deletes every font and logo the kit holds, skipping null handles, then resets the kit so freeing
// it again does nothing.
void test_kit_free(paint_kit* kit)
{
    for (HFONT font : kit->fonts)
        if (font)
            DeleteObject(font);
    if (kit->logo_small)
        DeleteObject(kit->logo_small);
    if (kit->logo_large)
        DeleteObject(kit->logo_large);
    *kit = paint_kit();
}

namespace {

// One button at its place in 96-DPI units; paint_rect scales it to the kit's DPI when it is
// painted.
struct layout_button {
    int page;  // -1: the header row, shown on every page but the sign-in page
    int id;
    const wchar_t* caption;
    int x, y, w, h;
    uint32_t style;
};

// The owner-drawn buttons of the idle views at their 96-DPI places.
const layout_button layout[] = {
    {-1, 1050, L"DND", 10, 60, 112, 22, STYLE_TOGGLE},
    {-1, 1051, L"Auto answer", 130, 60, 124, 22, STYLE_TOGGLE},
    {-1, 1040, L"Dial", 0, 86, 68, 34, STYLE_TAB},
    {-1, 1041, L"History", 68, 86, 68, 34, STYLE_TAB},
    {-1, 1042, L"Contacts", 136, 86, 68, 34, STYLE_TAB},
    {-1, 1043, L"Settings", 204, 86, 68, 34, STYLE_TAB},
    {-1, 1044, L"Help", 272, 86, 68, 34, STYLE_TAB},
    {PAGE_DIAL, 1001, L"\u232b", 292, 132, 36, 32, STYLE_SECONDARY},
    {PAGE_DIAL, 1010, L"1", 41, 192, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1011, L"2", 141, 192, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1012, L"3", 241, 192, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1013, L"4", 41, 254, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1014, L"5", 141, 254, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1015, L"6", 241, 254, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1016, L"7", 41, 316, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1017, L"8", 141, 316, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1018, L"9", 241, 316, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1019, L"*", 41, 378, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1020, L"0", 141, 378, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1021, L"#", 241, 378, 58, 58, STYLE_DIAL_KEY},
    {PAGE_DIAL, 1002, L"Call", 80, 446, 180, 46, STYLE_PRIMARY},
    {PAGE_DIAL, 1030, L"Voicemail", 24, 502, 92, 26, STYLE_SECONDARY},
    {PAGE_DIAL, 1031, L"Pickup", 124, 502, 92, 26, STYLE_SECONDARY},
    {PAGE_DIAL, 1032, L"Redial", 224, 502, 92, 26, STYLE_SECONDARY},
    {PAGE_HISTORY, 1101, L"All", 12, 128, 50, 24, STYLE_FILTER},
    {PAGE_HISTORY, 1102, L"Missed", 68, 128, 70, 24, STYLE_FILTER},
    {PAGE_HISTORY, 1103, L"Received", 144, 128, 80, 24, STYLE_FILTER},
    {PAGE_HISTORY, 1104, L"Dialled", 230, 128, 74, 24, STYLE_FILTER},
    {PAGE_HISTORY, 1110, L"Call back", 12, 530, 150, 30, STYLE_PRIMARY},
    {PAGE_HISTORY, 1111, L"Clear history", 170, 530, 158, 30, STYLE_SECONDARY},
    {PAGE_CONTACTS, 1203, L"Add", 130, 189, 90, 26, STYLE_RED},
    {PAGE_CONTACTS, 1209, L"Import CSV\u2026", 226, 189, 102, 26, STYLE_SECONDARY},
    {PAGE_CONTACTS, 1205, L"Call", 12, 530, 100, 30, STYLE_PRIMARY},
    {PAGE_CONTACTS, 1208, L"Edit", 120, 530, 100, 30, STYLE_SECONDARY},
    {PAGE_CONTACTS, 1206, L"Delete", 228, 530, 100, 30, STYLE_SECONDARY},
    {PAGE_SETTINGS, 1370, L"Sign out", 12, 162, 100, 26, STYLE_SECONDARY},
    {PAGE_SETTINGS, 1371, L"Advanced\u2026", 120, 162, 110, 26, STYLE_SECONDARY},
    {PAGE_SETTINGS, 1374, L"Test microphone", 12, 272, 122, 26, STYLE_RED},
    {PAGE_SETTINGS, 1375, L"Play test tone", 12, 304, 122, 26, STYLE_RED},
    {PAGE_SETTINGS, 1376, L"Microphone privacy\u2026", 142, 304, 186, 26, STYLE_SECONDARY},
    {PAGE_HELP, 1390, L"Call support", 12, 356, 150, 30, STYLE_PRIMARY},
    {PAGE_HELP, 1391, L"Website", 170, 356, 158, 30, STYLE_SECONDARY},
    {PAGE_HELP, 1392, L"Open my Nuv data folder", 12, 520, 316, 24, STYLE_LINK},
    {PAGE_ADVANCED, 1350, L"Save & connect", 12, 488, 128, 28, STYLE_RED},
    {PAGE_ADVANCED, 1352, L"Defaults", 146, 488, 86, 28, STYLE_SECONDARY},
    {PAGE_ADVANCED, 1351, L"Back", 238, 488, 90, 28, STYLE_SECONDARY},
    {PAGE_SIGN_IN, 1363, L"Sign in", 50, 398, 240, 42, STYLE_SIGN_IN},
    {PAGE_SIGN_IN, 1364, L"Advanced settings", 50, 448, 240, 22, STYLE_LINK},
};

// The buttons of the call screens at their 96-DPI places, by the group that shows them.
enum { CALL_GROUP_INCOMING, CALL_GROUP_IN_CALL, CALL_GROUP_KEYPAD, CALL_GROUP_TRANSFER };
// group indexes shown[] in call_buttons_paint; the page field of these buttons is not read.
const struct {
    int group;
    layout_button button;
} call_layout[] = {
    {CALL_GROUP_INCOMING, {0, 1450, L"Answer", 36, 356, 124, 52, STYLE_PRIMARY}},
    {CALL_GROUP_INCOMING, {0, 1451, L"Decline", 180, 356, 124, 52, STYLE_DARK}},
    {CALL_GROUP_IN_CALL, {0, 1400, L"Mute", 14, 252, 72, 48, STYLE_IN_CALL}},
    {CALL_GROUP_IN_CALL, {0, 1401, L"Hold", 94, 252, 72, 48, STYLE_IN_CALL}},
    {CALL_GROUP_IN_CALL, {0, 1402, L"Keypad", 174, 252, 72, 48, STYLE_IN_CALL}},
    {CALL_GROUP_IN_CALL, {0, 1403, L"Transfer", 254, 252, 72, 48, STYLE_IN_CALL}},
    {CALL_GROUP_IN_CALL, {0, 1404, L"Hang up", 90, 514, 160, 50, STYLE_DARK}},
    {CALL_GROUP_KEYPAD, {0, 1410, L"1", 50, 328, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1411, L"2", 134, 328, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1412, L"3", 218, 328, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1413, L"4", 50, 370, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1414, L"5", 134, 370, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1415, L"6", 218, 370, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1416, L"7", 50, 412, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1417, L"8", 134, 412, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1418, L"9", 218, 412, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1419, L"*", 50, 454, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1420, L"0", 134, 454, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_KEYPAD, {0, 1421, L"#", 218, 454, 72, 38, STYLE_IN_CALL_KEY}},
    {CALL_GROUP_TRANSFER, {0, 1406, L"Transfer", 226, 328, 90, 28, STYLE_TRANSFER}},
    {CALL_GROUP_TRANSFER, {0, 1407, L"Park call", 24, 364, 292, 28, STYLE_IN_CALL}},
};

// Scales the button's place to the kit's DPI, lets button_look derive its look from the id, style,
// size, top, DPI, caption and app state, then has button_paint draw that look into the scaled
// rectangle.
void button_at_place_paint(const paint_kit* kit, HDC dc, const layout_button& b,
                           const button_app_state* app)
{
    RECT r = paint_rect(kit, b.x, b.y, b.w, b.h);
    button_input in = {};
    in.id = b.id;
    in.style = b.style;
    in.width = r.right - r.left;
    in.height = r.bottom - r.top;
    in.top = r.top;
    in.dpi = kit->dpi;
    in.caption = b.caption;
    in.app = app;
    button_record look;
    button_look(&in, &look);
    button_paint(kit, dc, &r, &look);
}

}  // namespace

void call_buttons_paint(const paint_kit* kit, HDC dc, int call_state, const button_app_state* app)
{
    // The entries follow the CALL_GROUP order, since each group value is used as an index here;
    // app is read only while the call is active.
    const bool shown[] = {
        call_state == CALL_RINGING,                               // CALL_GROUP_INCOMING
        call_state == CALL_ACTIVE,                                // CALL_GROUP_IN_CALL
        call_state == CALL_ACTIVE && app->keypad_open != 0,       // CALL_GROUP_KEYPAD
        call_state == CALL_ACTIVE && app->transfer_panel_open != 0 // CALL_GROUP_TRANSFER
    };
    // Buttons are painted in table order, so where shown buttons overlap, the later entry is drawn
    // over the earlier one.
    for (const auto& c : call_layout)
        if (shown[c.group])
            button_at_place_paint(kit, dc, c.button, app);
}

// Paints the header row and the given page's own buttons.
void layout_buttons_paint(const paint_kit* kit, HDC dc, int page, const button_app_state* app)
{
    for (const layout_button& b : layout) {
        // For PAGE_DIAL this paints the seven header entries and the dial page's buttons, while
        // for PAGE_SIGN_IN it paints only the two sign-in buttons.
        if (b.page != page && !(b.page == -1 && page != PAGE_SIGN_IN))
            continue;
        button_at_place_paint(kit, dc, b, app);
    }
}

// Builds the folder from NUV_BINARY_DIR with "Z:" in front and slashes turned into backslashes,
// creates each level and returns the path whether or not creation succeeded: "/b/x" with sub
// "calls" gives Z:\b\x\artifacts\paint\calls.
std::wstring paint_artifacts_folder(const std::wstring& sub)
{
    wchar_t build[MAX_PATH] = L"";
    // If the variable is unset, build stays empty and the folder becomes Z:\artifacts\paint.
    GetEnvironmentVariableW(L"NUV_BINARY_DIR", build, MAX_PATH);
    std::wstring folder = std::wstring(L"Z:") + build;
    for (wchar_t& c : folder)
        if (c == L'/')
            c = L'\\';
    // CreateDirectoryW creates only the last component of a path, so each level is created in turn
    // after its parent; a level that already exists just makes the call fail, which is ignored.
    for (const wchar_t* part : {L"\\artifacts", L"\\paint"}) {
        folder += part;
        CreateDirectoryW(folder.c_str(), NULL);
    }
    // An empty sub returns the paint folder itself.
    if (!sub.empty()) {
        folder += L"\\" + sub;
        CreateDirectoryW(folder.c_str(), NULL);
    }
    return folder;
}
